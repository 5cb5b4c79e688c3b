// EstimateNoGridImage: the even grid, its overlay bands, the cell shading,
// the bucket vote and the refused blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "../../../tools/grid-corpus/backstitch.hpp"
#include "api/grid.h"
#include "core/args.hpp"
#include "core/parallel.hpp"

namespace tavrin::test {
namespace {

using gridcorpus::Image;
using gridcorpus::Rgb;

// Owns every buffer of one call. The block built by params() carries raw addresses into these
// vectors, so they must not be resized or destroyed between params() and the end of the call. The
// outputs start as 7 in each byte, which lets a test tell an untouched buffer from one that was
// written.
struct NoGridCall {
  Image source;
  int columns, rows;
  double centerWeight = 0;
  int lineWidth = 1;
  std::vector<uint8_t> gridOverlay, cellOverlay, dst, exclude;
  std::vector<unsigned char> block;
  bool withExclude = false;

  NoGridCall(Image src, int c, int r) : source(std::move(src)), columns(c), rows(r) {
    const std::size_t px = std::size_t(source.width) * source.height;
    gridOverlay.assign(px * 4, 7);
    cellOverlay.assign(px * 4, 7);
    exclude.assign(px * 4, 0);
    // At least one cell is allocated, so a case with 0 columns still has four bytes of 7 to check.
    dst.assign(std::size_t(std::max(1, c * r)) * 4, 7);
  }
  // Rebuilds the block on each call, so fields changed after construction take effect. The picture
  // bytes are copied inline at TAVRIN_NOGRID_PIXELS, while the overlays, output and mask go in as
  // addresses.
  unsigned char* params() {
    block.assign(TAVRIN_NOGRID_PIXELS + source.rgba.size(), 0);
    ext::Block b(block.data());
    const auto addr = [](const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); };
    b.set_i32(TAVRIN_NOGRID_IMAGE_WIDTH, source.width);
    b.set_i32(TAVRIN_NOGRID_IMAGE_HEIGHT, source.height);
    b.set_i32(TAVRIN_NOGRID_GRID_COLUMNS, columns);
    b.set_i32(TAVRIN_NOGRID_GRID_ROWS, rows);
    b.set_f64(TAVRIN_NOGRID_CENTER_WEIGHT, centerWeight);
    b.set_i32(TAVRIN_NOGRID_LINE_WIDTH, lineWidth);
    b.set_u64(TAVRIN_NOGRID_GRID_OVERLAY, addr(gridOverlay.data()));
    b.set_u64(TAVRIN_NOGRID_CELL_OVERLAY, addr(cellOverlay.data()));
    b.set_u64(TAVRIN_NOGRID_DST_PIXELS, addr(dst.data()));
    // Filling exclude has no effect unless withExclude is set, because the address is otherwise 0.
    b.set_u64(TAVRIN_NOGRID_EXCLUDE_MASK, withExclude ? addr(exclude.data()) : 0);
    std::memcpy(block.data() + TAVRIN_NOGRID_PIXELS, source.rgba.data(), source.rgba.size());
    return block.data();
  }
  double run() { return EstimateNoGridImage(params()); }
  Rgb cell(int c, int r) const {
    const uint8_t* p = dst.data() + (std::size_t(r) * columns + c) * 4;
    return {p[0], p[1], p[2]};
  }
  // Line pixels are told by their overlay alpha of 150, which the initial 7 cannot imitate.
  bool on_line(int x, int y) const { return gridOverlay[(std::size_t(y) * source.width + x) * 4 + 3] == 150; }
};

class NoGrid : public ::testing::Test {
 protected:
  void SetUp() override { ext::SetProcessorCountForTesting(4, true); }
  // gtest runs this even when an ASSERT ends the test body early, so the override from SetUp is
  // still replaced.
  void TearDown() override { ext::SetProcessorCountForTesting(0, false); }
};

TEST_F(NoGrid, EdgesAndLineBands) {
  // 10 pixels in 3 columns: edges 0, 3, 7, 10.
  struct Case {
    int lineWidth;
    std::vector<int> lineColumns;
  };
  // The expected columns fit a band starting lineWidth / 2 left of its edge, with the start
  // clamped to 0 and the width kept. For width 2, edge 0 gives 0 and 1, edge 3 gives 2 and 3, edge
  // 7 gives 6 and 7, and edge 10 gives 9, its second pixel being outside the image.
  const Case cases[] = {{1, {0, 3, 7}}, {2, {0, 1, 2, 3, 6, 7, 9}}, {4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}};
  for (const Case& k : cases) {
    NoGridCall call(Image(10, 6, {100, 100, 100}), 3, 1);
    call.lineWidth = k.lineWidth;
    ASSERT_EQ(call.run(), 1.0);
    std::vector<int> cols;
    for (int x = 0; x < 10; ++x)
      if (call.on_line(x, 3)) cols.push_back(x);
    EXPECT_EQ(cols, k.lineColumns) << k.lineWidth;
    const uint8_t* g = call.gridOverlay.data() + 3 * 4;
    EXPECT_EQ((std::array<uint8_t, 4>{g[0], g[1], g[2], g[3]}), (std::array<uint8_t, 4>{0, 255, 0, 150}));
  }
}

TEST_F(NoGrid, EveryPixelALineLeavesCellsBlack) {
  // With 8 x 5 cells on 8 x 5 pixels each cell is a single pixel, and that pixel lies on a line,
  // so none is left to vote.
  NoGridCall call(Image(8, 5, {100, 150, 200}), 8, 5);
  ASSERT_EQ(call.run(), 1.0);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 8; ++c) EXPECT_EQ(call.cell(c, r), (Rgb{0, 0, 0}));
  EXPECT_EQ(call.dst[3], 255);
  // Lines wider than a cell cover it: black, and its overlay stays clear.
  NoGridCall wide(Image(40, 40, {100, 150, 200}), 4, 4);
  // Cells are 10 pixels wide. The bands round edges 10 and 20 cover 4 to 15 and 14 to 25, which
  // hides all of cell 1 (10 to 19).
  wide.lineWidth = 12;
  ASSERT_EQ(wide.run(), 1.0);
  EXPECT_EQ(wide.cell(1, 1), (Rgb{0, 0, 0}));
  EXPECT_EQ(wide.cellOverlay[(15 * 40 + 15) * 4 + 3], 0);
}

