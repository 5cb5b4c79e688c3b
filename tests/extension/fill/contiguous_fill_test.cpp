// The bucket fill and the contiguous mask erase through the C interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "extension/fill/art.hpp"
#include "extension/fill/exports.hpp"

namespace tavrin::test {
namespace {

// Picture art after a fill in blue ('b').
std::vector<std::string> picture_art(const Picture& p) {
  // Each pixel is turned back into its art_colour letter by trying the known letters in turn. A
  // colour that none of them has becomes '?', which no expected picture contains, so a wrong
  // repaint shows up in the comparison instead of stopping the test.
  std::vector<std::string> rows;
  for (int y = 0; y < p.height; ++y) {
    std::string row;
    for (int x = 0; x < p.width; ++x) {
      char found = '?';
      for (char k : std::string("#dg.rbo tw")) {
        if (art_colour(k) == p.at(x, y)) {
          found = k;
          break;
        }
      }
      row += found;
    }
    rows.push_back(row);
  }
  return rows;
}

// One fill from a seed pixel: result is the return value expected, the number of pixels in the
// region. Pixels that already have the new colour count too, so a region of four blue pixels
// filled with blue still gives 4.
struct ColourCase {
  const char* name;
  std::vector<std::string> picture;
  int seedX, seedY;
  double result;
  std::vector<std::string> after;
};

class FloodFillColorCases : public ::testing::TestWithParam<ColourCase> {};

TEST_P(FloodFillColorCases, RepaintsTheSeedRegionInBlue) {
  const ColourCase& c = GetParam();
  Picture p = picture_from(c.picture);
  // The block holds four int32 fields and then the colour bytes at offsets 16 to 19. The last byte
  // is 77, yet the expected 'b' has alpha 255: the fill paints opaque whatever that byte says.
  auto block = int_block({p.width, p.height, c.seedX, c.seedY}, {0, 0, 255, 77});
  EXPECT_EQ(FloodFillColor(block.data(), p.data()), c.result);
  EXPECT_EQ(picture_art(p), c.after);
}

// In NoDiagonalSteps the black pixel at (2,2) touches the region only at the corner of (1,1), so
// it stays. Transparent pixels match by alpha alone: ' ' and 't' differ in their colour bytes but
// form one region of 3. 'w' differs from white just in alpha, 254 against 255, and is left as a
// hole. The serpentine has 20 pixels less 6 walls, which gives 14.
INSTANTIATE_TEST_SUITE_P(
    Table, FloodFillColorCases,
    ::testing::Values(
        ColourCase{"NoDiagonalSteps", {"##.", "##.", "..#"}, 0, 0, 4, {"bb.", "bb.", "..#"}},
        ColourCase{"RegionAlreadyInTheNewColour", {"bbb", "#b#"}, 2, 0, 4, {"bbb", "#b#"}},
        ColourCase{"TransparentSeedTakesEveryTransparentPixel", {" t#", "# ."}, 0, 0, 3, {"bb#", "#b."}},
        ColourCase{"AlmostOpaqueTwinIsAnotherColour", {".w.", "..."}, 0, 0, 5, {"bwb", "bbb"}},
        ColourCase{"HoleStaysUnfilled", {".....", ".###.", ".#.#.", ".###.", "....."}, 4, 4, 16,
                   {"bbbbb", "b###b", "b#.#b", "b###b", "bbbbb"}},
        ColourCase{"SerpentineNeedsUpAndDownSpans", {".#...", ".#.#.", ".#.#.", "...#."}, 0, 0, 14,
                   {"b#bbb", "b#b#b", "b#b#b", "bbb#b"}},
        ColourCase{"CombFromBelow", {"#.#.#.#", "#.#.#.#", "......."}, 6, 2, 13,
                   {"#b#b#b#", "#b#b#b#", "bbbbbbb"}},
        ColourCase{"SinglePixel", {"."}, 0, 0, 1, {"b"}},
        ColourCase{"ThinLineOneWide", {"###", "...", "###"}, 1, 1, 3, {"###", "bbb", "###"}}),
    [](const auto& info) { return std::string(info.param.name); });

// width, height and the seed go into the block only; the real buffer is 3 x 2 in every case. A
// call that believed a bad header would therefore work outside its memory or change the picture.
struct BadColourCall {
  const char* name;
  bool nullBlock, nullPixels;
  int width, height, seedX, seedY;
};

class FloodFillColorRefuses : public ::testing::TestWithParam<BadColourCall> {};

TEST_P(FloodFillColorRefuses, WithMinusOneAndTheBufferUntouched) {
  const BadColourCall& c = GetParam();
  // The 'o' at (2,0) has alpha 128 and is there for HalfTransparentSeed; the other rows do not
  // start on it.
  Picture p = picture_from({"..o", "..."});
  const Picture before = p;
  auto block = int_block({c.width, c.height, c.seedX, c.seedY}, {0, 0, 255, 0});
  EXPECT_EQ(FloodFillColor(c.nullBlock ? nullptr : block.data(), c.nullPixels ? nullptr : p.data()), -1);
  EXPECT_EQ(p.bytes, before.bytes);
}

// Seeds are counted from 0, so x = 3 at width 3 and y = 2 at height 2 are the first positions
// outside. 65536 x 32768 is 2147483648 pixels, one more than an int32 can hold, and must be
// refused from the header alone, since the buffer has six pixels.
INSTANTIATE_TEST_SUITE_P(Table, FloodFillColorRefuses,
                         ::testing::Values(BadColourCall{"NullBlock", true, false, 3, 2, 0, 0},
                                           BadColourCall{"NullPixels", false, true, 3, 2, 0, 0},
                                           BadColourCall{"ZeroWidth", false, false, 0, 2, 0, 0},
                                           BadColourCall{"ZeroHeight", false, false, 3, 0, 0, 0},
                                           BadColourCall{"NegativeWidth", false, false, -3, 2, 0, 0},
                                           BadColourCall{"SeedLeftOfPicture", false, false, 3, 2, -1, 0},
                                           BadColourCall{"SeedAtWidth", false, false, 3, 2, 3, 0},
                                           BadColourCall{"SeedBelowPicture", false, false, 3, 2, 0, 2},
                                           BadColourCall{"SeedAboveArray", false, false, 3, 2, 0, -1},
                                           BadColourCall{"HalfTransparentSeed", false, false, 3, 2, 2, 0},
                                           BadColourCall{"TwoToThe31Pixels", false, false, 65536, 32768, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The 4-connected region of pixel 0 by a plain breadth-first walk, one flag
// per pixel.
std::vector<char> plain_walk(const Picture& p) {
  // queue only grows, and head moves along it, so it ends up listing the region in the order it
  // was reached. A pixel is flagged when it is queued, not when it is taken out, so none is queued
  // twice.
  const int w = p.width, h = p.height;
  std::vector<char> reached(std::size_t(w) * h, 0);
  std::vector<int> queue = {0};
  reached[0] = 1;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const int x = queue[head] % w, y = queue[head] / w;
    const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const auto& n : next) {
      // This has to come before the index is computed: x = -1 in row 1 would otherwise give the
      // last pixel of row 0 and join two pixels that do not touch.
      if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
      const int j = n[1] * w + n[0];
      // Colours are compared as whole Rgba values, without the rule that transparent pixels match
      // each other, so the walk is meant for opaque pictures.
      if (reached[j] || p.at(j) != p.at(0)) continue;
      reached[j] = 1;
      queue.push_back(j);
    }
  }
  return reached;
}

// Fills from pixel 0 and expects exactly the plain walk's region repainted.
void expect_plain_walk_region(Picture p) {
  // The walk has to run before the fill, which overwrites the colours it compares. p is the
  // function's own copy, so the caller's picture stays as it was.
  const std::vector<char> reached = plain_walk(p);
  const Picture before = p;
  auto block = int_block({p.width, p.height, 0, 0}, {1, 2, 3, 0});
  EXPECT_EQ(FloodFillColor(block.data(), p.data()),
            static_cast<double>(std::count(reached.begin(), reached.end(), 1)));
  // Pixels outside the region are compared with the copy taken before the fill, so a stray write
  // fails the test even when the returned count is right. The callers use only black and white, so
  // {1, 2, 3} cannot be mistaken for an old pixel.
  for (int i = 0; i < p.count(); ++i) {
    const Rgba expected = reached[i] ? Rgba{1, 2, 3, 255} : before.at(i);
    ASSERT_EQ(p.at(i), expected) << "pixel " << i;
  }
}

// A maze far larger than the fill's initial stack, with walls that make many
// spans, checked against a plain breadth-first walk of the same picture.
TEST(FloodFillColor, MatchesAPlainWalkOnALargeMaze) {
  const int w = 301, h = 203;
  Picture p(w, h, {255, 255, 255, 255});
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Every fourth column is a wall with one gap in each 20 rows, at the bottom for x = 1 (y %
      // 20 == 19) and at the top for x = 5 (y % 20 == 0), and so on in turn, so the way through
      // keeps going down and up. Single dots and, right of x = 150, slanted rows of walls break
      // the corridors into more spans. Pixel 0 stays open.
      const bool wall = (x % 4 == 1 && y % 20 != ((x / 4) % 2 ? 0 : 19)) || (y % 7 == 3 && x % 9 == 5) ||
                        (x > 150 && (x * 7 + y * 13) % 11 == 0);
      if (wall) p.set(x, y, {0, 0, 0, 255});
    }
  }
  expect_plain_walk_region(p);
}

// Widths at and around the fill's 64-pixel words, with stretches that cross
// several words: a spiral whose way in runs right, down, left and up in turn,
// and scattered walls that leave long broken rows.
TEST(FloodFillColor, MatchesAPlainWalkAcrossWordEdges) {
  // Widths 1 and 2 are too small for a ring, so their spiral picture is plain white and the whole
  // of it is filled.
  for (const int w : {1, 2, 63, 64, 65, 127, 128, 130, 200}) {
    SCOPED_TRACE(w);
    const int h = 37;
    Picture spiral(w, h, {255, 255, 255, 255});
    // Walls on the rings of a square spiral, each ring open at one corner.
    for (int ring = 1; 2 * ring < std::min(w, h); ring += 2) {
      const int x0 = ring, y0 = ring, x1 = w - 1 - ring, y1 = h - 1 - ring;
      for (int x = x0; x <= x1; ++x) spiral.set(x, y0, {0, 0, 0, 255}), spiral.set(x, y1, {0, 0, 0, 255});
      for (int y = y0; y <= y1; ++y) spiral.set(x0, y, {0, 0, 0, 255}), spiral.set(x1, y, {0, 0, 0, 255});
      // Clearing the corner alone would not open the ring, because it meets the inside only
      // diagonally. With its right neighbour cleared as well there is a 4-connected way in: for
      // ring 1 it runs from (1,1) to (2,1) and down to (2,2).
      spiral.set(x0, y0, {255, 255, 255, 255});
      if (x0 + 1 <= x1) spiral.set(x0 + 1, y0, {255, 255, 255, 255});
    }
    expect_plain_walk_region(spiral);
    Picture scattered(w, h, {255, 255, 255, 255});
    // Seeding with the width gives each width its own pattern, and the same one on every run, so a
    // failure can be repeated.
    std::mt19937 rng(static_cast<unsigned>(w));
    std::bernoulli_distribution wall(0.04);
    // Pixel 0 is left out because the fill starts there: as a wall it would make the region a
    // patch of black instead of the open ground.
    for (int i = 1; i < scattered.count(); ++i)
      if (wall(rng)) scattered.set(i, {0, 0, 0, 255});
    expect_plain_walk_region(scattered);
  }
}

// Like ColourCase but on a mask alone: result is the number of mask pixels cleared, and the block
// ends after the seed because there is no colour to pass.
struct EraseCase {
  const char* name;
  std::vector<std::string> mask;
  int seedX, seedY;
  double result;
  std::vector<std::string> after;
};

class FloodFillMaskEraseCases : public ::testing::TestWithParam<EraseCase> {};

TEST_P(FloodFillMaskEraseCases, ClearsTheEdgeConnectedNonEmptyPixels) {
  const EraseCase& c = GetParam();
  Picture mask = mask_from(c.mask);
  auto block = int_block({mask.width, mask.height, c.seedX, c.seedY});
  EXPECT_EQ(FloodFillMaskErase(block.data(), mask.data()), c.result);
  EXPECT_EQ(mask_art(mask), c.after);
}

// The first case clears (0,0), (1,0) and (1,1), while (2,2) touches them only at a corner and
// survives. In the second, 'x' has alpha 100 and goes along with 'M', but the clear middle row
// keeps the bottom one apart.
INSTANTIATE_TEST_SUITE_P(
    Table, FloodFillMaskEraseCases,
    ::testing::Values(EraseCase{"MarkedAndTracedAlikeDiagonalSurvives", {"MT..", ".M..", "..M."}, 0, 0, 3,
                                {"....", "....", "..M."}},
                      EraseCase{"AnyNonZeroAlphaCounts", {"xMx", "...", "MMM"}, 1, 0, 3, {"...", "...", "MMM"}},
                      EraseCase{"RingAroundAHole", {"TTT", "T.T", "TTT"}, 2, 2, 8, {"...", "...", "..."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FloodFillMaskErase, RefusesBadInputLeavingTheMask) {
  struct Bad {
    bool nullBlock, nullMask;
    int width, height, seedX, seedY;
  };
  const Bad cases[] = {{true, false, 3, 2, 0, 0},  {false, true, 3, 2, 0, 0},   {false, false, 0, 2, 0, 0},
                       {false, false, 3, -1, 0, 0}, {false, false, 3, 2, 3, 0}, {false, false, 3, 2, 0, 2},
                       {false, false, 3, 2, 2, 1},  // seed mask pixel clear
                       {false, false, 65536, 32768, 0, 0}};
  // The mask is made anew for each case, so a change made by one call cannot hide or cause a
  // failure in the next.
  for (const Bad& c : cases) {
    Picture mask = mask_from({"MMM", "MM."});
    const Picture before = mask;
    auto block = int_block({c.width, c.height, c.seedX, c.seedY});
    EXPECT_EQ(FloodFillMaskErase(c.nullBlock ? nullptr : block.data(), c.nullMask ? nullptr : mask.data()), -1)
        << c.width << "x" << c.height << " seed " << c.seedX << "," << c.seedY;
    EXPECT_EQ(mask.bytes, before.bytes);
  }
}

}  // namespace
}  // namespace tavrin::test
