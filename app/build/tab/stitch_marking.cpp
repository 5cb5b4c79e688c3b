// Marking on the stitch view: the pencil completes or clears the stitches a
// stroke crosses, the search click marks a thread's stitches as searched.
// The current block follows the pointer.
#include "build/build_state.hpp"
#include "build/cell_queries.hpp"
#include "build/mark_stitch.hpp"
#include "build/searched_marks.hpp"
#include "build/tab/sections.hpp"
#include "build/undo_history.hpp"
#include "build/view/cell_painter.hpp"

namespace tavrin {

namespace {

// One cell of the stroke through the model; notes whether it changed.
void stroke_cell(BuildTab& t, int x, int y) {
  const double before = t.buildProgress;
  const uint32_t was = cell_completed(t, x, y);
  build_remove_add_completed_stitch(&t, t.buildPencilEraserInitial != 0, x, y);
  if (t.buildProgress != before || cell_completed(t, x, y) != was) t.buildStrokeChanged = true;
}

}  // namespace

void build_stitch_marking(BuildTab& t, BuildInput& in, const StitchPointer& p) {
  const int x = p.hoverStitchX, y = p.hoverStitchY;
  const int hoverSymbol = build_cell_symbol(t, x, y);
  t.buildRecTopLeftXArray = p.hoverBlockX * 10;
  t.buildRecTopLeftYArray = p.hoverBlockY * 10;
  const bool noStitch = build_is_main_stitch_transparent_without_partial_stitches(t, x, y);

  if (t.buildTogglePencilSearchMode) {
    t.buildSearchStitchesAlpha = hoverSymbol == t.buildPaddingStitchIndex || noStitch ? 0.5 : 1;
    // The model refuses a cell with a quarter breakdown.
    if (in.mouseLeftPressed && t.buildSearchStitchesAlpha == 1) build_remove_add_searched_stitch(&t, x, y);
    return;
  }
  if (hoverSymbol == -1 || noStitch) {
    t.buildPencilEraserImageIndex = 0;
    t.buildPencilEraserModeAlpha = 0.5;
    return;
  }
  if (in.mouseLeftPressed) {
    // The press fixes the stroke's choice and marks its own cell, so a quick
    // click or a tap marks too.
    t.buildPencilEraserInitial = t.buildPencilEraserImageIndex == 0 ? 1 : 0;
    stroke_cell(t, x, y);
  } else if (in.mouseLeftHeld) {
    stroke_cell(t, x, y);
  } else if (!in.mouseLeftReleased) {
    t.buildPencilEraserImageIndex = cell_completed(t, x, y) != 0 ? 1 : 0;
  }
  t.buildPencilEraserModeAlpha = 1;
}

void build_close_stroke(BuildTab& t, const BuildInput& in) {
  if (!in.mouseLeftReleased) return;
  if (!t.buildStrokeChanged) return;
  t.buildStrokeChanged = false;
  build_add_buffer_to_undo_redo_list(&t);
}

}  // namespace tavrin
