// EstimateBorders through the C interface, and the frame search against its
// literal form.
#include <gtest/gtest.h>

#include <random>

#include "../../../tools/grid-corpus/corpus.hpp"
#include "extension/grid/fixtures.hpp"
#include "grid/borders/border_estimate.hpp"

namespace tavrin::test {
namespace {

constexpr Rgb kWhite{255, 255, 255}, kInk{20, 20, 20}, kTint{200, 120, 90};

struct Result {
  double rc;
  int32_t left, top, right, bottom;
};

Result run_block(Image& im, int tolerance, int size = TAVRIN_GRID_BORDERS_SIZE) {
  unsigned char block[TAVRIN_GRID_BORDERS_SIZE] = {};
  ext::Block b(block);
  b.set_u64(TAVRIN_GRID_BORDERS_IMAGE_PIXELS, reinterpret_cast<uintptr_t>(im.rgba.data()));
  b.set_i32(TAVRIN_GRID_BORDERS_IMAGE_WIDTH, im.width);
  b.set_i32(TAVRIN_GRID_BORDERS_IMAGE_HEIGHT, im.height);
  for (int off = TAVRIN_GRID_BORDERS_LEFT; off < TAVRIN_GRID_BORDERS_SIZE; off += 4) b.set_i32(off, 777);
  const double rc = EstimateBorders(block, TAVRIN_GRID_BLOCK_MODE, size, tolerance);
  return {rc, b.i32(TAVRIN_GRID_BORDERS_LEFT), b.i32(TAVRIN_GRID_BORDERS_TOP), b.i32(TAVRIN_GRID_BORDERS_RIGHT),
          b.i32(TAVRIN_GRID_BORDERS_BOTTOM)};
}

void expect_rect(const Result& r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.right, right);
  EXPECT_EQ(r.bottom, bottom);
}

// A white page with a framed chart: frame rows 10 and 49, columns 8 and 71.
Image framed_page() {
  Image im(80, 60, kWhite);
  for (int x = 8; x <= 71; ++x) im.set(x, 10, kInk), im.set(x, 49, kInk);
  for (int y = 10; y <= 49; ++y) im.set(8, y, kInk), im.set(71, y, kInk);
  fill_rect(im, 20, 20, 30, 30, kTint);
  return im;
}

TEST_F(GridTest, BordersFindsTheDrawnFrame) {
  Image im = framed_page();
  const Result r = run_block(im, 5);
  EXPECT_EQ(r.rc, 1.0);
  expect_rect(r, 8, 10, 71, 49);
}

TEST_F(GridTest, BordersOpenCornersFallBackToTheBoundingBox) {
  Image im = framed_page();
  // Open every corner by 4 pixels: the frame pair is refused.
  for (int d = 0; d < 4; ++d) {
    for (int x : {8 + d, 71 - d}) im.set(x, 10, kWhite), im.set(x, 49, kWhite);
    for (int y : {10 + d, 49 - d}) im.set(8, y, kWhite), im.set(71, y, kWhite);
  }
  const Result r = run_block(im, 5);
  EXPECT_EQ(r.rc, 1.0);
  expect_rect(r, 8, 10, 71, 49);
  // The bounding box, not a frame: a pixel outside the frame widens it.
  im.set(2, 55, kTint);
  const Result wider = run_block(im, 5);
  EXPECT_EQ(wider.left, 2);
  EXPECT_EQ(wider.bottom, 55);
}

// A scanned chart page: tinted noisy paper, a 20 x 15 grid of 12-pixel cells
// at (60, 50), margin numbers, a footer line of text; tilted when asked.
Image scanned_page(unsigned seed, double degrees) {
  const Rgb paper{236, 232, 220};
  Image im(420, 320, paper);
  auto box = [&im](int x, int y, int w, int h, Rgb c) { fill_rect(im, x, y, x + w - 1, y + h - 1, c); };
  box(62, 52, 60, 40, kTint);
  for (int c = 0; c <= 20; ++c) box(60 + c * 12, 50, 1, 181, kInk);
  for (int r = 0; r <= 15; ++r) box(60, 50 + r * 12, 241, 1, kInk);
  for (int n = 1; n <= 2; ++n) box(56 + n * 120, 38, 7, 8, kInk);  // column numbers
  box(40, 166, 10, 8, kInk);                                        // a row number
  for (int w = 0; w < 14; ++w) box(60 + w * 18, 290, 12, 6, kInk);  // footer
  if (degrees != 0) {
    gridcorpus::Warp warp{degrees};
    im = gridcorpus::warp(im, warp, paper);
  }
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0, 6);
  for (std::size_t i = 0; i < im.rgba.size(); ++i)
    if (i % 4 != 3) im.rgba[i] = static_cast<uint8_t>(std::clamp(im.rgba[i] + noise(rng), 0.0, 255.0));
  return im;
}

