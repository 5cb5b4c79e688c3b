#pragma once
// The image undo history: at most kMaxUndoSteps compressed steps of an
// image tab's three layers, their sizes and the background colour.
#include "image/image_records.hpp"

namespace tavrin {

struct ImageTab;

// Records the layer surfaces as a new step after the current one and makes it
// current, dropping the redo steps; a step that cannot be recorded changes
// nothing.
void image_add_buffer_to_undo_redo_list(ImageTab& tab);
// Moves one step forward (redo) or back, then rebuilds the layers from the
// step reached.
void image_undo_redo_changes(ImageRecords r, bool redo);

}  // namespace tavrin
