#pragma once
// Opening the thread stash from other screens.
namespace tavrin {

struct Controller;

// Opens the My Stash dialog.
void show_message_box_create_my_stash(Controller& c, bool drawGrid, bool fromColourPicker);

}  // namespace tavrin