TEST_F(GridTest, BordersOfAScanAreTheOutermostGridLines) {
  for (const double degrees : {0.0, 0.8}) {
    SCOPED_TRACE(degrees);
    Image im = scanned_page(3, degrees);
    const Result r = run_block(im, 5);
    ASSERT_EQ(r.rc, 1.0);
    // The grid spans 60..300 x 50..230; turned, its corners move by up to
    // 240 x sin(0.8 degrees) = 3.4 pixels.
    const int slack = degrees == 0 ? 2 : 5;
    EXPECT_NEAR(r.left, 60, slack);
    EXPECT_NEAR(r.top, 50, slack);
    EXPECT_NEAR(r.right, 300, slack);
    EXPECT_NEAR(r.bottom, 230, slack);
  }
  // A clean page keeps the designed rectangle exactly.
  Image clean = framed_page();
  expect_rect(run_block(clean, 5), 8, 10, 71, 49);
}

// A chart 240 pixels wide on a 284-pixel page (just under the 85 % of a
// frame row), 20 x 16 cells of 12 pixels at (22, 40), white cells but for a
// band of filled rows 5 to 10, and a row number beside the band's first and
// last row: those rows reach 85 %, so the frame search takes the band for
// the frame.
Image filled_band_page() {
  Image im(284, 280, kWhite);
  fill_rect(im, 22, 100, 262, 172, kTint);
  for (int c = 0; c <= 20; ++c) fill_rect(im, 22 + c * 12, 40, 22 + c * 12, 232, kInk);
  for (int r = 0; r <= 16; ++r) fill_rect(im, 22, 40 + r * 12, 262, 40 + r * 12, kInk);
  fill_rect(im, 4, 100, 12, 106, kInk);
  fill_rect(im, 4, 166, 12, 172, kInk);
  return im;
}

TEST_F(GridTest, BordersSettleOnTheGridsOuterLines) {
  struct Case {
    const char* name;
    Image picture;
    int left, top, right, bottom;
  };
  const Case cases[] = {
      // The designed step's frame cuts the grid through its filled band.
      {"frame inside filled cells", filled_band_page(), 22, 40, 262, 232},
      // The outer rule is as light as the paper: the outer cells are the
      // chart's edge; title and footer stay out.
      {"light rules on dark fabric", dark_fabric_page(), 40, 40, 256, 232},
      // Rows of fabric go on past the last rule read, up to the paper.
      {"rules of the last rows lost", lost_rows_page(), 40, 40, 256, 232},
      // Near-black rules on deep blue cells, lost in the luma: the lower
      // rows are read from the pixels' brightest channel.
      {"dark rules on deep blue cells", deep_cells_page(), 40, 40, 280, 232},
      // The luma's columns fitted to the red strokes as well (a third of the
      // rows' pitch): the brightest channel's square grid is taken.
      {"red symbols over the light cells", deep_cells_page(true), 40, 40, 280, 232},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image im = c.picture;
    const Result r = run_block(im, 5);
    ASSERT_EQ(r.rc, 1.0);
    EXPECT_NEAR(r.left, c.left, 2);
    EXPECT_NEAR(r.top, c.top, 2);
    EXPECT_NEAR(r.right, c.right, 2);
    EXPECT_NEAR(r.bottom, c.bottom, 2);
  }
}

TEST_F(GridTest, BordersUniformAndToleranceEdges) {
  Image im(30, 20, kTint);
  Result r = run_block(im, 5);
  EXPECT_EQ(r.rc, -1.0);
  EXPECT_EQ(r.left, 777);  // nothing written
  // A difference equal to the tolerance still matches the border colour.
  im.set(10, 5, {uint8_t(kTint.r + 5), kTint.g, kTint.b});
  EXPECT_EQ(run_block(im, 5).rc, -1.0);
  r = run_block(im, 4);
  EXPECT_EQ(r.rc, 1.0);
  expect_rect(r, 10, 5, 10, 5);
  // A negative tolerance makes every pixel content: the whole picture (the
  // full rows and columns also make it a frame).
  r = run_block(im, -1);
  EXPECT_EQ(r.rc, 1.0);
  expect_rect(r, 0, 0, 29, 19);
}

