#pragma once
// Confirming and cancelling the open dialog. The confirmed action of a kind
// is a handler in a table that the subsystems owning the actions fill at
// start-up; what Okay does on a kind without one and what Cancel does are
// set by the top level. The dispatch hands each handler the caller's
// controller and reads nothing of it.
#include <functional>
#include <string>

#include "dialogs/message_box.hpp"

namespace tavrin {

struct Controller;

// Reads what it needs of the dialog, closes it with message_box_destroy,
// then acts. Once closed the dialog must not be touched.
using ConfirmHandler = std::function<void(Controller&, o_messageBox&)>;
// Closes the open dialog, if any, without its action.
using CancelHandler = std::function<void(Controller&)>;

// Sets (or with an empty handler clears) the confirmed action of the kind.
void register_confirm_handler(int kind, ConfirmHandler handler);
// Sets the Okay of a kind without an action of its own and the Cancel of
// every kind.
void register_dialog_answers(ConfirmHandler closeOnly, CancelHandler cancel);

// Opens Add Text again after a colour picker or My Stash opened from it is
// cancelled; set by Add Text.
void register_add_text_opener(std::function<void(Controller&)> opener);
// Runs that opener, when one is set.
void reopen_add_text(Controller& c);

// Okay or Continue: closes the open dialog and carries out its kind's action.
// Does nothing without a dialog.
void show_message_box_continue_okay(Controller& c);
// Cancel: closes the open dialog without its action.
void show_message_box_cancel(Controller& c);

// What a dialog's body asks of the top level this frame: Okay or Cancel
// (by Enter on a focused button), or nothing. The body ends its frame when
// it asks, and its frame at the top carries the answer out.
enum class DialogAnswer { None, Okay, Cancel };
// Carries out the answer: show_message_box_continue_okay or
// show_message_box_cancel, nothing for None.
void dialog_answer(Controller& c, DialogAnswer answer);

// The folder of the updater's downloads and release notes.
std::string updater_folder();

}  // namespace tavrin
