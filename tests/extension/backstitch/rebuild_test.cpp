// Masked cell colour rebuild through the library's C interface.
#include <gtest/gtest.h>

#include "extension/backstitch/drawing.hpp"

namespace tavrin::test {
namespace {

// Rebuilds a small grid of cell colours from a larger picture and a mask with one byte per source
// pixel. A pixel takes part if its mask byte is non-zero and its alpha is 255, and each cell then
// becomes either one opaque colour or fully transparent. The output starts filled with 7s, which
// separates a cell written as transparent from one never written. Tests select pixels first and
// then run the call, whose result is the number of coloured cells, or -1 with the output left
// alone.
struct Rebuild {
  Picture source;
  std::vector<uint8_t> mask;
  Picture output;
  Rebuild(int sw, int sh, int columns, int rows)
      : source(sw, sh), mask(std::size_t(sw) * sh, 0), output(columns, rows, {7, 7, 7, 7}) {}
  // Sets the colour and the mask byte together. Writing to the source directly instead gives a
  // pixel that is present but not selected.
  void select(int x, int y, Rgba c, uint8_t m = 1) {
    source.set(x, y, c);
    mask[std::size_t(y) * source.width + x] = m;
  }
  double run() {
    uint8_t block[TAVRIN_BS_REBUILD_SIZE];
    ext::Block b(block);
    b.set_i32(TAVRIN_BS_REBUILD_SOURCE_WIDTH, source.width);
    b.set_i32(TAVRIN_BS_REBUILD_SOURCE_HEIGHT, source.height);
    b.set_i32(TAVRIN_BS_REBUILD_COLUMNS, output.width);
    b.set_i32(TAVRIN_BS_REBUILD_ROWS, output.height);
    b.set_u64(TAVRIN_BS_REBUILD_SOURCE, reinterpret_cast<uintptr_t>(source.data()));
    b.set_u64(TAVRIN_BS_REBUILD_MASK, reinterpret_cast<uintptr_t>(mask.data()));
    b.set_u64(TAVRIN_BS_REBUILD_OUTPUT, reinterpret_cast<uintptr_t>(output.data()));
    return RebuildBackStitchSurface(block);
  }
};

// One 10 x 10 cell with `first` pixels of colour a and `second` of colour b.
Rgba one_cell(int first, Rgba a, int second, Rgba b, double* result = nullptr) {
  Rebuild r(10, 10, 1, 1);
  // Fills the cell row by row, so the two counts together must not exceed 100. With 40 and 35, the
  // last pixel is i = 74, at column 4 of row 7.
  for (int i = 0; i < first + second; ++i) r.select(i % 10, i / 10, i < first ? a : b);
  const double n = r.run();
  if (result) *result = n;
  return r.output.at(0, 0);
}

// A cell needs at least 30 of its 100 pixels selected to get a colour. The counts 29 and 30 sit on
// either side of that limit.
TEST(RebuildBackStitchSurface, CellColours) {
  struct Case {
    const char* name;
    int first;
    Rgba a;
    int second;
    Rgba b;
    // Means are cut down, not rounded. For 40 pixels of blue 10 and 35 of blue 9 the sum is 715,
    // and 715 / 75 = 9.53 gives 9.
    Rgba expected;
  } cases[] = {
      {"29 of 100 selected: transparent", 29, {200, 10, 10, 255}, 0, {}, {0, 0, 0, 0}},
      {"30 of 100 selected: coloured", 30, {200, 10, 10, 255}, 0, {}, {200, 10, 10, 255}},
      {"one bin: the mean", 40, {200, 10, 10, 255}, 35, {201, 11, 9, 255}, {200, 10, 9, 255}},
      {"two bins: the larger", 40, {200, 10, 10, 255}, 35, {10, 200, 10, 255}, {200, 10, 10, 255}},
      {"equal bins: the lower key", 30, {255, 0, 0, 255}, 30, {0, 0, 255, 255}, {0, 0, 255, 255}},
      {"alpha 254 is not selected", 40, {200, 10, 10, 254}, 0, {}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at a value that is neither a cell count nor the failure code, so a result that was
    // never stored would show.
    double n = -2;
    EXPECT_EQ(one_cell(c.first, c.a, c.second, c.b, &n), c.expected);
    EXPECT_EQ(n, c.expected.a == 255 ? 1 : 0);
  }
}

// Each cell covers a single pixel here, so one selected pixel is the whole cell and passes the
// share limit. Unselected cells must turn transparent and not keep their 7s.
TEST(RebuildBackStitchSurface, OneToOneGridCopiesSelectedPixels) {
  Rebuild r(3, 2, 3, 2);
  r.select(0, 0, {1, 2, 3, 255});
  r.select(1, 0, {4, 5, 6, 255}, 200);  // any non-zero mask byte selects
  r.select(2, 0, {7, 8, 9, 254});
  r.source.set(0, 1, {9, 9, 9, 255});  // not masked
  EXPECT_EQ(r.run(), 2);
  EXPECT_EQ(r.output.at(0, 0), (Rgba{1, 2, 3, 255}));
  EXPECT_EQ(r.output.at(1, 0), (Rgba{4, 5, 6, 255}));
  EXPECT_EQ(r.output.at(2, 0), (Rgba{}));
  EXPECT_EQ(r.output.at(0, 1), (Rgba{}));
}

TEST(RebuildBackStitchSurface, MoreCellsThanSourcePixelsRepeatThem) {
  Rebuild r(2, 1, 5, 3);
  r.select(0, 0, {10, 20, 30, 255});
  // Cell x starts at source column x * 2 / 5 in whole numbers, which gives 0, 0, 0, 1, 1. Three
  // cells in each of three rows make 9, and the unselected column 1 leaves the rest transparent.
  EXPECT_EQ(r.run(), 9);  // cells 0..2 of every row cover source column 0
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(r.output.at(x, y), (x < 3 ? Rgba{10, 20, 30, 255} : Rgba{})) << x << "," << y;
    }
  }
}

TEST(RebuildBackStitchSurface, InvalidFieldsLeaveTheOutputAlone) {
  EXPECT_EQ(RebuildBackStitchSurface(nullptr), -1);
  struct Case {
    const char* name;
    std::size_t offset;
    // Chooses the width of the write: a 64-bit address, set to null, or a 32-bit number taken from
    // the value.
    bool address;
    int64_t value;
  } cases[] = {
      {"source width 0", TAVRIN_BS_REBUILD_SOURCE_WIDTH, false, 0},
      {"source height -1", TAVRIN_BS_REBUILD_SOURCE_HEIGHT, false, -1},
      {"columns 0", TAVRIN_BS_REBUILD_COLUMNS, false, 0},
      {"rows -3", TAVRIN_BS_REBUILD_ROWS, false, -3},
      {"no source", TAVRIN_BS_REBUILD_SOURCE, true, 0},
      {"no mask", TAVRIN_BS_REBUILD_MASK, true, 0},
      {"no output", TAVRIN_BS_REBUILD_OUTPUT, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild r(4, 4, 2, 2);
    r.select(0, 0, {1, 1, 1, 255});
    // Built by hand because the helper's run fills in every field itself and would undo the
    // invalid one.
    uint8_t block[TAVRIN_BS_REBUILD_SIZE];
    ext::Block b(block);
    b.set_i32(TAVRIN_BS_REBUILD_SOURCE_WIDTH, 4);
    b.set_i32(TAVRIN_BS_REBUILD_SOURCE_HEIGHT, 4);
    b.set_i32(TAVRIN_BS_REBUILD_COLUMNS, 2);
    b.set_i32(TAVRIN_BS_REBUILD_ROWS, 2);
    b.set_u64(TAVRIN_BS_REBUILD_SOURCE, reinterpret_cast<uintptr_t>(r.source.data()));
    b.set_u64(TAVRIN_BS_REBUILD_MASK, reinterpret_cast<uintptr_t>(r.mask.data()));
    b.set_u64(TAVRIN_BS_REBUILD_OUTPUT, reinterpret_cast<uintptr_t>(r.output.data()));
    if (c.address) {
      b.set_u64(c.offset, 0);
    } else {
      b.set_i32(c.offset, int32_t(c.value));
    }
    EXPECT_EQ(RebuildBackStitchSurface(block), -1);
    EXPECT_EQ(r.output.bytes, Picture(2, 2, {7, 7, 7, 7}).bytes);
  }
}

}  // namespace
}  // namespace tavrin::test