TEST_F(GridTest, BordersOneRowUsesTheBoundingBox) {
  Image im(20, 1, kWhite);
  for (int x = 3; x < 20; ++x) im.set(x, 0, kInk);
  const Result r = run_block(im, 5);
  EXPECT_EQ(r.rc, 1.0);
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.right, 19);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, 0);
}

TEST_F(GridTest, BordersArgumentFailures) {
  Image im = framed_page();
  EXPECT_EQ(run_block(im, 5, 31).rc, -1.0);
  EXPECT_EQ(run_block(im, 5, 32).rc, 1.0);
  EXPECT_EQ(EstimateBorders(nullptr, -1, 32, 5), -1.0);
  unsigned char block[TAVRIN_GRID_BORDERS_SIZE] = {};
  ext::Block b(block);
  EXPECT_EQ(EstimateBorders(block, -1, 32, 5), -1.0);  // null pixels
  b.set_u64(0, reinterpret_cast<uintptr_t>(im.rgba.data()));
  b.set_i32(TAVRIN_GRID_BORDERS_IMAGE_WIDTH, 80);
  b.set_i32(TAVRIN_GRID_BORDERS_IMAGE_HEIGHT, 0);
  EXPECT_EQ(EstimateBorders(block, -1, 32, 5), -1.0);
  b.set_i32(TAVRIN_GRID_BORDERS_IMAGE_WIDTH, 1 << 16);
  b.set_i32(TAVRIN_GRID_BORDERS_IMAGE_HEIGHT, 1 << 15);  // 2^31 pixels
  EXPECT_EQ(EstimateBorders(block, -1, 32, 5), -1.0);
  EXPECT_EQ(EstimateBorders(block, -1, std::nan(""), 5), -1.0);
}

TEST_F(GridTest, BordersPlainModeOverwritesTheFirstPixels) {
  // Plain mode: 3 pixels fail, a count that is no multiple of the width fails,
  // 4 pixels are accepted and overwritten with the results.
  Image four(4, 1, kWhite);
  four.set(2, 0, kInk);
  const std::vector<uint8_t> before = four.rgba;
  EXPECT_EQ(EstimateBorders(four.rgba.data(), 4, 3, 5), -1.0);
  EXPECT_EQ(EstimateBorders(four.rgba.data(), 3, 4, 5), -1.0);
  EXPECT_EQ(EstimateBorders(four.rgba.data(), 0, 4, 5), -1.0);
  EXPECT_EQ(four.rgba, before);
  ASSERT_EQ(EstimateBorders(four.rgba.data(), 4, 4, 5), 1.0);
  const int32_t* r = reinterpret_cast<const int32_t*>(four.rgba.data());
  EXPECT_EQ(r[0], 2);
  EXPECT_EQ(r[1], 0);
  EXPECT_EQ(r[2], 2);
  EXPECT_EQ(r[3], 0);

  Image page = framed_page();
  ASSERT_EQ(EstimateBorders(page.rgba.data(), page.width, page.width * page.height, 5), 1.0);
  r = reinterpret_cast<const int32_t*>(page.rgba.data());
  EXPECT_EQ(r[0], 8);
  EXPECT_EQ(r[1], 10);
  EXPECT_EQ(r[2], 71);
  EXPECT_EQ(r[3], 49);
}

