#pragma once
// Closing a build tab.
#include "lib/tab_table.hpp"

namespace tavrin {

struct BuildTab;

// Frees everything the build tab's own record in `slot` holds: its layer
// surfaces, buffers, colour maps, undo history, back-stitch segments and
// template, each through its owner; the record then reads as a fresh one.
// The tab's other records (its legend pages among them) are released with it
// by release_tab_slot.
void build_release_tab(TabTable<BuildTab>& tabs, int slot);

}  // namespace tavrin
