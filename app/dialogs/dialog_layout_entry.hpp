#pragma once
// What the window layout asks of an open dialog.
namespace tavrin {

struct Controller;

// Makes an open dialog create its buttons anew at its next draw (its button
// timer set to 1); false when no dialog is open.
bool message_box_reset_buttons(Controller& c);

}  // namespace tavrin
