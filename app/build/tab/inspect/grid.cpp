// The inspect window's label bands, grid, centre lines and back stitches,
// with the hover highlight of the back stitch under the pointer.
#include "build/build_state.hpp"
#include "build/tab/input.hpp"
#include "build/tab/inspect/draw.hpp"
#include "lib/program_state.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/math.hpp"

namespace tavrin {

// Paints from the bottom up: see-through label bands, black grid lines, red centre lines over
// them, then the back stitches. It relies on inspect_grid_edges having set the shown columns and
// rows and the back stitch origin. Its one result is l.backStitchHit, which inspect_pointer later
// reads to choose between back stitch details and cell details.
void inspect_draw_grid(BuildTab& t, InspectLayout& l, const BuildInput& in) {
  const double ox = t.buildRecTopLeftXArray, oy = t.buildRecTopLeftYArray;
  const rt::Colour band = l.paletteColor18, black(0), red(255);
  rt::draw_set_alpha(0.8);
  rt::draw_rectangle_colour(l.gridLeft, l.gridTop - l.labelBandHeight, l.gridLeft + l.pitch * l.colsShown,
                            l.cellsTop, band, band, band, band, false);
  rt::draw_rectangle_colour(l.gridLeft - l.labelBandWidth, l.gridTop, l.cellsLeft,
                            l.gridTop + l.pitch * l.rowsShown, band, band, band, band, false);
  rt::draw_set_alpha(1);
  const double right = l.cellsLeft + l.colsShown * l.pitch, bottom = l.cellsTop + l.rowsShown * l.pitch;
  // A block of n rows needs n + 1 lines, hence <=. The chart's closing line is kept and later ones
  // are dropped: with origin 95 and height 100, r = 0 to 5 are drawn.
  for (int r = 0; r <= l.blockRows; ++r)
    if (rt::le(oy + r, t.buildMainStitchHeight))
      rt::draw_line_width_colour(l.cellsLeft, l.cell_y(r), right, l.cell_y(r), l.gridLineWidth, black, black);
  for (int col = 0; col <= l.blockCols; ++col)
    if (rt::le(ox + col, t.buildMainStitchWidth))
      rt::draw_line_width_colour(l.cell_x(col), l.cellsTop, l.cell_x(col), bottom, l.gridLineWidth, black, black);
  for (int r = 0; r <= l.blockRows; ++r)
    if (rt::eq(oy + r, in.centreRow)) {
      rt::draw_line_width_colour(l.cellsLeft, l.cell_y(r), right, l.cell_y(r), l.centreLineWidth, red, red);
      break;
    }
  for (int col = 0; col <= l.blockCols; ++col)
    if (rt::eq(ox + col, in.centreColumn)) {
      rt::draw_line_width_colour(l.cell_x(col), l.cellsTop, l.cell_x(col), bottom, l.centreLineWidth, red, red);
      break;
    }
  // Cleared before the early return, so hidden back stitches can't leave a hit for the pointer
  // step.
  l.backStitchHit.reset();
  if (!t.buildToggleDisplayBlockBackStitches) return;
  const ClipRect clip{l.gridLeft, l.gridTop, l.gridLeft + l.blockCols * l.pitch, l.gridTop + l.blockRows * l.pitch};
  const double width = 2 * l.backStitchWidth;
  build_draw_back_stitch_segments(t, l.backStitchOriginX, l.backStitchOriginY, l.pitch, width, -1, 1, clip);
  // A second pass over the same segments with the same geometry, so the red lies exactly on the
  // stitches already drawn.
  if (t.buildToggleDisplayBlockRedBackStitches)
    build_draw_back_stitch_segments(t, l.backStitchOriginX, l.backStitchOriginY, l.pitch, width, 255, 0.5,
                                    clip);
  if (!l.messageBoxOpen && rt::eq(program().cursorInWindow, 1)) {
    // The search takes the same origin, pitch, width and clip as the drawing, so what is found
    // matches what is seen.
    l.backStitchHit =
        build_find_back_stitch(t, l.backStitchOriginX, l.backStitchOriginY, l.pitch, width, clip);
    build_draw_back_stitch_highlight(l.backStitchHit, width, l.highlightSize);
  }
}

}  // namespace tavrin
