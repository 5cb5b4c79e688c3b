// The Add Text tool: the image tab puts down what floats, then the dialog,
// which spans the window's record and Add Text's, opens from here.
#include "shell/add_text_tool.hpp"

#include "addtext/dialog.hpp"
#include "image/edit/image_tools.hpp"
#include "shell/controller.hpp"

namespace tavrin {

void image_choose_add_text(Controller& c) {
  set_image_tool_type_add_text(active_image_records(c));
  show_message_box_create_add_text(c.ui, c.addText);
}

}  // namespace tavrin
