// The colour picker opened with the shown image tab's picker mode.
#include "colorpicker/open_picker.hpp"
#include "shell/controller.hpp"

namespace tavrin {

void show_message_box_create_color_picker(Controller& c, int index, int source) {
  const int slot = c.projectState.tabIndex;
  open_colour_picker(c.colorPicker, c.ui, slot >= 0 && c.image[slot].imageToggleColorPickerDMC, index, source);
}

}  // namespace tavrin