TEST_F(NoGrid, BucketVote) {
  // 50/50 split between two buckets with weight 0: one of the colours, the
  // lower bucket, never a blend.
  Image half(21, 11, {10, 200, 10});
  for (int y = 0; y < 11; ++y)
    for (int x = 11; x < 21; ++x) half.set(x, y, {200, 10, 10});
  // The line takes column 0 and row 0, leaving columns 1 to 10 in one colour and 11 to 20 in the
  // other: 100 pixels each, an exact tie.
  NoGridCall split(half, 1, 1);
  split.lineWidth = 1;
  ASSERT_EQ(split.run(), 1.0);
  EXPECT_EQ(split.cell(0, 0), (Rgb{10, 200, 10}));

  // Colours differing only in the two low bits share a bucket: their mean.
  Image low(11, 11, {100, 100, 100});
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 11; ++x)
      if ((x + y) % 2 == 0) low.set(x, y, {103, 103, 103});
  // 100 and 103 both give 25 once the two low bits are dropped. The 10 x 10 pixels off the lines
  // hold 50 of each, so the mean is 101.5, and the bounds below accept either rounding.
  NoGridCall merged(low, 1, 1);
  ASSERT_EQ(merged.run(), 1.0);
  const Rgb m = merged.cell(0, 0);
  EXPECT_GT(m.r, 100);
  EXPECT_LT(m.r, 103);

  // An excluded cell keeps its shading and gets black.
  NoGridCall ex(Image(20, 10, {90, 90, 90}), 2, 1);
  ex.withExclude = true;
  ex.centerWeight = 3;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ex.exclude[(std::size_t(y) * 20 + x) * 4 + 3] = 255;
  ASSERT_EQ(ex.run(), 1.0);
  EXPECT_EQ(ex.cell(0, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(ex.cell(1, 0), (Rgb{90, 90, 90}));
  const uint8_t* shade = ex.cellOverlay.data() + (5 * 20 + 5) * 4;  // next to the centre of cell 0
  EXPECT_EQ(shade[3], 100);
  EXPECT_GT(shade[0], 200);
  EXPECT_GT(shade[1], 200);  // near the centre the full-strength shading is almost white
}

TEST_F(NoGrid, RefusedBlocks) {
  struct Case {
    const char* name;
    int columns, rows;
    double centerWeight;
    int lineWidth;
  };
  // Each row breaks one rule for the 10 x 6 image and keeps the other values valid, so a failure
  // names the missing check.
  const Case cases[] = {
      {"more columns than pixels", 11, 2, 0, 1}, {"more rows than pixels", 2, 7, 0, 1},
      {"no columns", 0, 2, 0, 1},                {"negative weight", 2, 2, -0.5, 1},
      {"NaN weight", 2, 2, std::nan(""), 1},     {"infinite weight", 2, 2, std::numeric_limits<double>::infinity(), 1},
      {"line width 0", 2, 2, 0, 0},
  };
  for (const Case& k : cases) {
    NoGridCall call(Image(10, 6, {1, 2, 3}), k.columns, k.rows);
    call.centerWeight = k.centerWeight;
    call.lineWidth = k.lineWidth;
    EXPECT_EQ(call.run(), -1.0) << k.name;
    // A refusal must come before the first write, so every byte still has to be 7.
    EXPECT_EQ(std::count(call.gridOverlay.begin(), call.gridOverlay.end(), 7), std::ptrdiff_t(call.gridOverlay.size()))
        << k.name;
    EXPECT_EQ(std::count(call.dst.begin(), call.dst.end(), 7), std::ptrdiff_t(call.dst.size())) << k.name;
  }
  EXPECT_EQ(EstimateNoGridImage(nullptr), -1.0);
  // 2^31 pixels are refused before any buffer is touched.
  std::vector<unsigned char> block(TAVRIN_NOGRID_SIZE, 0);
  std::vector<uint8_t> out(16, 7);
  ext::Block b(block.data());
  // 65536 x 32768 is 2147483648, one more than a signed 32-bit integer holds. The remaining fields
  // are valid, which leaves the size as the reason to refuse.
  b.set_i32(TAVRIN_NOGRID_IMAGE_WIDTH, 65536);
  b.set_i32(TAVRIN_NOGRID_IMAGE_HEIGHT, 32768);
  b.set_i32(TAVRIN_NOGRID_GRID_COLUMNS, 1);
  b.set_i32(TAVRIN_NOGRID_GRID_ROWS, 1);
  b.set_i32(TAVRIN_NOGRID_LINE_WIDTH, 1);
  // All three outputs share the same 16 bytes, so a single count afterwards covers them.
  for (std::size_t off : {TAVRIN_NOGRID_GRID_OVERLAY, TAVRIN_NOGRID_CELL_OVERLAY, TAVRIN_NOGRID_DST_PIXELS})
    b.set_u64(off, uint64_t(reinterpret_cast<uintptr_t>(out.data())));
  EXPECT_EQ(EstimateNoGridImage(block.data()), -1.0);
  EXPECT_EQ(std::count(out.begin(), out.end(), 7), 16);
}

TEST_F(NoGrid, GridlessChartCellsAgree) {
  // 177 and 135 are not multiples of 17 and 13, so cells cannot all have the same whole-pixel
  // size.
  const gridcorpus::GridlessChart g = gridcorpus::render_gridless(17, 13, 170 + 7, 130 + 5, 8, 4);
  NoGridCall call(g.picture, g.columns, g.rows);
  call.centerWeight = 0.39;
  ASSERT_EQ(call.run(), 1.0);
  // Counting exact matches instead of asserting per cell makes a failure show how many cells were
  // read correctly.
  int agree = 0;
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c) agree += call.cell(c, r) == g.palette[std::size_t(g.cells[std::size_t(r) * g.columns + c])];
  EXPECT_EQ(agree, g.columns * g.rows);
}

}  // namespace
}  // namespace tavrin::test
