// The chart-capture region fill through the C interface: 8-connected walk,
// thinness gate, pinch veto and the log each call leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "extension/fill/art.hpp"
#include "extension/fill/exports.hpp"

namespace tavrin::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Gives each test its own private temporary folder, so the log is its own.
class FloodFillMaskTest : public ::testing::Test {
 protected:
  // The old value is copied into a string before setenv runs, because the pointer from getenv may
  // no longer be valid once the variable is changed. The folder is set to owner-only access, as
  // the XDG rules ask of a runtime directory.
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    hadRuntime_ = old != nullptr;
    if (hadRuntime_) oldRuntime_ = old;
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  // A variable that was not set before is removed, not set to an empty string, which later tests
  // in the same process could tell apart. The folder itself goes later, with dir_, when the
  // fixture is destroyed.
  void TearDown() override {
    if (hadRuntime_) ::setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
  }
  // The file is read afresh at each call. It holds the latest fill only, so a test that makes two
  // fills must look at the first log before the second call.
  std::string log() const {
    return read_text((dir_.path() / "Tavrin" / "Tavrin_FloodFillMask_Debug.log").string());
  }
  // The block is five int32 fields with the margin last. It carries one size for both buffers, so
  // mask must have the same width and height as pic.
  double fill(Picture& pic, Picture& mask, int x, int y, int margin) {
    auto block = int_block({pic.width, pic.height, x, y, margin});
    return FloodFillMask(block.data(), pic.data(), mask.data());
  }

 private:
  // GoogleTest builds a new fixture object for each test, so each one gets a folder, and with it a
  // log, of its own.
  TempDir dir_;
  std::string oldRuntime_;
  bool hadRuntime_ = false;
};

// margin is the slack allowed over the thickness at the seed; 0 turns that gate off, so these
// cases show the colour match and the pinch veto by themselves.
struct MaskCase {
  const char* name;
  std::vector<std::string> picture;
  int seedX, seedY, margin;
  double result;
  std::vector<std::string> after;
};

class FloodFillMaskCases : public FloodFillMaskTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(FloodFillMaskCases, MarksTheRegion) {
  const MaskCase& c = GetParam();
  Picture pic = picture_from(c.picture);
  const Picture before = pic;
  Picture mask(pic.width, pic.height, kClear);
  EXPECT_EQ(fill(pic, mask, c.seedX, c.seedY, c.margin), c.result);
  EXPECT_EQ(mask_art(mask), c.after);
  EXPECT_EQ(pic.bytes, before.bytes) << "the picture is only read";
}

// An 8 x 4 picture with the given colour in rows 1 and 2 and white above and below. The
// parentheses matter: line{8, colour} would be a string of two characters.
const std::vector<std::string> kTwoHighLine(char colour) {
  const std::string line(8, colour);
  return {"........", line, line, "........"};
}

