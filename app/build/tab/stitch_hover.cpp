// The stitch view's hover: the hovered block's outline, the cell's symbol or
// quarter symbols and its back stitches drawn again on top, the hovered back
// stitch highlighted, the thread and coordinate boxes and the mode cursor.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "build/build_state.hpp"
#include "build/cell_queries.hpp"
#include "build/tab/sections.hpp"
#include "build/tab/symbol_rules.hpp"
#include "build/view/segments.hpp"
#include "export/symbols.hpp"
#include "rt/gfx_sprite.hpp"
#include "palette/catalogue.hpp"
#include "rt/strings.hpp"
#include "shell/settings_state.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"
#include "ui/info_box.hpp"

namespace tavrin {

namespace {

constexpr int kCursorSearch = 16, kCursorPencil = 6;
// The quarter boxes sit at offsets 0, 50, 100 and 150, so 200 puts the coordinate box one 50-pixel
// step below the last of them.
constexpr double kHighlightSize = 4, kBoxStep = 50, kCoordinateBelowQuarters = 200;

}  // namespace

void build_stitch_hover(BuildTab& t, const ColourSchemeState& schemes, const SettingsState& settings,
                        const CatalogueState& catalogue, const StitchPointer& p) {
  const double cs = t.buildCellSize;
  // Back stitches are placed from the first cell inside the padding, not from the padded chart's
  // corner. This origin and the width below must match those in draw_layers, or the redraw would
  // miss the stitches already on screen.
  const double bsX = t.buildMainStitchTopLeftX + t.buildPadLeft * cs;
  const double bsY = t.buildMainStitchTopLeftY + t.buildPadTop * cs;
  const double bsWidth = std::max(1.0, cs * 0.25);
  // The hit stays empty while back stitches are hidden, so a hidden one cannot take the place of
  // the cell's outline and boxes.
  std::optional<BackStitchHit> hit;
  if (t.buildToggleDisplayBackStitches) hit = build_find_back_stitch(t, bsX, bsY, cs, bsWidth);

  draw_block_outline(p.hoverBlockLeft, p.hoverBlockTop, cs);

  const int x = p.hoverStitchX, y = p.hoverStitchY;
  const int hoverSymbol = build_cell_symbol(t, x, y);
  // The symbol test comes first, so the query runs only for a cell inside the chart and its table.
  const bool cellEmpty = hoverSymbol > -1 && build_is_main_stitch_transparent_without_partial_stitches(t, x, y);
  // The cell's symbol, or its stitched quarters' symbols, drawn again on top.
  const BuildLayerScale scale = build_layer_scale(t.buildCellSize, t.buildCellSizeVal);
  std::optional<PartialStitchInfo> quarters;
  std::array<int, 4> quarterSymbol{-1, -1, -1, -1};
  if (hoverSymbol > -1 && !cellEmpty) {
    // This lookup counts cells without the padding, while build_cell_symbol counts with it, hence
    // the subtraction.
    quarters = build_get_partial_stitch_info(t, x - t.buildPadLeft, y - t.buildPadTop, hoverSymbol,
                                             build_symbol_colour(t, hoverSymbol));
    if (quarters) quarterSymbol = build_quarter_symbols(*quarters);
    // The minus one undoes the extra pixel that stitch_pointer adds to hoverStitchLeft.
    for (const SymbolDraw& d : build_hover_symbol_draws(t, scale, x, y, p.hoverStitchLeft - 1, p.hoverStitchTop))
      rt::draw_sprite_ext(chart_symbol_sprite(d.entry), d.frame, d.x, d.y, d.scale, d.scale, 0, rt::c_white, 1);
  }

  if (t.buildToggleDisplayBackStitches) {
    // The symbols just drawn cover any back stitch crossing the cell, so the segments are drawn
    // again, limited to the cell's rectangle.
    build_draw_back_stitch_segments(
        t, bsX, bsY, cs, bsWidth, -1, 1,
        {p.hoverStitchLeft - 1, p.hoverStitchTop, p.hoverStitchLeft - 1 + cs, p.hoverStitchTop + cs});
    build_draw_back_stitch_highlight(hit, bsWidth, kHighlightSize);
  }
  if (!hit) {
    // A quarter of the cell, at least 3: 32-pixel cells give 8, 8-pixel cells give 3.
    const double radius = std::max(3.0, std::round(cs / 4));
    draw_roundrect_width_color(p.hoverStitchLeft + p.hoverScale - 1, p.hoverStitchTop + p.hoverScale,
                               p.hoverStitchLeft + cs + p.hoverScale - 4, p.hoverStitchTop + cs + p.hoverScale - 3,
                               radius, 1, rt::c_red);
  }

  const double boxX = p.mouseX + 20, boxY = p.mouseY + 15;
  // One kind of box wins: back stitch first, then quarters, then the whole cell.
  if (hit) {
    build_draw_back_stitch_info(schemes, settings, t, catalogue, hit, boxX, boxY);
  } else if (quarters) {
    for (size_t q = 0; q < 4; ++q) {
      // A skipped quarter leaves its place empty. With only top-left and bottom-right stitched,
      // the boxes stand at offsets 0 and 150.
      if (quarterSymbol[q] == -1) continue;
      // A colour without a thread record shows no box.
      if (const auto lines = build_quarter_info_lines(t, static_cast<int>(q), quarterSymbol[q]))
        draw_info_box(schemes, settings, boxX, boxY + kQuarterInfoBoxOffsets[q], lines->first, lines->second);
    }
  } else if (!cellEmpty) {
    if (const auto lines = build_cell_info_lines(t, hoverSymbol))
      draw_info_box(schemes, settings, boxX, boxY, lines->first, lines->second);
  }
  // The coordinates shown are the padded cell's, counted from 0.
  if (!cellEmpty && !hit)
    draw_info_box(schemes, settings, boxX, boxY + (quarters ? kCoordinateBelowQuarters : kBoxStep),
                  "x: " + rt::string(x) + ", y: " + rt::string(y), "");

  change_cursor(t.buildTogglePencilSearchMode ? kCursorSearch : kCursorPencil, t);
}

}  // namespace tavrin
