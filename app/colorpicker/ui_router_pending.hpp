#pragma once
// My Stash's commands the command buttons run.
namespace tavrin {

struct CatalogueState;

// Button 58: adds the selected picker cell's thread to the working stash.
void my_stash_add_thread(const CatalogueState& catalogue);
// Button 57: empties the open My Stash dialog's working stash.
void show_message_box_my_stash_remove_all();

}  // namespace tavrin
