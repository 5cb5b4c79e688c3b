#pragma once
// The confirmed actions of the project's dialogs: the four size entries
// (crop, resize image, resize canvas, capture grid), closing a tab and the
// new-project chooser.
namespace tavrin {

struct Controller;

// Fills the dialog table with the actions below; called at start-up.
void register_project_dialog_actions();

// Closing the tab whose close was asked for (`targetTabToDelete`).
void delete_tab_confirmed(Controller& c);
// Duplicating the active image tab into a new tab with its own file.
void duplicate_project(Controller& c);

}  // namespace tavrin
