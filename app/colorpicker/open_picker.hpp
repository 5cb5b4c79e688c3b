#pragma once
// Opening the colour picker for a colour slot, and My Stash.
#include "colorpicker/stash_entry.hpp"

namespace tavrin {

struct ColourPickerState;
struct UiState;

// Colour sources: what the picked colour is for.
enum ColourSource : int {
  kColourSourceDrawing = 0,     // index 0 the left, 1 the right drawing colour
  kColourSourceEditColors = 1,  // index the Edit Colors row
  kColourSourceDropper = 2,     // index the dropper slot
  kColourSourceBackground = 3,
  kColourSourceCapture = 4,     // a chart-capture cell or back stitch
  kColourSourceAddText = 5,
  kColourSourceAddTextBackStitch = 6,
};

// Records the target on the picker's record and opens the picker, or My
// Stash in its place while the user picks from the stash (the tab in DMC
// mode or a capture target). tabInDmcMode: an image tab is active and its
// picker is in DMC mode.
void open_colour_picker(ColourPickerState& p, UiState& ui, bool tabInDmcMode, int index, int source);
// show_message_box_create_my_stash (stash_entry.hpp): My Stash in its grid
// (drawGrid) or list layout, fromColourPicker when it stands in for the
// picker.

}  // namespace tavrin
