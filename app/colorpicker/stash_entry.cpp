// Opening My Stash.
#include "colorpicker/stash_entry.hpp"

#include "dialogs/message_box.hpp"

namespace tavrin {

// Both flags are stored only after show_message_box returns, so nothing it runs can see them yet.
void show_message_box_create_my_stash(UiState& ui, bool drawGrid, bool fromColourPicker) {
  o_messageBox* d = show_message_box(ui, "", messageBoxMyStash);
  d->myStashDrawGrid = drawGrid;
  d->myStashFromColorPicker = fromColourPicker;
}

}  // namespace tavrin
