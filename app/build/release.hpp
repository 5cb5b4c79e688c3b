#pragma once
// Closing a build tab.
namespace tavrin {

struct Controller;

// Frees everything the build tab in `slot` holds: its layer surfaces, buffers,
// colour maps, undo history, back-stitch segments, template and legend pages,
// each through its owner; the slot then reads as a fresh record.
void build_release_tab(Controller& c, int slot);

}  // namespace tavrin
