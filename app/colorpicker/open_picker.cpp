// Opening the colour picker, or My Stash in its place.
#include "colorpicker/open_picker.hpp"

#include "colorpicker/colour_picker_state.hpp"
#include "dialogs/message_box.hpp"
#include "rt/math.hpp"

namespace tavrin {

void open_colour_picker(ColourPickerState& p, UiState& ui, bool tabInDmcMode, int index, int source) {
  p.imageColorPickerIndex = index;
  p.imageColorPickerColorSource = source;
  if (p.colorPickerUseMyStash && (tabInDmcMode || source == kColourSourceCapture))
    show_message_box_create_my_stash(ui, false, true);
  else
    show_message_box(ui, "", messageBoxColorPicker);
}

}  // namespace tavrin