// Corpus pictures whose chart rectangle the grid lines settle: within 2
// pixels of the truth on every side.
TEST_F(GridTest, BordersSettleOnCorpusPictures) {
  struct Case {
    const char* category;
    unsigned seed;
    const char* why;
  };
  const Case cases[] = {
      // Dark rules 3 pixels wide on a whole-pixel pitch of 10: a level
      // page's rows fill only 10 of the folded period's bins, and the empty
      // ones must not count as dark (which took the light cell middles for
      // the rules, half a pitch off).
      {"noise", 24, "dark rules on a whole-pixel pitch"},
      // The designed frame lies 4 to 6 pixels round the whole grid, within
      // half a pitch of its outer lines, with paper between.
      {"jpeg", 12, "a frame a few pixels round the grid"},
      // The lines' rectangle reaches the outer lines' outer edge, not a
      // pixel beyond it.
      {"light", 2, "light lines' outer edge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    gridcorpus::CorpusCase picture = gridcorpus::make_case(c.category, c.seed, 1200);
    ASSERT_TRUE(picture.hasMargin);
    const Result r = run_block(picture.picture, 5);
    ASSERT_EQ(r.rc, 1.0);
    EXPECT_NEAR(r.left, picture.left, 2);
    EXPECT_NEAR(r.top, picture.top, 2);
    EXPECT_NEAR(r.right, picture.right, 2);
    EXPECT_NEAR(r.bottom, picture.bottom, 2);
  }
}

TEST_F(GridTest, BordersFramedChartFromTheRenderer) {
  ChartSpec spec;
  spec.columns = 30;
  spec.rows = 25;
  spec.pitch = 9.5;
  spec.margin = 20;
  spec.frame = true;
  Chart chart = gridcorpus::render_chart(spec);
  const Result r = run_block(chart.image, 5);
  EXPECT_EQ(r.rc, 1.0);
  expect_rect(r, chart.left, chart.top, chart.right, chart.bottom);
}

// The frame search reads column counts from per-frame-row prefix sums; the
// literal form scans the column for every pair tried. Both must agree.
bool literal_frame(const ext::grid::BorderPicture& pic, const std::vector<int32_t>& counts,
                   ext::grid::BorderRect& out) {
  std::vector<int32_t> rows;
  for (int y = 0; y < pic.height; ++y)
    if (double(counts[y]) / double(pic.width) >= 0.85) rows.push_back(y);
  const auto fraction = [&](int x, int top, int bottom) {
    int n = 0;
    for (int y = top; y <= bottom; ++y) n += pic.differs(x, y);
    return double(n) / double(bottom - top + 1);
  };
  for (std::size_t t = 0; t < rows.size(); ++t)
    for (std::size_t b = rows.size(); b-- > t + 1;) {
      const int top = rows[t], bottom = rows[b];
      int left = -1;
      for (int x = 0; x < pic.width && left < 0; ++x)
        if (fraction(x, top, bottom) >= 0.85) left = x;
      if (left < 0) continue;
      int right = left;
      for (int x = pic.width - 1; x >= left; --x)
        if (fraction(x, top, bottom) >= 0.85) {
          right = x;
          break;
        }
      if (CornerHasDifference(pic, right, top) && CornerHasDifference(pic, left, bottom) &&
          CornerHasDifference(pic, right, bottom) && CornerHasDifference(pic, left, top)) {
        out = {left, top, right, bottom};
        return true;
      }
    }
  return false;
}

TEST_F(GridTest, BordersFrameSearchMatchesTheLiteralForm) {
  ext::SetProcessorCountForTesting(2, true);
  std::mt19937 rng(7);
  for (int trial = 0; trial < 150; ++trial) {
    const int w = 3 + int(rng() % 30), h = 2 + int(rng() % 30);
    Image im(w, h, kWhite);
    // Mostly-full rows and columns with holes, so many frame-row pairs exist.
    const int density = 70 + int(rng() % 30);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (int(rng() % 100) < density && (x + y) > 0) im.set(x, y, kInk);
    const ext::grid::BorderPicture pic(im.rgba.data(), w, h, 5);
    const auto counts = ext::grid::CountRowDifferences(pic);
    ext::grid::BorderRect b;
    const bool fb = literal_frame(pic, counts, b);
    // Prefix counts only, direct scans only, and a switch part-way.
    for (int64_t budget : {int64_t{0}, int64_t{1} << 40, int64_t{w * 3}}) {
      ext::grid::BorderRect a;
      const bool fa = ext::grid::FindBorderFrame(pic, counts, a, budget);
      ASSERT_EQ(fa, fb) << "trial " << trial << " budget " << budget;
      if (fa) {
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.top, b.top);
        EXPECT_EQ(a.right, b.right);
        EXPECT_EQ(a.bottom, b.bottom);
      }
    }
  }
}

TEST_F(GridTest, BordersBlockSplitDoesNotChangeTheResult) {
  Chart chart = gridcorpus::render_chart(ChartSpec{.columns = 12, .rows = 9, .pitch = 7, .margin = 10});
  Result r16 = run_block(chart.image, 5);
  ext::SetProcessorCountForTesting(0, true);  // reports 0 -> 4 blocks
  Result r4 = run_block(chart.image, 5);
  EXPECT_EQ(r16.rc, 1.0);
  expect_rect(r4, r16.left, r16.top, r16.right, r16.bottom);
}

}  // namespace
}  // namespace tavrin::test
