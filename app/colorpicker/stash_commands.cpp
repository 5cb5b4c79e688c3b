// Add Thread (ButtonId::AddThread) and Remove All (ButtonId::RemoveAll) on the open My Stash
// dialog's working stash.
#include "colorpicker/ui_router_pending.hpp"
#include "dialogs/message_box.hpp"
#include "palette/catalogue.hpp"
#include "rt/ds.hpp"

namespace tavrin {

namespace {

// Gives null unless the current dialog is My Stash with an existing working map; both commands
// then do nothing.
o_messageBox* open_stash() {
  o_messageBox* d = message_box_current();
  if (d == nullptr || d->messageBoxIndex != messageBoxMyStash || !rt::ds_exists(d->mapMyStashWorking.get()))
    return nullptr;
  return d;
}

}  // namespace

void my_stash_add_thread(const CatalogueState& catalogue) {
  o_messageBox* d = open_stash();
  if (d == nullptr) return;
  const double x = d->myStashSelectedX, y = d->myStashSelectedY;
  // Rejects the -1 of no selection before the values become indices.
  if (!(x >= 0 && x < kDmcColumns && y >= 0 && y < kDmcRows)) return;
  const std::string& number = catalogue.colorPickerDMCNames[static_cast<size_t>(x)][static_cast<size_t>(y)];
  // An empty cell has no number to add, and a thread already owned keeps its count instead of
  // falling back to 1.
  if (number.empty() || rt::ds_map_exists(d->mapMyStashWorking, number)) return;
  rt::ds_map_set(d->mapMyStashWorking, number, 1);
  // my_stash_thread_list picks this up to scroll the new row into view.
  d->myStashCenterOnName = number;
}

void show_message_box_my_stash_remove_all() {
  o_messageBox* d = open_stash();
  if (d == nullptr) return;
  rt::ds_map_clear(d->mapMyStashWorking);
  d->myStashScrollY = 0;
  // With nothing owned, the filter would cover every thread in the grid.
  d->myStashShowOwned = false;
}

}  // namespace tavrin
