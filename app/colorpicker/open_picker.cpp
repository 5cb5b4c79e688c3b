// Opening the colour picker, or My Stash in its place.
#include "colorpicker/open_picker.hpp"

#include "dialogs/message_box.hpp"
#include "rt/math.hpp"
#include "shell/controller.hpp"

namespace tavrin {

void show_message_box_create_color_picker(Controller& c, int index, int source) {
  const int slot = c.projectState.tabIndex;
  open_colour_picker(c.colorPicker, c.ui, slot >= 0 && c.image[slot].imageToggleColorPickerDMC, index,
                     source);
}

void open_colour_picker(ColourPickerState& p, UiState& ui, bool tabInDmcMode, int index, int source) {
  p.imageColorPickerIndex = index;
  p.imageColorPickerColorSource = source;
  if (p.colorPickerUseMyStash && (tabInDmcMode || source == kColourSourceCapture))
    show_message_box_create_my_stash(ui, false, true);
  else
    show_message_box(ui, "", messageBoxColorPicker);
}

}  // namespace tavrin
