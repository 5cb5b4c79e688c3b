// The New Project command.
#include "shell/routes/new_project.hpp"

#include "dialogs/message_box.hpp"
#include "image/edit/image_tools.hpp"
#include "project/tab_kinds.hpp"
#include "rt/math.hpp"
#include "shell/controller.hpp"

namespace tavrin {

void toggle_new_project(Controller& c) {
  c.dialogs.duplicateOrNewProjectRadioButton = {true, false, false};
  if (rt::eq(c.projectState.targetFileTypeIndex, kTabImage)) {
    image_draw_select_surfaces_to_main_surface(c.image[c.projectState.tabIndex], true);
    image_draw_magic_wand_surface_to_main_surface(c.image[c.projectState.tabIndex]);
  }
  show_message_box(c.ui, kNewProjectChooserText, messageBoxNewProjectChooser);
}

}  // namespace tavrin
