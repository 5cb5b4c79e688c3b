#pragma once
// The inspect window's layout record: worked out afresh in every frame the
// window is drawn and passed to the cells, grid, panel, pointer and marking.
#include <optional>

#include "build/view/segments.hpp"
#include "rt/gfx_colour.hpp"

namespace tavrin {

struct Controller;
struct BuildTab;

// What the layout is made from: the work-area view, the block and chart
// heights, the size of "0" in the label font and in the current font, and
// the two symbol sprites' sizes and origins.
struct InspectMetrics {
  double viewX = 0, viewY = 0, viewW = 0, viewH = 0;
  double blockCols = 10, blockRows = 10;
  int chartHeight = 1;  // buildMainStitchHeight
  double labelDigitW = 0, labelDigitH = 0;
  double uiDigitW = 0, uiDigitH = 0;
  double largeW = 0, largeH = 0, largeOX = 0, largeOY = 0;
  double smallW = 0, smallH = 0, smallOX = 0, smallOY = 0;
};

struct InspectLayout {
  bool messageBoxOpen = false;
  rt::Colour paletteColor18;
  int blockCols = 10, blockRows = 10;
  int digits = 1;  // of the largest row number
  double labelSize = 0;
  double availWidth = 0, availHeight = 0;
  double fit = 1, scale = 1, pitch = 40, halfPitch = 20;
  double highlightSize = 6, cellBleed = 3, cellSpriteScale = 1.075;
  double scaled4 = 4, scaled8 = 8, scaled13 = 13, scaled14 = 14, scaled15 = 15;
  double symbolOffsetX = 0, symbolOffsetY = 0, quarterOffsetX = 0, quarterOffsetY = 0;
  double labelBandWidth = 0, labelBandHeight = 0;
  double x = 0, y = 0;  // the window origin
  // Grid: edges, cell (0, 0), the block's columns and rows inside the chart.
  double gridLeft = 0, gridTop = 0, gridRight = 0, gridBottom = 0, cellsLeft = 0, cellsTop = 0;
  int colsShown = 0, rowsShown = 0;
  double gridLineWidth = 2, centreLineWidth = 7, backStitchWidth = 5;
  double backStitchOriginX = 0, backStitchOriginY = 0;
  std::optional<BackStitchHit> backStitchHit;

  // Top-left corner of block cell (c, r).
  double cell_x(int c) const { return cellsLeft + c * pitch; }
  double cell_y(int r) const { return cellsTop + r * pitch; }
};

// The scale, pitch, offsets, bands and origin from the metrics.
InspectLayout inspect_layout(const InspectMetrics& m);
// Adds the grid edges and the columns and rows inside the chart for the
// block at the tab's current origin.
void inspect_grid_edges(InspectLayout& l, const BuildTab& t);
// The metrics of this frame: view 1, the tab's block and fonts, the symbol
// sprites. The current font is left as it was.
InspectMetrics inspect_measure(const BuildTab& t);

}  // namespace tavrin
