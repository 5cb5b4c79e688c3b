#pragma once
// The confirmed actions of the capture terms, the update offer, the project
// rename and the program end, and what Okay and Cancel do on every kind:
// they change settings, tabs and the program, so the top level registers
// them in the dialogs' tables.
namespace tavrin {

// Registers kinds 36, 43, 44 and 49 in the confirm table, closing as Okay on
// a kind without an action, and the Cancel of every kind. Runs when the
// program loads and again at the controller's start-up.
void register_shell_dialog_actions();

}  // namespace tavrin
