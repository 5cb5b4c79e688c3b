#pragma once
// The confirmed actions of the colour picker (kind 1) and My Stash (kind 51):
// the picked colour given to its target.
namespace tavrin {

struct Controller;
class o_messageBox;

// Registers the Okay actions of kinds 1 and 51.
void register_picker_actions();

// Entry points of other subsystems that the actions call.
// colorpicker: commits My Stash's working copy (the stash, the settings
// file, the change counter, the tabs' ledger pages).
void my_stash_commit(Controller& c, o_messageBox& d);

}  // namespace tavrin
