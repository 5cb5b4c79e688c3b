// Back-stitch pixel fill rules: the catalogue's expansion, and the export
// through the library's C interface.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "backstitch/fill_rules.hpp"
#include "extension/backstitch/drawing.hpp"

namespace tavrin::test {
namespace {

// Checks how the fill catalogue expands into oriented rules, then runs the fill on small drawings
// through the C interface and compares the pixels. The fill works in place, so one picture is both
// input and output, and the expected image has to come from a copy made before the call. The
// return value counts filled pixels, while a refused call gives -1 and must touch neither the
// pixels nor the log.
constexpr Rgba kInk{10, 20, 30, 255};

TEST(FillBackStitchRules, ExpandIntoTheirOrientedRules) {
  const ext::backstitch::FillRuleSet set = ext::backstitch::expand_fill_rules();
  // Groups rules by the part of the name before the first space, so "diag-step rot90 mirrored"
  // counts towards "diag-step". A name without a space is its own group.
  const auto per_base = [](const std::vector<ext::backstitch::OrientedRule>& rules) {
    std::map<std::string, int> n;
    for (const auto& r : rules) ++n[r.name.substr(0, r.name.find(' '))];
    return n;
  };
  EXPECT_EQ(set.centred.size(), 52u);
  EXPECT_EQ(per_base(set.centred), (std::map<std::string, int>{{"diag-step", 8},
                                                               {"diag-step-2", 4},
                                                               {"diag-step-4", 8},
                                                               {"diag-notch-w", 8},
                                                               {"corner-nw-s", 8},
                                                               {"bar-neck-3", 8},
                                                               {"bar-neck-2", 8}}));
  EXPECT_EQ(set.anchored.size(), 38u);
  const std::map<std::string, int> anchored = per_base(set.anchored);
  EXPECT_EQ(anchored.at("diag-step-half"), 8);
  EXPECT_EQ(anchored.at("vert-step"), 4);
  EXPECT_EQ(anchored.at("corner-cap-nw"), 4);
  EXPECT_EQ(anchored.at("nub-cap-nw"), 4);
  for (const char* two : {"diag-thicken-4", "diag-thicken-3", "diag-thicken-8", "diag-thicken-8b"}) {
    EXPECT_EQ(anchored.at(two), 2) << two;
  }
  // The names checked above account for 28 of the 38 anchored rules and 8 of the 18 names. The
  // other 10 names share 10 rules, so each of them has exactly one orientation.
  EXPECT_EQ(anchored.size(), 18u);
  EXPECT_EQ(set.deletion.size(), 7u);
  EXPECT_EQ(set.normalisation.size(), 2u);

  std::vector<std::string> names;
  for (const auto* list : {&set.normalisation, &set.centred, &set.anchored, &set.deletion}) {
    for (const auto& r : *list) names.push_back(r.name);
  }
  // Pins the spelling of the names: the rotation comes first, then "mirrored" if the rule is
  // flipped. The normalising rule is the exception, with "mirrored" standing alone.
  for (const char* name : {"diag-normalize-8 rot0", "diag-normalize-8 mirrored", "diag-step rot0", "diag-step rot270",
                           "diag-step rot90 mirrored", "diag-step-2 rot180", "diag-step-half rot270 mirrored",
                           "vert-step rot180", "bar-thicken-7row rot0", "delete-center-stem rot0 mirrored",
                           "delete-center-stem-long rot0", "delete-bar-end-right rot0 mirrored"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
}

// Describes the picture's own size in a fresh block, so a test can't pass a size that disagrees
// with its buffer. The pixels are changed through the pointer, and the caller reads the outcome
// from the same picture.
double fill(Picture& p) {
  uint8_t block[TAVRIN_BS_FILL_SIZE];
  ext::Block b(block);
  b.set_i32(TAVRIN_BS_FILL_WIDTH, p.width);
  b.set_i32(TAVRIN_BS_FILL_HEIGHT, p.height);
  return FillBackStitchPixels(block, p.data());
}

// Two workers: a call applies about 150 rules, each fanned out anew.
class FillBackStitchPixelsTest : public LogFolderFixture {
 protected:
  void SetUp() override {
    LogFolderFixture::SetUp();
    ext::SetProcessorCountForTesting(2, true);
  }
};

TEST_F(FillBackStitchPixelsTest, Pictures) {
  struct Case {
    const char* name;
    int w, h;
    std::function<void(Picture&)> draw;
    std::function<void(Picture&)> expected;  // applied to a copy of the drawing
    double result;
  } cases[] = {
      {"no ink", 24, 24, [](Picture&) {}, [](Picture&) {}, 0},
      {"vertical line at x mod 8 = 3 gains its left column", 24, 32,
       [](Picture& p) { p.fill_rect(11, 8, 1, 16, kInk); },
       [](Picture& p) { p.fill_rect(10, 8, 1, 16, {128, 0, 0, 255}); }, 16},
      {"row at y mod 8 = 6 gains the row above", 32, 24, [](Picture& p) { p.fill_rect(8, 14, 16, 1, kInk); },
       [](Picture& p) { p.fill_rect(8, 13, 16, 1, {145, 30, 180, 255}); }, 16},
      {"two-pixel bar in columns 8-9 moves left", 24, 16, [](Picture& p) { p.fill_rect(8, 4, 2, 6, kInk); },
       [](Picture& p) {
         // The bar moves from columns 8-9 to 7-8 in its own ink. The result stays 0, so moved
         // pixels don't count as filled.
         p.fill_rect(7, 4, 2, 6, kInk);
         // The vacated column loses its alpha but keeps its colour channels. Comparing whole
         // pixels would fail if they were zeroed too.
         p.fill_rect(9, 4, 1, 6, {kInk.r, kInk.g, kInk.b, 0});
       },
       0},
      {"two-pixel bar in columns 0-1 stays", 24, 16, [](Picture& p) { p.fill_rect(0, 4, 2, 6, kInk); },
       [](Picture&) {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p(c.w, c.h);
    c.draw(p);
    Picture expected = p;
    c.expected(expected);
    EXPECT_EQ(fill(p), c.result);
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) EXPECT_EQ(p.at(x, y), expected.at(x, y)) << x << "," << y;
    }
  }
  // Five fills have run by now and the file still equals one line, so a call must not append a
  // further copy.
  EXPECT_EQ(read_text(ext::OperationDebugLog::path_for(TAVRIN_BS_FILL_LOG)),
            "debugColors flag: 1 -- debug fill colors are ON for this run\n");
}

TEST_F(FillBackStitchPixelsTest, CellDiagonalBecomesTheNormalisedBand) {
  Picture p(16, 16);
  for (int i = 0; i < 8; ++i) p.set(8 + i, i, kInk);  // from the top-left pixel of cell (1, 0)
  p.set(8 + 3, 0, kInk);                               // beside the band: cleared
  EXPECT_GT(fill(p), 0);
  const Rgba normalised{230, 25, 75, 255};
  for (int y = 0; y < 8; ++y) {
    for (int x = 8; x < 16; ++x) {
      // Signed distance from the diagonal along the row. In row 0, x = 9 gives 1 and lies in the
      // band, while x = 10 gives 2 and must be transparent.
      const int d = x - 8 - y;
      const bool band = (d >= -1 && d <= 1);
      if (band) {
        EXPECT_EQ(p.at(x, y), normalised) << x << "," << y;
      } else if (d == 2 || d == -2) {
        EXPECT_EQ(p.at(x, y).a, 0) << x << "," << y;
      }
    }
  }
}

TEST_F(FillBackStitchPixelsTest, SizesAndAddresses) {
  Picture wide(20000, 1), tall(1, 20000);
  EXPECT_EQ(fill(wide), 0);
  EXPECT_EQ(fill(tall), 0);
  // The accepted calls above may have left a log. It has to go first, or the final check couldn't
  // show that refused calls write none.
  std::filesystem::remove(ext::OperationDebugLog::path_for(TAVRIN_BS_FILL_LOG));
  Picture p(8, 8, kInk);
  const auto before = p.bytes;
  uint8_t block[TAVRIN_BS_FILL_SIZE];
  ext::Block b(block);
  // Each pair breaks one side at a time. The buffer holds just 64 pixels, so a size such as 20001
  // x 1 has to be refused before any pixel is read.
  for (auto [w, h] : {std::pair{20001, 1}, {1, 20001}, {0, 8}, {8, -1}}) {
    b.set_i32(TAVRIN_BS_FILL_WIDTH, w);
    b.set_i32(TAVRIN_BS_FILL_HEIGHT, h);
    EXPECT_EQ(FillBackStitchPixels(block, p.data()), -1) << w << "x" << h;
  }
  // Restores a valid size, leaving the null pointer as the sole reason for the next two refusals.
  b.set_i32(TAVRIN_BS_FILL_WIDTH, 8);
  b.set_i32(TAVRIN_BS_FILL_HEIGHT, 8);
  EXPECT_EQ(FillBackStitchPixels(block, nullptr), -1);
  EXPECT_EQ(FillBackStitchPixels(nullptr, p.data()), -1);
  EXPECT_EQ(p.bytes, before);
  EXPECT_FALSE(std::filesystem::exists(ext::OperationDebugLog::path_for(TAVRIN_BS_FILL_LOG)));
}

}  // namespace
}  // namespace tavrin::test
