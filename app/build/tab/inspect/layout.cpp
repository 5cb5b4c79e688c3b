// The inspect window's layout: scale in eighths, pitch, margins, label bands
// and origin, then the grid edges.
#include "build/tab/inspect/layout.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "build/build_state.hpp"
#include "build/tab/inspect/art.hpp"
#include "export/symbols.hpp"
#include "lib/views.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/math.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Turns the view, font and sprite sizes into the scale and positions that the other inspect steps
// draw and hit-test with. inspect_measure gathers the inputs, inspect_layout does pure arithmetic
// on them, and inspect_grid_edges then fits the result to the block's place in the chart, so they
// must run in that order. The wide right margin keeps a fitting grid clear of the side panel.
constexpr double kMarginTop = 50, kMarginLeft = 50, kMarginRight = 241, kMarginBottom = 30;

}  // namespace

InspectLayout inspect_layout(const InspectMetrics& m) {
  InspectLayout l;
  l.blockCols = static_cast<int>(rt::trunc_int32(m.blockCols));
  l.blockRows = static_cast<int>(rt::trunc_int32(m.blockRows));
  // A height of 100 has 99 as its last row, so 2 digits; 101 gives 3. The max stops an empty chart
  // from counting the minus sign of -1.
  l.digits = static_cast<int>(std::to_string(std::max(0, m.chartHeight - 1)).size());
  l.labelSize = std::max(m.labelDigitH, l.digits * m.labelDigitW);
  l.availWidth = m.viewW - kMarginLeft - kMarginRight;
  l.availHeight = m.viewH - kMarginTop - kMarginBottom;
  const double fitX = l.availWidth / (40 * l.blockCols + l.labelSize + 8);
  const double fitY = l.availHeight / (40 * l.blockRows + l.labelSize + 8);
  l.fit = std::min(fitX, fitY);
  // Rounded down to eighths, which makes the pitch a multiple of 5. With 800 available, 10 columns
  // and a label size of 32, 800 / 440 = 1.81 becomes 1.75 and the pitch 70. The floor of 1 means a
  // large block can outgrow the available space.
  l.scale = std::max(1.0, std::floor(l.fit * 8) / 8);
  l.pitch = rt::round(l.scale * 40);
  l.halfPitch = l.pitch / 2;
  l.highlightSize = std::clamp(rt::round(l.pitch / 12), 3.0, 6.0) + 3;
  l.cellBleed = std::clamp(rt::round(l.pitch * 0.07), 1.0, 11.0);
  // Stretches a 40-pixel cell to the pitch plus the bleed: 43 / 40 = 1.075 at pitch 40.
  l.cellSpriteScale = (l.pitch + l.cellBleed) / 40;
  l.scaled4 = std::floor(4 * l.scale);
  l.scaled8 = std::floor(8 * l.scale);
  l.scaled13 = std::floor(13 * l.scale);
  l.scaled14 = std::floor(14 * l.scale);
  l.scaled15 = std::floor(15 * l.scale);
  // Half the spare room centres the symbol, and the sprite's own origin is added because sprites
  // are placed by it. The offset counts from l.x, not from cellsLeft, as scaled15 is already in
  // it.
  l.symbolOffsetX = l.scaled15 + (l.pitch - m.largeW * l.scale) / 2 + m.largeOX * l.scale;
  l.symbolOffsetY = l.scaled15 + (l.pitch - m.largeH * l.scale) / 2 + m.largeOY * l.scale;
  l.quarterOffsetX = l.scaled15 + (l.halfPitch - m.smallW * l.scale) / 2 + m.smallOX * l.scale;
  l.quarterOffsetY = l.scaled15 + (l.halfPitch - m.smallH * l.scale) / 2 + m.smallOY * l.scale;
  const double band =
      std::floor(std::max(m.uiDigitH * l.scale, l.digits * m.uiDigitW * l.scale)) + l.scaled8;
  l.labelBandWidth = l.labelBandHeight = band;
  // Centres band and grid together. With 800 available, a 700 grid and a band of 60, the spare 40
  // puts the band 20 in and gridLeft at 80 past the margin; scaled14 is taken off here and added
  // back there.
  l.x = std::floor(m.viewX + kMarginLeft + std::floor((l.availWidth - (l.pitch * l.blockCols + band)) / 2) + band -
                   l.scaled14);
  l.y = std::floor(m.viewY + kMarginTop + std::floor((l.availHeight - (l.pitch * l.blockRows + band)) / 2) + band -
                   l.scaled14);
  l.gridLeft = l.x + l.scaled14;
  l.gridTop = l.y + l.scaled14;
  // Ends at least one pixel short of the last cell's far side, so an inclusive pointer test can't
  // yield a column equal to blockCols.
  l.gridRight = l.x + l.pitch * l.blockCols + l.scaled13;
  l.gridBottom = l.y + l.pitch * l.blockRows + l.scaled13;
  l.cellsLeft = l.x + l.scaled15;
  l.cellsTop = l.y + l.scaled15;
  l.gridLineWidth = std::max(2.0, rt::round(2 * l.scale));
  l.centreLineWidth = std::max(7.0, rt::round(7 * l.scale));
  l.backStitchWidth = std::max(2.0, l.pitch * 0.125);
  l.colsShown = l.blockCols;
  l.rowsShown = l.blockRows;
  return l;
}

