// The magic wand's region record and its fill and outline pictures, through
// the C interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "extension/fill/art.hpp"
#include "extension/fill/exports.hpp"

namespace tavrin::test {
namespace {

// Output buffers are filled with this byte before a call. Record cells hold 0 or 1, so a byte that
// still reads 0xAB afterwards is taken as one the call never wrote.
constexpr unsigned char kUnwritten = 0xAB;

// The decoded form of the wand's output: four 32-bit integers in bytes 0 to 15, then one byte per
// cell of the bounding box, row by row. The offset is the box's top left corner minus the seed, so
// it is zero or negative: a seed at column 4 in a box that starts at column 0 gives -4.
struct RegionRecord {
  int32_t boxWidth, boxHeight, offsetX, offsetY;
  std::vector<std::string> cells;  // '1' in the region, '0' outside
  bool operator==(const RegionRecord&) const = default;
};

// Lets gtest print a readable record when a comparison fails, for example "2x2 offset -1,-1 [11]
// [11]".
std::ostream& operator<<(std::ostream& os, const RegionRecord& r) {
  os << r.boxWidth << "x" << r.boxHeight << " offset " << r.offsetX << "," << r.offsetY;
  for (const auto& row : r.cells) os << " [" << row << "]";
  return os;
}

// Takes the box size from the record itself and does not check it against the buffer. Call it only
// after the fill has returned the expected count, as both callers ensure with ASSERT_EQ.
RegionRecord read_region(const std::vector<unsigned char>& out) {
  const ext::Block b(out.data());
  RegionRecord r{b.i32(0), b.i32(4), b.i32(8), b.i32(12), {}};
  for (int y = 0; y < r.boxHeight; ++y) {
    std::string row;
    // Rows are packed to the box width, not the picture width. Adding '0' turns 0 and 1 into
    // digits, and a cell with another value becomes a character that matches no expected row.
    for (int x = 0; x < r.boxWidth; ++x) row += char('0' + out[16 + std::size_t(y) * r.boxWidth + x]);
    r.cells.push_back(row);
  }
  return r;
}

// One row of the table. The result is the number of pixels in the region, which equals the number
// of '1' cells in the record.
struct WandCase {
  const char* name;
  std::vector<std::string> picture;
  int seedX, seedY;
  double result;
  RegionRecord region;
};

// Carries only the parameter type; the test body and the table below are joined through this class
// name.
class MagicWandCases : public ::testing::TestWithParam<WandCase> {};

TEST_P(MagicWandCases, RecordsTheRegion) {
  const WandCase& c = GetParam();
  Picture pic = picture_from(c.picture);
  const Picture before = pic;
  // The box can grow to the whole picture, so the buffer has room for the header and one cell per
  // pixel.
  std::vector<unsigned char> out(16 + std::size_t(pic.count()), kUnwritten);
  auto block = int_block({pic.width, pic.height, c.seedX, c.seedY});
  // A fatal assertion, because decoding an output whose call failed would read a meaningless box
  // size.
  ASSERT_EQ(MagicWandFloodFillToGrid(block.data(), pic.data(), out.data()), c.result);
  const RegionRecord got = read_region(out);
  EXPECT_EQ(got, c.region);
  // The record ends where its box ends. For LonePixel that is 16 + 1 = 17 of 25 bytes, and the
  // other 8 must still hold the junk value.
  const std::size_t used = 16 + std::size_t(got.boxWidth) * got.boxHeight;
  for (std::size_t i = used; i < out.size(); ++i) ASSERT_EQ(out[i], kUnwritten) << "byte " << i << " past the record";
  EXPECT_EQ(pic.bytes, before.bytes);
}

// Regions join through sides only, so blocks meeting at a corner stay apart. In
// LShapeBoxHoldsZeros the box spans columns 1 to 3 and rows 0 to 2; with the seed at 3,2 the
// offset is 1 - 3 = -2 and 0 - 2 = -2, and the count is 1 + 1 + 3 = 5, not the 9 cells of the box.
INSTANTIATE_TEST_SUITE_P(
    Table, MagicWandCases,
    ::testing::Values(
        WandCase{"LonePixel", {"...", ".#.", "..."}, 1, 1, 1, {1, 1, 0, 0, {"1"}}},
        WandCase{"RightEndOfALine", {"rrrrr", "....."}, 4, 0, 5, {5, 1, -4, 0, {"11111"}}},
        WandCase{"CornerTouchingAreasAreSeparate", {"##..", "##..", "..##", "..##"}, 3, 3, 4,
                 {2, 2, -1, -1, {"11", "11"}}},
        WandCase{"AlmostOpaqueTwinIsLeftOut", {"..w", "..."}, 0, 0, 5, {3, 2, 0, 0, {"110", "111"}}},
        WandCase{"HoleInTheMiddle", {"bbb.", "b.b.", "bbb."}, 2, 1, 8, {3, 3, -2, -1, {"111", "101", "111"}}},
        WandCase{"LShapeBoxHoldsZeros", {".#..", ".#..", ".###"}, 3, 2, 5, {3, 3, -2, -2, {"100", "100", "111"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Blotchy pictures wider than 64 and 128 pixels, so that the region's runs
// cross the words of the fill's bit rows, against a plain breadth-first walk.
TEST(MagicWandFloodFillToGrid, MatchesAPlainWalkOnWidePictures) {
  // A fixed seed makes the pictures repeatable, so a failure can be run again.
  std::mt19937 rng(5);
  // None of the widths is a multiple of 64 (67 is 64 + 3, 150 is 128 + 22, 203 is 192 + 11), so
  // each row ends partway through a 64-bit word.
  for (const int w : {67, 150, 203}) {
    SCOPED_TRACE(w);
    const int h = 23;
    const Rgba ink{200, 40, 40, 255}, ground{240, 240, 240, 255};
    Picture pic(w, h, ground);
    std::bernoulli_distribution inked(0.62);
    for (int i = 0; i < w * h; ++i)
      if (inked(rng)) pic.set(i % w, i / w, ink);
    const int sx = w / 2, sy = h / 2;
    // Must come after the random loop, which could have left ground here. The walk takes the seed
    // as reached without testing it and then compares neighbours with ink, so the seed has to be
    // ink too.
    pic.set(sx, sy, ink);
    std::vector<char> reached(std::size_t(w) * h, 0);
    std::vector<int> queue = {sy * w + sx};
    reached[queue[0]] = 1;
    int minX = sx, maxX = sx, minY = sy, maxY = sy;
    // Nothing is removed from the queue; head only moves forward. At the end the queue holds each
    // reached pixel once, so its size is the expected count. Indexing stays valid when push_back
    // moves the storage.
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const int x = queue[head] % w, y = queue[head] / w;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
      const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : next) {
        // Has to come before the index is formed: x = -1 would otherwise give the last pixel of
        // the row above.
        if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
        const int j = n[1] * w + n[0];
        // Compares all four bytes, alpha included, so only exact ink joins the region.
        if (reached[j] || std::memcmp(&pic.bytes[std::size_t(j) * 4], &ink, 4) != 0) continue;
        // Marked when queued rather than when visited; otherwise a pixel with two reached
        // neighbours could be queued twice and inflate the count.
        reached[j] = 1;
        queue.push_back(j);
      }
    }
    // The bounds are inclusive, hence the + 1. At width 67 the seed is 33,11, so a region reaching
    // column 0 has x offset -33.
    RegionRecord want{maxX - minX + 1, maxY - minY + 1, minX - sx, minY - sy, {}};
    for (int y = minY; y <= maxY; ++y) {
      std::string row;
      for (int x = minX; x <= maxX; ++x) row += reached[std::size_t(y) * w + x] ? '1' : '0';
      want.cells.push_back(row);
    }
    std::vector<unsigned char> out(16 + std::size_t(w) * h, kUnwritten);
    auto block = int_block({w, h, sx, sy});
    ASSERT_EQ(MagicWandFloodFillToGrid(block.data(), pic.data(), out.data()), double(queue.size()));
    EXPECT_EQ(read_region(out), want);
  }
}

// Two refusal codes are kept apart: -3 for a null pointer, a bad size or a seed outside the
// picture, and -1 for a valid seed position whose pixel is not fully opaque. Either way the output
// stays as it was.
TEST(MagicWandFloodFillToGrid, RefusesBadInputWritingNothing) {
  struct Bad {
    const char* name;
    bool nullBlock, nullPixels, nullOut;
    int width, height, seedX, seedY;
    double result;
  };
  // 65536 x 32768 is 2^31, one more than a signed 32-bit integer can hold. The buffers behind
  // these cases are only 3 x 2, so a bad size must be refused before pixels are read by it.
  const Bad cases[] = {{"null block", true, false, false, 3, 2, 0, 0, -3},
                       {"null pixels", false, true, false, 3, 2, 0, 0, -3},
                       {"null output", false, false, true, 3, 2, 0, 0, -3},
                       {"width 0", false, false, false, 0, 2, 0, 0, -3},
                       {"height -1", false, false, false, 3, -1, 0, 0, -3},
                       {"seed at width", false, false, false, 3, 2, 3, 0, -3},
                       {"seed at height", false, false, false, 3, 2, 0, 2, -3},
                       {"seed at -1", false, false, false, 3, 2, -1, 0, -3},
                       {"2^31 pixels", false, false, false, 65536, 32768, 0, 0, -3},
                       {"transparent seed", false, false, false, 3, 2, 1, 0, -1},
                       {"alpha 254 seed", false, false, false, 3, 2, 2, 0, -1},
                       {"alpha 128 seed", false, false, false, 3, 2, 0, 1, -1}};
  for (const Bad& c : cases) {
    // The three seeds refused for their alpha are the blank at 1,0, the 'w' at 2,0 and the 'o' at
    // 0,1.
    Picture pic = picture_from({". w", "o.."});
    std::vector<unsigned char> out(16 + 6, kUnwritten);
    auto block = int_block({c.width, c.height, c.seedX, c.seedY});
    EXPECT_EQ(MagicWandFloodFillToGrid(c.nullBlock ? nullptr : block.data(), c.nullPixels ? nullptr : pic.data(),
                                       c.nullOut ? nullptr : out.data()),
              c.result)
        << c.name;
    EXPECT_EQ(out, std::vector<unsigned char>(16 + 6, kUnwritten)) << c.name;
  }
}

// The two display pictures of a cell grid, as art: 'F' the fill colour,
// '#' white, '.' transparent, '?' anything else.
struct Drawn {
  // The number of selected cells in the whole grid, including cells that fall outside the output.
  double result;
  std::vector<std::string> fill, outline;
};

// Colours must match exactly, alpha included. Junk left over from before the call therefore shows
// up as '?' and fails the comparison.
std::vector<std::string> surface_art(const Picture& p) {
  std::vector<std::string> rows;
  for (int y = 0; y < p.height; ++y) {
    std::string row;
    for (int x = 0; x < p.width; ++x) {
      const Rgba c = p.at(x, y);
      row += c == Rgba{10, 20, 30, 255} ? 'F' : c == Rgba{255, 255, 255, 255} ? '#' : c == kClear ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// Builds the 28-byte parameter block: grid size at 0 and 4, the scale as a double in bytes 8 to
// 15, output size at 16 and 20, and the colour from 24.
std::vector<unsigned char> surfaces_block(int gridWidth, int gridHeight, double scale, int outWidth, int outHeight) {
  std::vector<unsigned char> block(28, 0);
  ext::Block b(block.data());
  b.set_i32(0, gridWidth);
  b.set_i32(4, gridHeight);
  b.set_f64(8, scale);
  b.set_i32(16, outWidth);
  b.set_i32(20, outHeight);
  // These three bytes are the colour that surface_art shows as 'F'; change both together.
  b.set_u8(24, 10);
  b.set_u8(25, 20);
  b.set_u8(26, 30);
  b.set_u8(27, 0);  // not read: the fill is opaque
  return block;
}

// Outputs start filled with junk, which the call must clear.
Drawn draw(const std::vector<std::string>& grid, double scale, int outWidth, int outHeight) {
  std::vector<unsigned char> cells;
  // Digits become raw cell values, so a '2' in a grid reaches the call as byte 2. Rows must be
  // equally long and the grid not empty, since its width is taken from the first row.
  for (const auto& row : grid)
    for (char c : row) cells.push_back(static_cast<unsigned char>(c - '0'));
  Picture fill(outWidth, outHeight, {1, 1, 1, 1}), outline(outWidth, outHeight, {1, 1, 1, 1});
  auto block = surfaces_block(static_cast<int>(grid[0].size()), static_cast<int>(grid.size()), scale, outWidth,
                              outHeight);
  const double result = MagicWandDrawSurfaces(block.data(), cells.data(), fill.data(), outline.data());
  return {result, surface_art(fill), surface_art(outline)};
}

// At scale 8 the middle cell covers pixels 8 to 15 on both axes. All four sides are open, so its
// band is two pixels thick all round: 8 and 9, then 14 and 15.
TEST(MagicWandDrawSurfaces, IsolatedCellIsABlockInAFrame) {
  const Drawn d = draw({"000", "010", "000"}, 8, 24, 24);
  EXPECT_EQ(d.result, 1);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      const bool inside = x >= 8 && x < 16 && y >= 8 && y < 16;
      const bool frame = inside && (x < 10 || x >= 14 || y < 10 || y >= 14);
      EXPECT_EQ(d.fill[y][x], inside ? 'F' : '.') << x << "," << y;
      EXPECT_EQ(d.outline[y][x], frame ? '#' : '.') << x << "," << y;
    }
  }
}

// The side between two selected cells gets no band, so the pair is outlined as one 16 x 8 shape:
// rows 0, 1, 6 and 7 are solid, and rows 2 to 5 have two pixels at each end.
TEST(MagicWandDrawSurfaces, NeighboursShareNoBand) {
  const Drawn d = draw({"11"}, 8, 16, 8);
  EXPECT_EQ(d.result, 2);
  EXPECT_EQ(d.fill, std::vector<std::string>(8, std::string(16, 'F')));
  const std::string edge(16, '#'), middle = "##" + std::string(12, '.') + "##";
  EXPECT_EQ(d.outline, (std::vector<std::string>{edge, edge, middle, middle, middle, middle, edge, edge}));
}

// One drawing with its expected count and both pictures, written in the letters of surface_art.
struct SmallDrawCase {
  const char* name;
  std::vector<std::string> grid;
  double scale;
  int outWidth, outHeight;
  Drawn expected;
};

class MagicWandDrawCases : public ::testing::TestWithParam<SmallDrawCase> {};

TEST_P(MagicWandDrawCases, DrawsFillAndOutline) {
  const SmallDrawCase& c = GetParam();
  const Drawn d = draw(c.grid, c.scale, c.outWidth, c.outHeight);
  EXPECT_EQ(d.result, c.expected.result);
  EXPECT_EQ(d.fill, c.expected.fill);
  EXPECT_EQ(d.outline, c.expected.outline);
}

// Cell edges are scaled and rounded down: at 1.5 they fall at 0, 1, 3, 4 and 6. Bands from
// opposite open sides can meet, so a lone cell 3 pixels wide is all outline, while one 5 pixels
// wide keeps a single clear column. An empty grid gives 0, not an error, and still clears both
// pictures.
INSTANTIATE_TEST_SUITE_P(
    Table, MagicWandDrawCases,
    ::testing::Values(
        // Cells 0..3 cover columns 0, 1-2, 3, 4-5; cell 2 is one pixel wide.
        SmallDrawCase{"FractionalScale", {"1011"}, 1.5, 6, 1, {3, {"F..FFF"}, {"#..###"}}},
        SmallDrawCase{"FractionalScaleRows", {"0010", "0010", "0000", "0010"}, 1.5, 6, 6,
                      {3, {"...F..", "...F..", "...F..", "......", "...F..", "...F.."},
                       {"...#..", "...#..", "...#..", "......", "...#..", "...#.."}}},
        SmallDrawCase{"OnlyByteOneIsSelected", {"21", "00"}, 3, 6, 6,
                      {1,
                       {"...FFF", "...FFF", "...FFF", "......", "......", "......"},
                       {"...###", "...###", "...###", "......", "......", "......"}}},
        SmallDrawCase{"EmptyGridClearsBoth", {"000", "000"}, 2, 6, 4,
                      {0, std::vector<std::string>(4, "......"), std::vector<std::string>(4, "......")}},
        SmallDrawCase{"CellsBeyondTheOutputAreCountedOnly", {"0111"}, 4, 6, 3,
                      {3, {"....FF", "....FF", "....FF"}, {"....##", "....##", "....##"}}},
        SmallDrawCase{"BigCellsBandsOnlyOnOpenSides", {"11", "10"}, 5, 10, 10,
                      {3,
                       {"FFFFFFFFFF", "FFFFFFFFFF", "FFFFFFFFFF", "FFFFFFFFFF", "FFFFFFFFFF", "FFFFF.....", "FFFFF.....",
                        "FFFFF.....", "FFFFF.....", "FFFFF....."},
                       {"##########", "##########", "##......##", "##...#####", "##...#####", "##.##.....",
                        "##.##.....", "##.##.....", "#####.....", "#####....."}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both surfaces share one picture of double height, fill in the top 110 rows and outline below, so
// a single comparison covers them. The grid scales to 145.75 x 112.75 pixels, which leaves spare
// columns at the right and cuts off the bottom.
TEST(MagicWandDrawSurfaces, ManyWorkersDrawTheSameAsOne) {
  std::vector<unsigned char> cells(53 * 41);
  // A repeatable pattern that needs no random source. With a 64-bit size_t it selects cells 0 to
  // 2, clears 3 to 7 and selects 8 again.
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = (i * 2654435761u >> 7) % 3 == 0 ? 1 : 0;
  auto block = surfaces_block(53, 41, 2.75, 150, 110);
  expect_same_with_1_and_16_workers(Picture(150, 220, {7, 7, 7, 7}), [&](Picture& both) {
    return MagicWandDrawSurfaces(block.data(), cells.data(), both.data(), both.data() + 150 * 110 * 4);
  });
}

// Every refusal here returns -1, and neither picture may be cleared first, although a valid call
// does clear them.
TEST(MagicWandDrawSurfaces, RefusesBadInputWritingNothing) {
  struct Bad {
    const char* name;
    int nullArg;  // 0 none, 1 block, 2 grid, 3 fill, 4 outline
    int gridWidth, gridHeight;
    double scale;
    int outWidth, outHeight;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // NaN needs its own case because it compares false with every number, so a plain test for scale
  // <= 0 lets it through. Infinity passes such a test as well.
  const Bad cases[] = {{"null block", 1, 2, 2, 1, 2, 2},  {"null grid", 2, 2, 2, 1, 2, 2},
                       {"null fill", 3, 2, 2, 1, 2, 2},   {"null outline", 4, 2, 2, 1, 2, 2},
                       {"grid width 0", 0, 0, 2, 1, 2, 2}, {"grid height -1", 0, 2, -1, 1, 2, 2},
                       {"out width 0", 0, 2, 2, 1, 0, 2}, {"out height 0", 0, 2, 2, 1, 2, 0},
                       {"scale 0", 0, 2, 2, 0, 2, 2},     {"scale -1", 0, 2, 2, -1, 2, 2},
                       {"scale NaN", 0, 2, 2, nan, 2, 2}, {"scale infinite", 0, 2, 2, inf, 2, 2},
                       {"output of 2^31 pixels", 0, 2, 2, 1, 65536, 32768}};
  for (const Bad& c : cases) {
    unsigned char grid[4] = {1, 1, 1, 1};
    Picture fill(2, 2, {1, 1, 1, 1}), outline(2, 2, {1, 1, 1, 1});
    auto block = surfaces_block(c.gridWidth, c.gridHeight, c.scale, c.outWidth, c.outHeight);
    EXPECT_EQ(MagicWandDrawSurfaces(c.nullArg == 1 ? nullptr : block.data(), c.nullArg == 2 ? nullptr : grid,
                                    c.nullArg == 3 ? nullptr : fill.data(), c.nullArg == 4 ? nullptr : outline.data()),
              -1)
        << c.name;
    EXPECT_EQ(fill.bytes, Picture(2, 2, {1, 1, 1, 1}).bytes) << c.name;
    EXPECT_EQ(outline.bytes, Picture(2, 2, {1, 1, 1, 1}).bytes) << c.name;
  }
}

}  // namespace
}  // namespace tavrin::test
