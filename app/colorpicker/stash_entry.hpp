#pragma once
// Opening the thread stash from other screens.
namespace tavrin {

struct UiState;

// Opens the My Stash dialog.
void show_message_box_create_my_stash(UiState& ui, bool drawGrid, bool fromColourPicker);

}  // namespace tavrin
