// The inspect window's cells: fabric, whole stitch or quarters, completed
// and searched looks, symbols.
#include <algorithm>
#include <cmath>

#include "build/build_state.hpp"
#include "build/cell_queries.hpp"
#include "build/tab/inspect/art.hpp"
#include "build/tab/inspect/draw.hpp"
#include "build/tab/inspect/inspect_window.hpp"
#include "build/view/cell_painter.hpp"
#include "export/symbols.hpp"
#include "rt/gfx_sprite.hpp"

namespace tavrin {

namespace {

// Paints the block of chart cells shown in the inspect window and works out which rectangle that
// painting is sure to cover. Each cell is built up in layers: an opaque base square, then the
// fabric, whole stitch or quarters, then searched marks, and symbols last. The cover calculation
// repeats the painter's rules on which cells get a base square, so a change to the skipping or the
// base sprites in one must be matched in the other.
constexpr rt::Colour kWhite{0xFFFFFF};

struct CellArt {
  rt::Sprite block, stitch, stitchSearched, quarterColored, quarterPlain, quarterSearched, large, small;
};

// Looked up once per draw call, so the cell loop doesn't repeat the searches by name.
CellArt cell_art() {
  return {rt::sprite_find(kBlockCellSprite),       rt::sprite_find(kStitchColoredSprite),
          rt::sprite_find(kStitchSearchedSprite),  rt::sprite_find(kQuarterColoredSprite),
          rt::sprite_find(kQuarterPlainSprite),    rt::sprite_find(kQuarterSearchedSprite),
          chart_symbol_sprite(kSymbolsLargeEntry), chart_symbol_sprite(kSymbolsSmallEntry)};
}

}  // namespace

void inspect_draw_cells(const BuildTab& t, const InspectLayout& l, double searchedAlpha) {
  const CellArt a = cell_art();
  const bool tables = chart_tables_complete(t);
  const double s = l.cellSpriteScale;
  const rt::Colour fabric(static_cast<uint32_t>(t.buildBackgroundColor));
  // Block column and row 0 fall on this chart cell. Adding c and r gives padded chart coordinates.
  const int ox = static_cast<int>(t.buildRecTopLeftXArray), oy = static_cast<int>(t.buildRecTopLeftYArray);
  for (int r = 0; r < l.blockRows; ++r)
    for (int c = 0; c < l.blockCols; ++c) {
      const double x = l.cell_x(c), y = l.cell_y(r);
      const int cx = ox + c, cy = oy + r;
      // Comes before the table and bounds tests, so with main stitches switched off every cell
      // gets a plain square, even outside the chart.
      if (!t.buildToggleDisplayBlockMainStitches) {
        rt::draw_sprite_ext(a.block, 2, x, y, s, s, 0, kWhite, 1);
        continue;
      }
      // Must come before the lookup below, which has no bounds check of its own. Skipped cells
      // stay unpainted, which is why inspect_cells_cover leaves them out.
      if (!tables || cx < 0 || cy < 0 || cx >= t.buildMainStitchWidth || cy >= t.buildMainStitchHeight) continue;
      // Symbols are stored row by row: in a chart 200 wide, column 15 of row 3 is entry 3 * 200 +
      // 15 = 615.
      const int sym = t.buildSymbols[static_cast<std::size_t>(cy) * t.buildMainStitchWidth + cx];
      // Padding and negative symbols end here, so the colour lookup and the symbol frame below
      // only get a real index.
      if (sym == static_cast<int>(t.buildPaddingStitchIndex) || sym < 0) {
        rt::draw_sprite_ext(a.block, 2, x, y, s, s, 0, kWhite, 1);
        continue;
      }
      rt::draw_sprite_ext(a.block, 0, x, y, s, s, 0, kWhite, 1);
      const rt::Colour colour(symbol_colour(t, sym));
      // Quarter data is asked for in coordinates without the padding, while the other queries take
      // padded ones: with 5 columns of left padding, cx 15 becomes 10.
      const auto info = build_get_partial_stitch_info(t, cx - t.buildPadLeft, cy - t.buildPadTop, sym, colour.bgr);
      const bool noWhole = build_is_main_stitch_transparent(t, cx, cy);
      const uint32_t completed = cell_completed(t, cx, cy), searched = cell_searched(t, cx, cy);
      if (info) {
        if (noWhole) rt::draw_sprite_ext(a.block, 2, x, y, s, s, 0, fabric, 1);
        // Preview colours give every stitched quarter its thread colour; otherwise a non-zero
        // completed value colours them all together, and the plain sprite is drawn untinted.
        const bool coloured = completed != 0 || t.buildPreviewColors;
        const rt::Sprite quarter = coloured ? a.quarterColored : a.quarterPlain;
        for (int q = 0; q < 4; ++q) {
          const QuarterStitch& qs = info->q[static_cast<std::size_t>(q)];
          if (qs.stitched) rt::draw_sprite_ext(quarter, q, x, y, s, s, 0, coloured ? rt::Colour(qs.col) : kWhite, 1);
        }
        if (searched > 0 && t.buildToggleDisplayBlockShowSearched)
          for (int q = 0; q < 4; ++q)
            if (searched & (1u << q))
              rt::draw_sprite_ext(a.quarterSearched, q, x, y, s, s, 0,
                                  rt::Colour(info->q[static_cast<std::size_t>(q)].col), searchedAlpha);
        // A separate pass after the searched marks keeps the symbols on top of them.
        for (int q = 0; q < 4; ++q) {
          const QuarterStitch& qs = info->q[static_cast<std::size_t>(q)];
          if (!qs.stitched || qs.index < 0) continue;
          // Odd quarters move half a cell right, and 2 and 3 half a cell down, so quarter 3 moves
          // both ways. Flooring the final position keeps symbols on whole pixels.
          const double dx = q % 2 ? l.halfPitch : 0, dy = q / 2 ? l.halfPitch : 0;
          rt::draw_sprite_ext(a.small, qs.index, std::floor(l.x + l.quarterOffsetX + c * l.pitch + dx),
                              std::floor(l.y + l.quarterOffsetY + r * l.pitch + dy), l.scale, l.scale, 0, kWhite, 1);
        }
        continue;
      }
      // With neither quarters nor a whole stitch, the cell shows bare fabric and gets no symbol.
      if (noWhole) {
        rt::draw_sprite_ext(a.block, 2, x, y, s, s, 0, fabric, 1);
        continue;
      }
      // For a whole stitch, the completed or preview look wins and the searched mark is left out,
      // unlike with quarters.
      if (completed != 0 || t.buildPreviewColors)
        rt::draw_sprite_ext(a.stitch, 0, x, y, s, s, 0, colour, 1);
      else if (searched != 0 && t.buildToggleDisplayBlockShowSearched)
        rt::draw_sprite_ext(a.stitchSearched, 0, x, y, s, s, 0, colour, searchedAlpha);
      rt::draw_sprite_ext(a.large, sym, std::floor(l.x + l.symbolOffsetX + c * l.pitch),
                          std::floor(l.y + l.symbolOffsetY + r * l.pitch), l.scale, l.scale, 0, kWhite, 1);
    }
}

std::optional<InspectCover> inspect_cells_cover(const BuildTab& t, const InspectLayout& l) {
  const rt::Sprite block = rt::sprite_find(kBlockCellSprite);
  // With an origin away from the top-left corner, cell_x and cell_y would no longer be the painted
  // corner.
  if (rt::sprite_get_xoffset(block) != 0 || rt::sprite_get_yoffset(block) != 0) return std::nullopt;
  int cols = l.blockCols, rows = l.blockRows;
  if (t.buildToggleDisplayBlockMainStitches) {
    // Only cells inside the chart get their block sprite.
    const int ox = static_cast<int>(t.buildRecTopLeftXArray), oy = static_cast<int>(t.buildRecTopLeftYArray);
    // A negative origin leaves the first columns or rows unpainted, so no cover is given rather
    // than a shifted one.
    if (!chart_tables_complete(t) || ox < 0 || oy < 0) return std::nullopt;
    // Trims the block at the chart's far edge: origin 195 in a chart 200 wide leaves 5 of 10
    // columns. An origin past the edge gives zero or less, caught below.
    cols = std::min(cols, t.buildMainStitchWidth - ox);
    rows = std::min(rows, t.buildMainStitchHeight - oy);
  }
  // Each cell starts with an opaque block sprite (frame 0 or 2, alpha 1) of
  // pitch plus bleed; the filtered sprite's outer texel may blend with
  // what is under it, so the cover keeps clear of it.
  const double inset = std::ceil(l.cellSpriteScale) + 1;
  const InspectCover cover{l.cell_x(0) + inset, l.cell_y(0) + inset, l.cell_x(cols) - inset, l.cell_y(rows) - inset};
  // Insets can eat up a very small block, so an empty or inverted rectangle is also reported as no
  // cover.
  if (cols < 1 || rows < 1 || cover.right <= cover.left || cover.bottom <= cover.top) return std::nullopt;
  return cover;
}

}  // namespace tavrin
