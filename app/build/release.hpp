#pragma once
// Closing a build tab.
namespace tavrin {

struct Controller;

// Frees everything the build tab's own record in `slot` holds: its layer
// surfaces, buffers, colour maps, undo history, back-stitch segments and
// template, each through its owner; the record then reads as a fresh one.
// The tab's other records (its legend pages among them) are released with it
// by release_tab_slot.
void build_release_tab(Controller& c, int slot);

}  // namespace tavrin
