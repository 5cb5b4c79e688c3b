// The inspect window's layout: scale in eighths, pitch, sizes, bands, origin
// and grid edges.
#include <gtest/gtest.h>

#include <cmath>

#include "build/build_state.hpp"
#include "build/tab/inspect/layout.hpp"

namespace {

// The worked example: a 1400 x 900 work area at (0, 124), a 10 x 10 block, a
// chart 150 rows high, digits of 10 x 20 (labels) and 8 x 16 (text).
tavrin::InspectMetrics example() {
  tavrin::InspectMetrics m;
  m.viewX = 0;
  m.viewY = 124;
  m.viewW = 1400;
  m.viewH = 900;
  m.chartHeight = 150;
  m.labelDigitW = 10;
  m.labelDigitH = 20;
  m.uiDigitW = 8;
  m.uiDigitH = 16;
  m.largeW = m.largeH = 20;
  m.smallW = m.smallH = 10;
  return m;
}

TEST(InspectLayout, WorkedExample) {
  const tavrin::InspectLayout l = tavrin::inspect_layout(example());
  EXPECT_EQ(l.labelSize, 30);
  EXPECT_DOUBLE_EQ(l.scale, 1.75);
  EXPECT_EQ(l.pitch, 70);
  EXPECT_EQ(l.highlightSize, 9);
  EXPECT_EQ(l.cellBleed, 5);
  EXPECT_DOUBLE_EQ(l.cellSpriteScale, 1.875);
  EXPECT_EQ(l.scaled14, 24);
  EXPECT_EQ(l.scaled15, 26);
  EXPECT_EQ(l.scaled8, 14);
  EXPECT_EQ(l.labelBandWidth, 56);
  EXPECT_EQ(l.x, 258);
  EXPECT_EQ(l.y, 238);
  EXPECT_EQ(l.cellsLeft, 284);
  EXPECT_EQ(l.cellsTop, 264);
  EXPECT_EQ(l.gridLeft, 282);
  EXPECT_EQ(l.gridTop, 262);
  // A 20-pixel symbol centred in the 70-pixel cell at scale 1.75.
  EXPECT_DOUBLE_EQ(l.symbolOffsetX, 26 + (70 - 35) / 2.0);
  EXPECT_DOUBLE_EQ(l.quarterOffsetX, 26 + (35 - 17.5) / 2.0);
}

TEST(InspectLayout, ScaleStepsAndDerivedSizes) {
  // Three label digits of 8 pixels (a chart of 200 rows): fits are over
  // 400 + 24 + 8 = 432 pixels.
  struct Row {
    double availW;
    double scale, pitch, highlight, bleed, grid, centre, back;
  };
  for (const Row& r : {Row{432 * 1.124, 1, 40, 6, 3, 2, 7, 5}, Row{432 * 1.125, 1.125, 45, 7, 3, 2, 8, 5.625},
                       Row{300, 1, 40, 6, 3, 2, 7, 5}, Row{432 * 2.5, 2.5, 100, 9, 7, 5, 18, 12.5},
                       Row{432 * 3.75, 3.75, 150, 9, 11, 8, 26, 18.75},
                       Row{432 * 5, 5, 200, 9, 11, 10, 35, 25}}) {
    tavrin::InspectMetrics m = example();
    m.chartHeight = 200;
    m.labelDigitW = 8;
    m.labelDigitH = 10;
    m.viewW = r.availW + 291;
    m.viewH = 100000;
    const tavrin::InspectLayout l = tavrin::inspect_layout(m);
    EXPECT_DOUBLE_EQ(l.scale, r.scale) << r.availW;
    EXPECT_EQ(l.pitch, r.pitch) << r.availW;
    EXPECT_EQ(l.highlightSize, r.highlight) << r.availW;
    EXPECT_EQ(l.cellBleed, r.bleed) << r.availW;
    EXPECT_EQ(l.gridLineWidth, r.grid) << r.availW;
    EXPECT_EQ(l.centreLineWidth, r.centre) << r.availW;
    EXPECT_DOUBLE_EQ(l.backStitchWidth, r.back) << r.availW;
  }
}

TEST(InspectLayout, OneDigitRowsSizeTheBandsByTheDigitHeight) {
  tavrin::InspectMetrics m = example();
  m.chartHeight = 10;  // largest row 9
  const tavrin::InspectLayout l = tavrin::inspect_layout(m);
  EXPECT_EQ(l.digits, 1);
  EXPECT_EQ(l.labelSize, 20);
  EXPECT_EQ(l.labelBandHeight, std::floor(16 * l.scale) + l.scaled8);
}

TEST(InspectLayout, ColumnsAndRowsInsideTheChart) {
  tavrin::BuildTab t;
  t.buildMainStitchWidth = 47;
  t.buildMainStitchHeight = 30;
  t.buildPadLeft = 2;
  t.buildPadTop = 1;
  struct Row {
    double ox, oy;
    int cols, rows;
  };
  for (const Row& r : {Row{0, 0, 10, 10}, Row{40, 20, 7, 10}, Row{40, 25, 7, 5}, Row{50, 40, 10, 10}}) {
    tavrin::InspectLayout l = tavrin::inspect_layout(example());
    t.buildRecTopLeftXArray = r.ox;
    t.buildRecTopLeftYArray = r.oy;
    tavrin::inspect_grid_edges(l, t);
    EXPECT_EQ(l.colsShown, r.cols) << r.ox << "," << r.oy;
    EXPECT_EQ(l.rowsShown, r.rows) << r.ox << "," << r.oy;
    // The unpadded chart's first cell lands where the block's origin puts it.
    EXPECT_DOUBLE_EQ(l.backStitchOriginX, l.gridLeft + 1 - (r.ox - 2) * l.pitch);
    EXPECT_DOUBLE_EQ(l.backStitchOriginY, l.gridTop + 1 - (r.oy - 1) * l.pitch);
  }
}

}  // namespace
