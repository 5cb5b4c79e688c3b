#pragma once
// Marking one stitch completed (the pencil, the inspect window).
namespace tavrin {

struct BuildTab;

// Completes (add true) or un-completes padded cell (x, y) of the active build
// tab (nullptr: none): completing clears its searched flags; the progress count follows and
// the changed layers are repainted for the cell. No undo step: the caller
// records one per stroke. Nothing happens for a cell that is not a countable
// stitch or is already in that state.
void build_remove_add_completed_stitch(BuildTab* active, bool add, int x, int y);

}  // namespace tavrin
