// The whole-picture mask passes (mark all, erase all) through the C
// interface, on one and on many workers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extension/fill/art.hpp"
#include "extension/fill/exports.hpp"

namespace tavrin::test {
namespace {

using MaskPass = double (*)(void*, void*, void*);

// Runs a pass on one and on 16 workers and checks its result and mask.
void expect_pass(MaskPass pass, std::vector<unsigned char> block, const std::vector<std::string>& picture,
                 const std::vector<std::string>& mask, double result, const std::vector<std::string>& after) {
  // Built once outside the lambda; each run then works on its own copy, so no run can see pixels
  // changed by another.
  const Picture pictureStart = picture_from(picture);
  expect_same_with_1_and_16_workers(mask_from(mask), [&](Picture& out) {
    Picture pic = pictureStart;
    const double got = pass(block.data(), pic.data(), out.data());
    EXPECT_EQ(got, result);
    EXPECT_EQ(mask_art(out), after);
    // A refusal has already been compared with the expected result above; it is handed on as 0
    // rather than as a negative count.
    return got < 0 ? 0 : got;
  });
}

// One marking case. The colour is given directly as r, g and b, and the block holds width, height,
// r, g, b and tolerance in that order.
struct MarkCase {
  const char* name;
  std::vector<std::string> picture, mask;
  int r, g, b, tolerance;
  double result;
  std::vector<std::string> after;
};

class FloodFillMaskAllCases : public ::testing::TestWithParam<MarkCase> {};

TEST_P(FloodFillMaskAllCases, MarksMatchingOpaquePixels) {
  const MarkCase& c = GetParam();
  // The size comes from the drawing, so all its rows must be as long as the first.
  const int w = static_cast<int>(c.picture[0].size()), h = static_cast<int>(c.picture.size());
  expect_pass(FloodFillMaskAll, int_block({w, h, c.r, c.g, c.b, c.tolerance}), c.picture, c.mask, c.result, c.after);
}

// The tolerance is inclusive and applies to each channel alone: 'd' matches black at 20 but not at
// 19. Matching pixels already marked are counted again, while traced ones are kept and not
// counted, so "TMx" under three matches becomes "TMM" with result 2. If nothing matches the result
// is -1, not 0, and the mask stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Table, FloodFillMaskAllCases,
    ::testing::Values(
        MarkCase{"ToleranceZeroIsExact", {"#d.", "d#."}, {"...", "..."}, 0, 0, 0, 0, 2, {"M..", ".M."}},
        MarkCase{"ToleranceReachesTheLimit", {"#d.", "d#."}, {"...", "..."}, 0, 0, 0, 20, 4, {"MM.", "MM."}},
        MarkCase{"ToleranceOneShort", {"#d.", "d#."}, {"...", "..."}, 0, 0, 0, 19, 2, {"M..", ".M."}},
        MarkCase{"UnconnectedPixelsToo", {"#.#", ".#."}, {"...", "..."}, 0, 0, 0, 0, 3, {"M.M", ".M."}},
        MarkCase{"NotOpaqueNeverMatches", {"#o ", "t#."}, {"...", "..."}, 0, 0, 0, 255, 3, {"M..", ".MM"}},
        MarkCase{"TracedKeptMarkedCountedAgain", {"###", "..."}, {"TMx", "..."}, 0, 0, 0, 0, 2, {"TMM", "..."}},
        MarkCase{"PerChannelNotSum", {"rrr"}, {"..."}, 100, 20, 20, 20, 3, {"MMM"}},
        MarkCase{"OneChannelOutOfRange", {"rrr"}, {"..."}, 100, 0, 0, 19, -1, {"..."}},
        MarkCase{"NothingMatchedLeavesTheMask", {"..", ".."}, {"x.", ".T"}, 0, 0, 0, 10, -1, {"x.", ".T"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Bad arguments give -1, the same value as a valid call that matches nothing, so a caller cannot
// tell the two apart by the result.
TEST(FloodFillMaskAll, RefusesBadInputLeavingTheMask) {
  struct Bad {
    const char* name;
    bool nullBlock, nullPixels, nullMask;
    int width, height, r, g, b, tolerance;
  };
  // A side may be at most 20000 and a channel must lie in 0 to 255. The real buffers are 2 x 1, so
  // oversized dimensions must be refused before any pixel is touched.
  const Bad cases[] = {
      {"null block", true, false, false, 2, 1, 0, 0, 0, 0},   {"null pixels", false, true, false, 2, 1, 0, 0, 0, 0},
      {"null mask", false, false, true, 2, 1, 0, 0, 0, 0},    {"width 0", false, false, false, 0, 1, 0, 0, 0, 0},
      {"width 20001", false, false, false, 20001, 1, 0, 0, 0, 0},
      {"height 20001", false, false, false, 2, 20001, 0, 0, 0, 0},
      {"height -1", false, false, false, 2, -1, 0, 0, 0, 0},  {"red 256", false, false, false, 2, 1, 256, 0, 0, 0},
      {"green -1", false, false, false, 2, 1, 0, -1, 0, 0},   {"blue 300", false, false, false, 2, 1, 0, 0, 300, 0},
      {"tolerance -1", false, false, false, 2, 1, 0, 0, 0, -1}};
  for (const Bad& c : cases) {
    // Both pixels match black and the first mask pixel is empty, so a call that wrongly went ahead
    // would mark it and fail the mask comparison.
    Picture pic = picture_from({"##"});
    Picture mask = mask_from({".T"});
    const Picture before = mask;
    auto block = int_block({c.width, c.height, c.r, c.g, c.b, c.tolerance});
    EXPECT_EQ(FloodFillMaskAll(c.nullBlock ? nullptr : block.data(), c.nullPixels ? nullptr : pic.data(),
                               c.nullMask ? nullptr : mask.data()),
              -1)
        << c.name;
    EXPECT_EQ(mask.bytes, before.bytes) << c.name;
  }
}

// The largest side is accepted (a 20000 x 1 strip).
TEST(FloodFillMaskAll, AcceptsTheLargestSide) {
  Picture pic(20000, 1, {0, 0, 0, 255});
  Picture mask(20000, 1, kClear);
  auto block = int_block({20000, 1, 0, 0, 0, 0});
  EXPECT_EQ(FloodFillMaskAll(block.data(), pic.data(), mask.data()), 20000);
  // The last pixel of the strip, index 20000 - 1, shows that the pass runs to the very end of the
  // row.
  EXPECT_EQ(mask.at(19999), kMark);
}

TEST(FloodFillMaskAll, ManyWorkersGiveTheSameMaskAsOne) {
  // The picture is made once, so both worker counts are given identical pixels and any difference
  // in the masks comes from how the work is split.
  const Picture picture = random_picture(97, 61, 7, 4, true);
  expect_same_with_1_and_16_workers(Picture(97, 61, kClear), [&](Picture& mask) {
    Picture pic = picture;
    auto block = int_block({97, 61, 2, 1, 3, 1});
    return FloodFillMaskAll(block.data(), pic.data(), mask.data());
  });
}

// One erasing case. Unlike marking, the colour is not passed in but read from the picture at the
// seed, so the block holds width, height, seed x, seed y and tolerance.
struct EraseAllCase {
  const char* name;
  std::vector<std::string> picture, mask;
  int seedX, seedY, tolerance;
  double result;
  std::vector<std::string> after;
};

class FloodFillMaskEraseAllCases : public ::testing::TestWithParam<EraseAllCase> {};

// The expected mask is checked for each worker count, not just compared between them.
TEST_P(FloodFillMaskEraseAllCases, ClearsMatchingNonEmptyPixels) {
  const EraseAllCase& c = GetParam();
  const int w = static_cast<int>(c.picture[0].size()), h = static_cast<int>(c.picture.size());
  expect_pass(FloodFillMaskEraseAll, int_block({w, h, c.seedX, c.seedY, c.tolerance}), c.picture, c.mask, c.result,
              c.after);
}

// Erasing clears traced pixels as well as marked ones, and counts only mask pixels that were not
// empty: MarkedAndTracedAlike clears 3 in the first row and 2 in the second, giving 5. Matching
// pixels over an empty mask give -1. A seed that is not fully opaque is refused even at tolerance
// 255, which would otherwise accept any opaque colour.
INSTANTIATE_TEST_SUITE_P(
    Table, FloodFillMaskEraseAllCases,
    ::testing::Values(
        EraseAllCase{"MarkedAndTracedAlike", {"###", "#.#"}, {"MTx", "MMM"}, 0, 0, 0, 5, {"...", ".M."}},
        EraseAllCase{"ToleranceOfTheSeedColour", {"#d.", "d.."}, {"MMM", "MMM"}, 1, 0, 20, 3, {"..M", ".MM"}},
        EraseAllCase{"ToleranceOneShort", {"#d.", "d.."}, {"MMM", "MMM"}, 1, 0, 19, 2, {"M.M", ".MM"}},
        EraseAllCase{"NotOpaquePictureNeverCleared", {"#o ", "t##"}, {"MMM", "MMM"}, 0, 0, 255, 3, {".MM", "M.."}},
        EraseAllCase{"NothingToClear", {"##", "##"}, {"..", ".."}, 0, 0, 0, -1, {"..", ".."}},
        EraseAllCase{"TransparentSeedRefused", {" #", "##"}, {"MM", "MM"}, 0, 0, 255, -1, {"MM", "MM"}},
        EraseAllCase{"HalfTransparentSeedRefused", {"o#", "##"}, {"MM", "MM"}, 0, 0, 255, -1, {"MM", "MM"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FloodFillMaskEraseAll, RefusesBadInputLeavingTheMask) {
  struct Bad {
    const char* name;
    bool nullBlock, nullPixels, nullMask;
    int width, height, seedX, seedY, tolerance;
  };
  // Valid seeds for a 2 x 1 picture are 0,0 and 1,0, so x = 2, x = -1 and y = 1 each lie just
  // outside.
  const Bad cases[] = {{"null block", true, false, false, 2, 1, 0, 0, 0},
                       {"null pixels", false, true, false, 2, 1, 0, 0, 0},
                       {"null mask", false, false, true, 2, 1, 0, 0, 0},
                       {"width 0", false, false, false, 0, 1, 0, 0, 0},
                       {"width 20001", false, false, false, 20001, 1, 0, 0, 0},
                       {"height 20001", false, false, false, 2, 20001, 0, 0, 0},
                       {"seed at width", false, false, false, 2, 1, 2, 0, 0},
                       {"seed at -1", false, false, false, 2, 1, -1, 0, 0},
                       {"seed below", false, false, false, 2, 1, 0, 1, 0},
                       {"tolerance -1", false, false, false, 2, 1, 0, 0, -1}};
  for (const Bad& c : cases) {
    Picture pic = picture_from({"##"});
    // Both mask pixels are set over matching black, so a refusal that erased anything would show
    // in the comparison.
    Picture mask = mask_from({"MT"});
    const Picture before = mask;
    auto block = int_block({c.width, c.height, c.seedX, c.seedY, c.tolerance});
    EXPECT_EQ(FloodFillMaskEraseAll(c.nullBlock ? nullptr : block.data(), c.nullPixels ? nullptr : pic.data(),
                                    c.nullMask ? nullptr : mask.data()),
              -1)
        << c.name;
    EXPECT_EQ(mask.bytes, before.bytes) << c.name;
  }
}

}  // namespace
}  // namespace tavrin::test
