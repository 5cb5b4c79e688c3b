#pragma once
// Confirming and cancelling the open dialog. The confirmed action of a kind
// is a handler in a table that the subsystems owning the actions fill at
// start-up; a kind without one only closes its dialog.
#include <functional>

#include "dialogs/message_box.hpp"

namespace tavrin {

struct Controller;

// Reads what it needs of the dialog, closes it with message_box_destroy,
// then acts. Once closed the dialog must not be touched.
using ConfirmHandler = std::function<void(Controller&, o_messageBox&)>;

// Sets (or with an empty handler clears) the confirmed action of the kind.
void register_confirm_handler(int kind, ConfirmHandler handler);
// Opens Add Text again after a colour picker or My Stash opened from it is
// cancelled; set by Add Text.
void register_add_text_opener(std::function<void(Controller&)> opener);

// Okay or Continue: closes the open dialog and carries out its kind's action.
// Does nothing without a dialog.
void show_message_box_continue_okay(Controller& c);
// Cancel: closes the open dialog without its action.
void show_message_box_cancel(Controller& c);

// The folder of the updater's downloads and release notes.
std::string updater_folder();

}  // namespace tavrin