// The pinch veto acts on dark seeds when two walls stand 3 or 4 pixels apart across a pixel. A
// dark line two or three high has its walls at that distance, so only the seed, which is exempt,
// is marked. Four high puts the walls 5 apart and all 24 pixels are filled. In
// DarkNeckStopsTheFill the one-pixel neck at (4,2) is vetoed, which leaves the 4 x 5 block on the
// left. Light grey, red and transparent lines of the same shape are filled whole.
INSTANTIATE_TEST_SUITE_P(
    Table, FloodFillMaskCases,
    ::testing::Values(
        MaskCase{"CrossesCorners", {"g..", ".g.", "..g"}, 0, 0, 0, 3, {"M..", ".M.", "..M"}},
        MaskCase{"WholeRegionWithGateOff", {"gg.g", ".ggg", "...."}, 3, 0, 0, 6, {"MM.M", ".MMM", "...."}},
        MaskCase{"DarkLineTwoHighIsPinched", kTwoHighLine('d'), 3, 1, 0, 1,
                 {"........", "...M....", "........", "........"}},
        MaskCase{"LightLineTwoHighFilledWhole", kTwoHighLine('g'), 3, 1, 0, 16,
                 {"........", "MMMMMMMM", "MMMMMMMM", "........"}},
        MaskCase{"DarkRedIsNotDarkEnough", kTwoHighLine('r'), 3, 1, 0, 16,
                 {"........", "MMMMMMMM", "MMMMMMMM", "........"}},
        MaskCase{"TransparentSeedNeverPinched", {"........", "  t     ", "   t    ", "........"}, 3, 1, 0, 16,
                 {"........", "MMMMMMMM", "MMMMMMMM", "........"}},
        MaskCase{"DarkLineThreeHighIsPinched", {"......", "dddddd", "dddddd", "dddddd", "......"}, 2, 2, 0, 1,
                 {"......", "......", "..M...", "......", "......"}},
        MaskCase{"DarkLineFourHighFilledWhole", {"......", "dddddd", "dddddd", "dddddd", "dddddd", "......"}, 2, 2, 0,
                 24, {"......", "MMMMMM", "MMMMMM", "MMMMMM", "MMMMMM", "......"}},
        MaskCase{"DarkNeckStopsTheFill", {"dddd.dddd", "dddd.dddd", "ddddddddd", "dddd.dddd", "dddd.dddd"}, 1, 2, 0, 20,
                 {"MMMM.....", "MMMM.....", "MMMM.....", "MMMM.....", "MMMM....."}},
        MaskCase{"OtherColourIsAWall", {"gbg", "gbg"}, 0, 0, 0, 2, {"M..", "M.."}},
        MaskCase{"HoleIsLeftOpen", {"ggggg", "g...g", "g...g", "ggggg"}, 0, 0, 0, 14,
                 {"MMMMM", "M...M", "M...M", "MMMMM"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A bar 3 pixels high running into a 20 x 20 block of the same colour: with a
// margin of 2 the gate lets the fill follow the bar but not enter the block.
TEST_F(FloodFillMaskTest, ThinnessGateKeepsTheFillOnTheBar) {
  Picture pic(40, 24, {255, 255, 255, 255});
  // Blue has a luminance of about 29 but a channel spread of 255, so it does not count as dark.
  // That matters here: in dark grey a bar three high would be stopped by the pinch veto and the
  // gate would not be tested.
  const Rgba blue{0, 0, 255, 255};
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) pic.set(x, y, blue);
  for (int y = 8; y <= 10; ++y)
    for (int x = 20; x < 40; ++x) pic.set(x, y, blue);
  Picture mask(40, 24, kClear);
  // The seed's shortest line is the vertical one, 3 pixels, so the limit is 3 + 2 = 5. Each column
  // of the bar measures 3 and passes, 20 x 3 = 60 in all. At (19,9), just inside the block, the
  // shortest line is a diagonal of 11 pixels, so the fill stops there.
  EXPECT_EQ(fill(pic, mask, 35, 9, 2), 60);
  for (int y = 8; y <= 10; ++y)
    for (int x = 20; x < 40; ++x) EXPECT_EQ(mask.at(x, y), kMark) << x << "," << y;
  EXPECT_EQ(mask.at(10, 10), kClear);
  EXPECT_EQ(mask.at(19, 9), kClear);
  EXPECT_THAT(log(), HasSubstr("  thickness measured at seed=3 -> effectiveMaxThickness=5\n"));
  EXPECT_THAT(log(), Not(HasSubstr("  rejected -- too thick (isThinEnough failed): 0\n")));

  // With the gate off the block is taken too.
  Picture open(40, 24, kClear);
  // 20 x 20 for the block and 60 for the bar.
  EXPECT_EQ(fill(pic, open, 35, 9, 0), 460);
}

TEST_F(FloodFillMaskTest, OverwritesTracedAndOtherMaskPixels) {
  Picture pic = picture_from({"ggg", "..."});
  Picture mask = mask_from({"TxM", "T.."});
  // What the mask held before does not steer the walk: all three grey pixels are marked and
  // counted, including the one that was already 'M'. The 'T' at (0,1) lies outside the region and
  // stays.
  EXPECT_EQ(fill(pic, mask, 1, 0, 0), 3);
  EXPECT_EQ(mask_art(mask), (std::vector<std::string>{"MMM", "T.."}));
}

TEST_F(FloodFillMaskTest, LogsTheWholeCall) {
  Picture pic = picture_from(kTwoHighLine('g'));
  Picture mask(8, 4, kClear);
  ASSERT_EQ(fill(pic, mask, 3, 1, 0), 16);
  // The counts can be worked out by hand. In each of the two rows the six inner pixels have three
  // light neighbours and the two end ones have two, so 2 x 22 = 44 fail on colour. The 15 region
  // pixels other than the seed are each examined once before they are filled: 44 + 15 = 59.
  EXPECT_EQ(log(),
            "=== Tavrin -- FloodFillMask debug log ===\n"
            "--- inputs ---\n"
            "  width=8 height=4\n"
            "  startX=3 startY=1\n"
            "  thicknessMarginPx=0\n"
            "  seed pixel: transparentMode=false rgb=(200,200,200)\n"
            "  thicknessMarginPx <= 0 -- thinness gating disabled, isThinEnough() always true\n"
            "  seed luminance=200 (threshold 90), channel spread=0 (threshold 24) -> seedIsDark=false (pinch veto "
            "disabled)\n"
            "--- walk ---\n"
            "  candidate neighbor pixels examined: 59\n"
            "  rejected -- color didn't match: 44\n"
            "  rejected -- too thick (isThinEnough failed): 0\n"
            "  rejected -- pinch veto (isPinched matched X/T/?/X shape): 0\n"
            "  seed pixel exempt from the pinch veto: 1\n"
            "  pixels filled (final -- no post-fill cleanup pass runs): 16\n"
            "  bbox x 0..7, y 1..2\n"
            "RESULT: success -- 16 pixels masked\n"
            "=== end ===\n");
}

TEST_F(FloodFillMaskTest, LogsTheDarkTestAndThePinchCounts) {
  Picture pic = picture_from(kTwoHighLine('d'));
  Picture mask(8, 4, kClear);
  // Only the seed is filled, so just its eight neighbours are examined: the three in row 0 are
  // light, and the two beside it and the three below it are dark and pinched.
  ASSERT_EQ(fill(pic, mask, 3, 1, 0), 1);
  const std::string text = log();
  EXPECT_THAT(text, HasSubstr("  seed luminance=20 (threshold 90), channel spread=0 (threshold 24) -> "
                              "seedIsDark=true (pinch veto active)\n"));
  // The seed's three neighbours on the line, each pinched in its column; the
  // five light neighbours fail on colour.
  EXPECT_THAT(text, HasSubstr("  candidate neighbor pixels examined: 8\n"
                              "  rejected -- color didn't match: 3\n"
                              "  rejected -- too thick (isThinEnough failed): 0\n"
                              "  rejected -- pinch veto (isPinched matched X/T/?/X shape): 5\n"));

  // The mask still holds the pixel marked by the dark fill, which changes nothing in the count.
  // Red has luminance 0.299 x 120 = 35.88, well under 90, and it is the spread of 120 that keeps
  // the veto off.
  Picture red = picture_from(kTwoHighLine('r'));
  ASSERT_EQ(fill(red, mask, 3, 1, 0), 16);
  EXPECT_THAT(log(), HasSubstr("  seed luminance=35.88 (threshold 90), channel spread=120 (threshold 24) -> "
                               "seedIsDark=false (pinch veto disabled)\n"));
  EXPECT_THAT(log(), Not(HasSubstr("rgb=(20,20,20)"))) << "each call empties the log";
}

// The capture fill as a plain depth-first walk over an explicit stack, with
// its counters, written out from the rules of the tool.
struct ReferenceWalk {
  // Each examined neighbour either fails one test or is filled, so examined = colour + thick +
  // pinch + filled - 1, the 1 being the seed. A rejected pixel is counted again for each region
  // pixel it touches. The totals do not depend on the order of the walk, which is why a fill that
  // works in another order can be held to them.
  uint64_t examined = 0, colour = 0, thick = 0, pinch = 0, filled = 0;
  std::vector<char> region;
};

ReferenceWalk reference_walk(const Picture& p, int sx, int sy, int margin) {
  const Rgba seed = p.at(sx, sy);
  // A position outside the picture does not match, so the picture's edge acts as a wall in the
  // thickness and pinch tests. With a transparent seed only alpha is compared.
  const auto match = [&](long x, long y) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return false;
    const Rgba c = p.at(int(x), int(y));
    return seed.a == 0 ? c.a == 0 : c == seed;
  };
  // Counts the matching pixels that follow (x, y) in one direction without counting (x, y) itself,
  // and stops after cap steps.
  const auto run = [&](int x, int y, int dx, int dy, long cap) {
    long k = 0;
    while (k < cap && match(x + (k + 1) * dx, y + (k + 1) * dy)) ++k;
    return k;
  };
  const int lines[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
  // The thickness is the shortest of the four lines through the pixel: across, down and the two
  // diagonals. Each is the run one way plus the run the other way plus 1 for the pixel. A bar
  // three high gives 1 + 1 + 1 = 3 however long it is.
  const auto thickness = [&](int x, int y, long cap) {
    long best = 1L << 40;
    for (const auto& d : lines) best = std::min(best, run(x, y, d[0], d[1], cap) + run(x, y, -d[0], -d[1], cap) + 1);
    return best;
  };
  const auto wall = [&](long x, long y) { return !match(x, y); };
  // Looks for two walls 3 apart, then 4 apart, with the pixel between them, along its row and its
  // column. In a line filling rows 1 and 2, the pixel at y = 1 has walls at y = 0 and y = 3, found
  // with k = 1; the one at y = 2 finds the same two with k = 2.
  const auto pinched = [&](int x, int y) {
    for (int k = 1; k <= 2; ++k)
      if ((wall(x - k, y) && wall(x - k + 3, y)) || (wall(x, y - k) && wall(x, y - k + 3))) return true;
    for (int k = 1; k <= 3; ++k)
      if ((wall(x - k, y) && wall(x - k + 4, y)) || (wall(x, y - k) && wall(x, y - k + 4))) return true;
    return false;
  };
  // The seed's runs are capped at 65 steps each way, so its thickness is at most 131, while the
  // neighbours below are measured with a cap no picture here reaches. With no margin the 0 is
  // never compared.
  const long maxThickness = margin > 0 ? thickness(sx, sy, 65) + margin : 0;
  const double luminance = 0.299 * seed.r + 0.587 * seed.g + 0.114 * seed.b;
  const int spread = std::max({seed.r, seed.g, seed.b}) - std::min({seed.r, seed.g, seed.b});
  // The luminance must be below 90, while a spread of exactly 24 still counts as dark. A
  // transparent seed is never dark, whatever its colour bytes.
  const bool dark = seed.a != 0 && luminance < 90 && spread <= 24;

  ReferenceWalk w;
  w.region.assign(std::size_t(p.count()), 0);
  std::vector<int> stack = {sy * p.width + sx};
  // The seed goes in without being tested, which is its exemption from the pinch veto. Pixels are
  // flagged when pushed, so each is popped, and counted as filled, once.
  w.region[stack[0]] = 1;
  const int order[8][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    ++w.filled;
    for (const auto& d : order) {
      const int nx = i % p.width + d[0], ny = i / p.width + d[1];
      // Neighbours outside the picture or already in the region are passed over before they count
      // as examined.
      if (nx < 0 || ny < 0 || nx >= p.width || ny >= p.height || w.region[ny * p.width + nx]) continue;
      ++w.examined;
      // The order of the tests decides the counters: a neighbour that is both too thick and
      // pinched is counted as too thick only.
      if (!match(nx, ny)) ++w.colour;
      else if (margin > 0 && thickness(nx, ny, 1L << 40) > maxThickness) ++w.thick;
      else if (dark && pinched(nx, ny)) ++w.pinch;
      else {
        w.region[ny * p.width + nx] = 1;
        stack.push_back(ny * p.width + nx);
      }
    }
  }
  return w;
}

// The label must run up to the number, since stoull reads the digits after it and stops at the
// line's end. A label that is not found fails the test and gives 0, so the remaining checks still
// run.
uint64_t logged_count(const std::string& log, const std::string& label) {
  const auto at = log.find(label);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no \"" << label << "\" in the log";
    return 0;
  }
  return std::stoull(log.substr(at + label.size()));
}

// Blotchy pictures of one ink on a light ground, with thin strokes and
// narrow necks: the region and every counter of the log match the plain walk.
TEST_F(FloodFillMaskTest, RegionAndCountsMatchAPlainDepthFirstWalk) {
  std::mt19937 rng(3);
  for (int trial = 0; trial < 42; ++trial) {
    // The later trials are wider than 64 and 128 pixels, so that runs cross
    // the words of the fill's bit rows, or exactly 64 and 128 wide, so that
    // rows end on a word's edge.
    const int w = trial < 24 ? 37 : trial < 30 ? 67 + 40 * (trial % 3) : (trial / 2) % 2 ? 64 : 128, h = 29;
    Picture pic(w, h, {230, 230, 230, 255});
    // Transparent, dark (pinch veto on) and light grey seeds in turn.
    const Rgba colours[3] = {{0, 0, 0, 0}, {20, 20, 20, 255}, {200, 200, 200, 255}};
    const Rgba ink = colours[trial % 3];
    // The share of inked pixels rises from 0.6 at trial 0 and stays at 0.95 from trial 24 on, so
    // the early pictures are broken up and the later ones, which are also the wider ones in most
    // cases, nearly solid.
    std::bernoulli_distribution inked(std::min(0.95, 0.6 + 0.015 * trial));
    for (int i = 0; i < pic.count(); ++i)
      if (inked(rng)) pic.set(i, ink);
    const int sx = int(rng() % w), sy = int(rng() % h);
    // The random position may have landed on the ground colour; inking it makes sure the fill
    // starts on the ink.
    pic.set(sx, sy, ink);
    // Even trials run with the gate off, odd ones with a margin of 2 or 4. As the ink changes with
    // trial % 3, each ink is tried both with and without the gate.
    const int margin = trial % 2 == 0 ? 0 : 1 + trial % 4;
    const ReferenceWalk want = reference_walk(pic, sx, sy, margin);
    Picture mask(w, h, kClear);
    ASSERT_EQ(fill(pic, mask, sx, sy, margin), static_cast<double>(want.filled)) << "trial " << trial;
    for (int i = 0; i < pic.count(); ++i) ASSERT_EQ(mask.at(i) == kMark, want.region[i] != 0) << "pixel " << i;
    const std::string text = log();
    EXPECT_EQ(logged_count(text, "examined: "), want.examined) << "trial " << trial;
    EXPECT_EQ(logged_count(text, "color didn't match: "), want.colour) << "trial " << trial;
    EXPECT_EQ(logged_count(text, "(isThinEnough failed): "), want.thick) << "trial " << trial;
    EXPECT_EQ(logged_count(text, "X/T/?/X shape): "), want.pinch) << "trial " << trial;
  }
}

// Lines one pixel wide that go on only through corners, across the edges of
// the fill's 64-pixel words in both directions.
TEST_F(FloodFillMaskTest, DiagonalLinesCrossWordEdges) {
  for (const bool rising : {false, true}) {
    SCOPED_TRACE(rising);
    const int side = 130;
    Picture pic(side, side, {255, 255, 255, 255});
    // Neighbouring pixels of the line touch only at their corners, so the fill gets along it by
    // diagonal steps alone. Side 130 makes it cross from column and row 63 to 64 and from 127 to
    // 128. Light grey keeps the pinch veto off.
    for (int i = 0; i < side; ++i) pic.set(rising ? side - 1 - i : i, i, {200, 200, 200, 255});
    const int sx = rising ? side - 1 : 0;
    const ReferenceWalk want = reference_walk(pic, sx, 0, 0);
    Picture mask(side, side, kClear);
    ASSERT_EQ(fill(pic, mask, sx, 0, 0), double(side));
    for (int i = 0; i < side; ++i) EXPECT_EQ(mask.at(rising ? side - 1 - i : i, i), kMark) << i;
    // Each of the 128 inner pixels has six white neighbours and each end has two, so the count is
    // 128 x 6 + 4 = 772. A diagonal step lost or counted twice at a word's edge would change it.
    EXPECT_EQ(logged_count(log(), "color didn't match: "), want.colour);
  }
}

// The sizes and the start go into the block only, while both buffers are 2 x 2 in every case.
// logged is the reason expected after "FAILED: ".
struct BadMaskCall {
  const char* name;
  bool nullBlock, nullPixels, nullMask;
  int width, height, startX, startY;
  const char* logged;
};

class FloodFillMaskRefuses : public FloodFillMaskTest, public ::testing::WithParamInterface<BadMaskCall> {};

TEST_P(FloodFillMaskRefuses, WithMinusOneAndTheReasonLogged) {
  const BadMaskCall& c = GetParam();
  Picture pic = picture_from({"go", ".."});
  // The mask starts with marks in it, so a call that cleared it before refusing would be noticed.
  Picture mask = mask_from({"T.", ".M"});
  const Picture before = mask;
  auto block = int_block({c.width, c.height, c.startX, c.startY, 0});
  EXPECT_EQ(FloodFillMask(c.nullBlock ? nullptr : block.data(), c.nullPixels ? nullptr : pic.data(),
                          c.nullMask ? nullptr : mask.data()),
            -1);
  EXPECT_EQ(mask.bytes, before.bytes);
  const std::string text = log();
  // The closing line is part of the text searched for, so nothing may be logged between the reason
  // and the end.
  EXPECT_THAT(text, HasSubstr(std::string("FAILED: ") + c.logged + "\n=== end (failure) ===\n"));
  EXPECT_EQ(text.find("=== Tavrin -- FloodFillMask debug log ===\n"), 0u);
  // Null pointers are refused before the inputs are logged, even when the block itself is given
  // and could be read.
  if (c.nullBlock || c.nullPixels || c.nullMask) {
    EXPECT_THAT(text, Not(HasSubstr("--- inputs ---")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FloodFillMaskRefuses,
    ::testing::Values(
        BadMaskCall{"NullBlock", true, false, false, 2, 2, 0, 0, "a required buffer pointer is null"},
        BadMaskCall{"NullPixels", false, true, false, 2, 2, 0, 0, "a required buffer pointer is null"},
        BadMaskCall{"NullMask", false, false, true, 2, 2, 0, 0, "a required buffer pointer is null"},
        BadMaskCall{"ZeroWidth", false, false, false, 0, 2, 0, 0, "non-positive width/height in the header"},
        BadMaskCall{"NegativeHeight", false, false, false, 2, -2, 0, 0, "non-positive width/height in the header"},
        BadMaskCall{"TwoToThe31Pixels", false, false, false, 65536, 32768, 0, 0, "image of 2^31 pixels or more"},
        BadMaskCall{"StartAtWidth", false, false, false, 2, 2, 2, 0, "start pixel is outside the image"},
        BadMaskCall{"StartAboveArray", false, false, false, 2, 2, 0, -1, "start pixel is outside the image"},
        BadMaskCall{"HalfTransparentSeed", false, false, false, 2, 2, 1, 0,
                    "seed pixel alpha is neither fully opaque nor fully transparent (128) -- can't tell what to "
                    "match"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrin::test
