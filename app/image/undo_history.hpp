#pragma once
// The image undo history: at most kMaxUndoSteps compressed steps of the
// active tab's three layers, their sizes and the background colour.
namespace tavrin {

struct Controller;

// Records the layer surfaces as a new step after the current one and makes it
// current, dropping the redo steps; a step that cannot be recorded changes
// nothing.
void image_add_buffer_to_undo_redo_list(Controller& c);
// Moves one step forward (redo) or back, then rebuilds the layers from the
// step reached.
void image_undo_redo_changes(Controller& c, bool redo);

}  // namespace tavrin
