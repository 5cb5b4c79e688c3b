// The inspect window's pointer: the cell under it, the right-button drag that
// narrows the window to a sub-block, the hover outline, the information
// boxes and the pencil or eraser cursor; then the marking.
#include <algorithm>
#include <cmath>

#include "build/build_state.hpp"
#include "build/cell_queries.hpp"
#include "build/tab/input.hpp"
#include "build/tab/inspect/draw.hpp"
#include "build/tab/symbol_rules.hpp"
#include "build/view/cell_painter.hpp"
#include "lib/program_state.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"
#include "ui/info_box.hpp"

namespace tavrin {

namespace {

// Maps the mouse to a block cell and from there to a chart cell, then follows one of two paths. A
// right drag selects a sub-block; otherwise the cell is outlined and described, the tool cursor is
// set and inspect_mark gets its chance. The drag lives in the tab, so it lasts across frames. The
// back stitch hit comes from the grid step, which must have run first.
constexpr int kCursorPencilEraser = 6, kCursorSelect = 7;
constexpr rt::Colour kRed{255};

// The drag's rectangle from the start cell to (cellX, cellY); on the right
// release it becomes the block.
void drag_selection(BuildTab& t, const InspectLayout& l, const BuildInput& in, int cellX, int cellY) {
  change_cursor(kCursorSelect);
  // A drag starts only with a press on a cell. The start is kept in chart cells, not block cells.
  if (in.mouseRightPressed) {
    t.buildBlockSelectDragging = true;
    t.buildBlockSelectStartX = cellX;
    t.buildBlockSelectStartY = cellY;
  }
  if (!t.buildBlockSelectDragging) return;
  // Sorting the two ends lets the drag run in any direction.
  const double minX = std::min<double>(t.buildBlockSelectStartX, cellX),
               maxX = std::max<double>(t.buildBlockSelectStartX, cellX);
  const double minY = std::min<double>(t.buildBlockSelectStartY, cellY),
               maxY = std::max<double>(t.buildBlockSelectStartY, cellY);
  const double c0 = minX - t.buildRecTopLeftXArray, c1 = maxX - t.buildRecTopLeftXArray;
  const double r0 = minY - t.buildRecTopLeftYArray, r1 = maxY - t.buildRecTopLeftYArray;
  const double m = std::floor(1.5 * l.scale);
  const double x1 = l.cellsLeft + c0 * l.pitch - m, y1 = l.cellsTop + r0 * l.pitch - m;
  // The end cell belongs to the selection, so its far side is one pitch further on.
  const double x2 = l.cellsLeft + (c1 + 1) * l.pitch + m, y2 = l.cellsTop + (r1 + 1) * l.pitch + m;
  rt::draw_set_alpha(0.25);
  rt::draw_rectangle_colour(x1, y1, x2, y2, kRed, kRed, kRed, kRed, false);
  rt::draw_set_alpha(1);
  rt::draw_rectangle_colour(x1, y1, x2, y2, kRed, kRed, kRed, kRed, true);
  // A second outline one pixel inside makes the frame two pixels thick.
  rt::draw_rectangle_colour(x1 + 1, y1 + 1, x2 - 1, y2 - 1, kRed, kRed, kRed, kRed, true);
  if (!in.mouseRightReleased) return;
  // Both ends count: columns 12 to 15 make 4, and a right click without moving leaves a block of
  // one cell.
  const double cols = maxX - minX + 1, rows = maxY - minY + 1;
  t.buildBlockCols = cols;
  t.buildBlockRows = rows;
  // The inner max keeps the upper bound from falling below 0, as std::clamp needs its bounds in
  // order.
  t.buildRecTopLeftXArray = std::clamp(minX, 0.0, std::max(0.0, t.buildMainStitchWidth - cols));
  t.buildRecTopLeftYArray = std::clamp(minY, 0.0, std::max(0.0, t.buildMainStitchHeight - rows));
  t.buildBlockSelectDragging = false;
}

}  // namespace

void inspect_pointer(const ColourSchemeState& schemes, const SettingsState& settings, BuildTab& t,
                     const CatalogueState& catalogue, const InspectLayout& l, BuildInput& in) {
  const double mx = rt::mouse_x(), my = rt::mouse_y();
  const bool over = mx >= l.gridLeft && mx <= l.gridRight && my >= l.gridTop && my <= l.gridBottom;
  if (over && rt::eq(program().cursorInWindow, 1) && !l.messageBoxOpen && chart_tables_complete(t)) {
    // With pitch 70, a pointer 150 right of gridLeft gives 2.14, so column 2.
    const int col = static_cast<int>(std::floor((mx - l.gridLeft) / l.pitch));
    const int row = static_cast<int>(std::floor((my - l.gridTop) / l.pitch));
    const double fx = t.buildRecTopLeftXArray + col, fy = t.buildRecTopLeftYArray + row;
    // The block can hang over the chart's edge, so both ranges are tested. This also keeps the
    // buildSymbols index below within the chart.
    if (col >= 0 && row >= 0 && col < l.blockCols && row < l.blockRows && fx >= 0 && fy >= 0 &&
        fx < t.buildMainStitchWidth && fy < t.buildMainStitchHeight) {
      InspectHover h;
      h.col = col;
      h.row = row;
      h.cellX = static_cast<int>(fx);
      h.cellY = static_cast<int>(fy);
      // The dragging flag is tested as well, so the frame of the release still reaches
      // drag_selection even if the button no longer counts as held.
      if (in.mouseRightHeld || t.buildBlockSelectDragging) {
        drag_selection(t, l, in, h.cellX, h.cellY);
      } else {
        if (!l.backStitchHit) {
          const double w = l.highlightSize - 3, x = l.cell_x(col), y = l.cell_y(row);
          draw_roundrect_width_color(x + w, y + w, x + l.pitch - w, y + l.pitch - w, rt::round(l.pitch / 4), w, kRed);
        }
        // Frozen while the left button is held, so the tool keeps its look as cells change under
        // the stroke.
        if (!in.mouseLeftHeld) t.buildPencilEraserImageIndex = cell_completed(t, h.cellX, h.cellY);
        h.symbol = t.buildSymbols[static_cast<std::size_t>(h.cellY) * t.buildMainStitchWidth + h.cellX];
        const bool stitched =
            h.symbol > -1 && !build_is_main_stitch_transparent_without_partial_stitches(t, h.cellX, h.cellY);
        std::array<int, 4> quarterSymbols{-1, -1, -1, -1};
        if (stitched) {
          // The partial stitch lookup takes coordinates without the padding, unlike the cell
          // queries. An empty result leaves h.quarters unset and the cell is described as a whole.
          const auto info = build_get_partial_stitch_info(t, h.cellX - t.buildPadLeft, h.cellY - t.buildPadTop,
                                                          h.symbol, symbol_colour(t, h.symbol));
          if (info) {
            h.quarters = true;
            quarterSymbols = build_quarter_symbols(*info);
            for (std::size_t q = 0; q < 4; ++q) h.stitched[q] = info->q[q].stitched;
          }
        }
        // One kind of information at a time: a back stitch wins over quarters, and quarters over
        // the whole cell.
        if (l.backStitchHit) {
          build_draw_back_stitch_info(schemes, settings, t, catalogue, l.backStitchHit, mx + 20, my + 15);
        } else if (stitched && h.quarters) {
          for (int q = 0; q < 4; ++q) {
            const int s = quarterSymbols[static_cast<std::size_t>(q)];
            if (s < 0) continue;
            // The row follows the quarter's index, so skipped quarters leave gaps: quarter 2 alone
            // appears 115 below the pointer.
            if (const auto lines = build_quarter_info_lines(t, q, s))
              draw_info_box(schemes, settings, mx + 15, my + 15 + 50 * q, lines->first, lines->second);
          }
        } else if (stitched) {
          if (const auto lines = build_cell_info_lines(t, h.symbol))
            draw_info_box(schemes, settings, mx + 20, my + 15, lines->first, lines->second);
        }
        // Fainter during the colour preview, when inspect_mark returns without marking.
        t.buildPencilEraserModeAlpha = t.buildPreviewColors ? 0.75 : 1;
        if (!l.messageBoxOpen) change_cursor(kCursorPencilEraser, t);
        // Comes last because it needs h.symbol, and so the boxes above describe the cell as it was
        // before this mark.
        inspect_mark(t, h, in);
      }
    }
  }
  // A drag whose right button went up anywhere else is dropped.
  if (t.buildBlockSelectDragging && !rt::mouse_check_button(rt::mb_right)) t.buildBlockSelectDragging = false;
}

}  // namespace tavrin