// Counts the cells before the chart's edge: origin 95 and width 100 give 5 columns. The edge is
// found by equality, so the origin must not lie past it.
void inspect_grid_edges(InspectLayout& l, const BuildTab& t) {
  const double ox = t.buildRecTopLeftXArray, oy = t.buildRecTopLeftYArray;
  l.colsShown = l.blockCols;
  for (int c = 0; c < l.blockCols; ++c)
    if (rt::eq(ox + c, t.buildMainStitchWidth)) {
      l.colsShown = c;
      break;
    }
  l.rowsShown = l.blockRows;
  for (int r = 0; r < l.blockRows; ++r)
    if (rt::eq(oy + r, t.buildMainStitchHeight)) {
      l.rowsShown = r;
      break;
    }
  // Screen position of the first cell inside the padding, often far outside the window. With ox
  // 20, padding 5 and pitch 40 it is 600 left of gridLeft + 1.
  l.backStitchOriginX = l.gridLeft + 1 - (ox - t.buildPadLeft) * l.pitch;
  l.backStitchOriginY = l.gridTop + 1 - (oy - t.buildPadTop) * l.pitch;
}

InspectMetrics inspect_measure(const BuildTab& t) {
  InspectMetrics m;
  m.viewX = view_get(0, kViewWorkArea);
  m.viewY = view_get(1, kViewWorkArea);
  m.viewW = view_get(2, kViewWorkArea);
  m.viewH = view_get(3, kViewWorkArea);
  m.blockCols = t.buildBlockCols;
  m.blockRows = t.buildBlockRows;
  m.chartHeight = t.buildMainStitchHeight;
  const rt::Font current = rt::draw_get_font();
  // Taken before the font switch below, so the caller's current font decides the band size.
  m.uiDigitW = rt::string_width("0");
  m.uiDigitH = rt::string_height("0");
  rt::draw_set_font(rt::font_find(kInspectLabelFont));
  m.labelDigitW = rt::string_width("0");
  m.labelDigitH = rt::string_height("0");
  rt::draw_set_font(current);
  const rt::Sprite large = chart_symbol_sprite(kSymbolsLargeEntry), small = chart_symbol_sprite(kSymbolsSmallEntry);
  m.largeW = rt::sprite_get_width(large);
  m.largeH = rt::sprite_get_height(large);
  m.largeOX = rt::sprite_get_xoffset(large);
  m.largeOY = rt::sprite_get_yoffset(large);
  m.smallW = rt::sprite_get_width(small);
  m.smallH = rt::sprite_get_height(small);
  m.smallOX = rt::sprite_get_xoffset(small);
  m.smallOY = rt::sprite_get_yoffset(small);
  return m;
}

}  // namespace tavrin
