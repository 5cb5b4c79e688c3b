// Opening the colour picker, or My Stash in its place.
#include "colorpicker/open_picker.hpp"

#include "dialogs/message_box.hpp"
#include "rt/math.hpp"
#include "shell/controller.hpp"

namespace tavrin {

void show_message_box_create_color_picker(Controller& c, int index, int source) {
  ColourPickerState& p = c.colorPicker;
  p.imageColorPickerIndex = index;
  p.imageColorPickerColorSource = source;
  const int slot = c.projectState.tabIndex;
  const bool dmc = slot >= 0 && c.image[slot].imageToggleColorPickerDMC;
  if (p.colorPickerUseMyStash && (dmc || source == kColourSourceCapture))
    show_message_box_create_my_stash(c.ui, false, true);
  else
    show_message_box(c.ui, "", messageBoxColorPicker);
}

}  // namespace tavrin
