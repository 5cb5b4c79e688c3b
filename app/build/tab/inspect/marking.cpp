// Marking in the inspect window: a left stroke completes or un-completes the
// whole cells it passes over, its direction set by the cell pressed first.
// Cells go through the model's cell step, which repaints the layers in place;
// the window records the stroke's undo entry on the release (see
// build_inspect_window).
#include "build/build_state.hpp"
#include "build/mark_stitch.hpp"
#include "build/tab/input.hpp"
#include "build/tab/inspect/draw.hpp"
#include "build/view/cell_painter.hpp"
#include "rt/math.hpp"

namespace tavrin {

void inspect_mark(BuildTab& t, const InspectHover& h, const BuildInput& in) {
  if (t.buildPreviewColors || h.symbol == static_cast<int>(t.buildPaddingStitchIndex) || h.symbol < 0) return;
  const bool completed = cell_completed(t, h.cellX, h.cellY) != 0;
  if (in.mouseLeftPressed) t.showStitchInitialStitchCompleted = completed;
  if (!in.mouseLeftHeld || cell_has_no_stitch(t, h.cellX, h.cellY)) return;
  const bool add = !t.showStitchInitialStitchCompleted;
  if (add == completed) return;
  build_remove_add_completed_stitch(&t, add, h.cellX, h.cellY);
  if ((cell_completed(t, h.cellX, h.cellY) != 0) != completed) t.buildInspectStrokeChanged = true;
}

}  // namespace tavrin
