#pragma once
// A tab slot's per-tab records as one: releasing a closed tab's slot.
namespace tavrin {

struct Controller;

// Frees everything the tab in `slot` holds in every per-tab record (image,
// build, capture, export, palette, layout, project) and leaves each record as
// that of a slot no tab has used, so a tab opened into the slot later starts
// from nothing of the one before.
void release_tab_slot(Controller& c, int slot);

}  // namespace tavrin
