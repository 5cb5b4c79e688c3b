// The stitch-count estimate: its steps on small profiles, and the export
// through the C interface with its log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "extension/grid/fixtures.hpp"
#include "grid/stitch/stitch_count.hpp"

namespace tavrin::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace g = ext::grid;

TEST_F(GridTest, StitchMedianMadIsTheUpperMedian) {
  double median = 0, mad = 0;
  g::ComputeMedianMAD({1, 2, 3, 4}, median, mad);
  EXPECT_EQ(median, 3);
  EXPECT_DOUBLE_EQ(mad, 1.4826);
  g::ComputeMedianMAD({7.5}, median, mad);
  EXPECT_EQ(median, 7.5);
  EXPECT_EQ(mad, 0);
  EXPECT_THAT(stitch_log(), HasSubstr("    ComputeMedianMAD: median=3.000000 mad(scaled)=1.482600"));
}

TEST_F(GridTest, StitchFundamentalSpacing) {
  const std::vector<double> flat(40, 2.0);
  EXPECT_EQ(g::EstimateFundamentalSpacing(flat, 5, 10), 6);  // equal neighbours count as a peak
  EXPECT_EQ(g::EstimateFundamentalSpacing(flat, 5, 6), 5);   // only the end lags: global best
  EXPECT_THAT(stitch_log(), HasSubstr("fundamentalSpacing=5 (fallback: global best lag)"));
  // Peaks every 10: the first strong local peak is 10, not 20 or 30.
  std::vector<double> comb(200, 0.0);
  for (int i = 0; i < 200; i += 10) comb[i] = 5;
  EXPECT_EQ(g::EstimateFundamentalSpacing(comb, 5, 50), 10);
  // Lags at or beyond the length have autocorrelation 0, above lag 5's
  // negative value: 6 is the first local peak.
  EXPECT_EQ(g::EstimateFundamentalSpacing({1, 0, 1, 0, 1, 0}, 5, 8), 6);
}

TEST_F(GridTest, StitchPeakPipeline) {
  // One value above median + MAD (1 + 1.4826 on this 0/1 comb): one
  // candidate.
  std::vector<double> p(30, 0.0);
  for (int i = 1; i < 30; i += 2) p[i] = 1;
  p[12] = 9;
  EXPECT_EQ(g::FindCandidatePeaks(p, 3), (std::vector<int32_t>{12}));
  // A flat top two wide gives two candidates; suppression keeps the lower.
  p[13] = 9;
  const auto c = g::FindCandidatePeaks(p, 3);
  EXPECT_EQ(c, (std::vector<int32_t>{12, 13}));
  EXPECT_EQ(g::SuppressPeaks(p, c, 2), (std::vector<int32_t>{12}));
  // Exactly minSpacing apart: both accepted; one closer: only the stronger.
  std::vector<double> q(40, 0.0);
  q[10] = 5;
  q[15] = 4;
  q[24] = 6;
  EXPECT_EQ(g::SuppressPeaks(q, {10, 15, 24}, 5), (std::vector<int32_t>{10, 15, 24}));
  EXPECT_EQ(g::SuppressPeaks(q, {10, 15, 24}, 6), (std::vector<int32_t>{10, 24}));
  EXPECT_THAT(stitch_log(), HasSubstr("  SuppressPeaks: minSpacing=6 candidates in=3 accepted out=2"));
}

TEST_F(GridTest, StitchMergeCloseLines) {
  std::vector<double> p(40, 0.0);
  p[20] = 1;
  p[22] = 3;
  EXPECT_EQ(g::MergeCloseLines(p, {10, 20, 22, 30}), (std::vector<int32_t>{10, 22, 30}));
  EXPECT_THAT(stitch_log(), HasSubstr("  MergeCloseLines: merging 20 and 22 (gap=2 < threshold=3) -- keeping 22"));
  EXPECT_THAT(stitch_log(), HasSubstr("  MergeCloseLines: total merges=1 lines remaining=3"));
  // Two lines: unchanged, no log line. Median gap 4: threshold 1, no merge.
  EXPECT_EQ(g::MergeCloseLines(p, {3, 4}), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(g::MergeCloseLines(p, {0, 4, 8, 9}), (std::vector<int32_t>{0, 4, 8, 9}));
}

std::vector<int32_t> tens(std::initializer_list<int32_t> skip = {}, std::initializer_list<int32_t> extra = {}) {
  std::vector<int32_t> out;
  for (int32_t x = 10; x <= 100; x += 10)
    if (std::find(skip.begin(), skip.end(), x) == skip.end()) out.push_back(x);
  out.insert(out.end(), extra.begin(), extra.end());
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(GridTest, StitchLatticeSnap) {
  std::vector<double> scores(120, 1.0);
  // Seven lines: untouched.
  const std::vector<int32_t> seven{10, 20, 30, 40, 50, 60, 70};
  EXPECT_EQ(g::SnapLinesToLattice(scores, seven, 120), seven);
  EXPECT_THAT(stitch_log(), HasSubstr("fewer than 8 lines -- too few"));
  // 50 missing: synthesized.
  EXPECT_EQ(g::SnapLinesToLattice(scores, tens({50}), 120), tens());
  EXPECT_THAT(stitch_log(), HasSubstr("slots=10 matched=9 synthesized=1 dropped=0 coverage=0.900000"));
  EXPECT_THAT(stitch_log(), HasSubstr("1 lattice slot(s) had no detection"));
  // A weak line at 55 is dropped.
  scores[55] = 0.5;
  EXPECT_EQ(g::SnapLinesToLattice(scores, tens({}, {55}), 120), tens());
  EXPECT_THAT(stitch_log(), HasSubstr("matched=10 synthesized=0 dropped=1 coverage=1.000000"));
  // Half the slots unmatched: rejected, the input comes back.
  // Sixteen slots, nine matched: coverage 0.5625, rejected after the
  // summary.
  const std::vector<int32_t> sparse{0, 10, 20, 30, 40, 50, 60, 70, 150};
  EXPECT_EQ(g::SnapLinesToLattice(std::vector<double>(300, 1.0), sparse, 300), sparse);
  EXPECT_THAT(stitch_log(), HasSubstr("slots=16 matched=9 synthesized=7 dropped=0 coverage=0.562500"));
  EXPECT_THAT(stitch_log(), HasSubstr("Rejecting the lattice"));
}

// A region whose rows are one background luma with chosen rows darker or
// lighter.
Image rows_picture(int w, int h, uint8_t background, std::initializer_list<std::pair<int, uint8_t>> rows) {
  Image im(w, h, {background, background, background});
  for (auto [y, v] : rows)
    for (int x = 0; x < w; ++x) im.set(x, y, {v, v, v});
  return im;
}

TEST_F(GridTest, StitchDarknessProfiles) {
  std::vector<double> rows, cols;
  Image flat(20, 15, {90, 140, 30});
  g::ComputeDarknessScores({flat.rgba.data(), 20, 20, 15}, rows, cols);
  EXPECT_EQ(rows, std::vector<double>(15, 0.0));
  EXPECT_EQ(cols, std::vector<double>(20, 0.0));

  // A dark row scores its depth; the rows four away score 0.
  Image dark = rows_picture(16, 20, 200, {{10, 150}});
  g::ComputeDarknessScores({dark.rgba.data(), 16, 16, 20}, rows, cols);
  EXPECT_NEAR(rows[10], 50.0, 1e-9);
  EXPECT_EQ(rows[6], 0.0);
  EXPECT_EQ(rows[14], 0.0);
  // A light row scores 0 itself and half its height four rows away.
  Image light = rows_picture(16, 20, 100, {{10, 160}});
  g::ComputeDarknessScores({light.rgba.data(), 16, 16, 20}, rows, cols);
  EXPECT_EQ(rows[10], 0.0);
  EXPECT_NEAR(rows[6], 30.0, 1e-9);
  EXPECT_NEAR(rows[14], 30.0, 1e-9);
  // One row: every row score 0, columns still scored (a dark column 5).
  Image one(12, 1, {200, 200, 200});
  one.set(5, 0, {100, 100, 100});
  g::ComputeDarknessScores({one.rgba.data(), 12, 12, 1}, rows, cols);
  EXPECT_EQ(rows, std::vector<double>(1, 0.0));
  EXPECT_NEAR(cols[5], 100.0, 1e-9);
  // A crop reads through the stride.
  g::ComputeDarknessScores({dark.rgba.data() + 4 * 3, 16, 8, 20}, rows, cols);
  EXPECT_NEAR(rows[10], 50.0, 1e-9);
  EXPECT_THAT(stitch_log(), HasSubstr("ComputeDarknessScores: width=8 height=20 stride=16"));
}

TEST_F(GridTest, StitchDarknessWorkerSplitDoesNotMatter) {
  Chart chart = gridcorpus::render_chart(ChartSpec{.columns = 3, .rows = 2, .pitch = 6});
  gridcorpus::add_noise(chart.image, 8, 3);
  std::vector<double> r16, c16, r1, c1;
  const Image& im = chart.image;
  ASSERT_EQ(im.height, 13);
  ext::SetProcessorCountForTesting(16, true);
  g::ComputeDarknessScores({im.rgba.data(), im.width, im.width, im.height}, r16, c16);
  ext::SetProcessorCountForTesting(1, true);
  g::ComputeDarknessScores({im.rgba.data(), im.width, im.width, im.height}, r1, c1);
  EXPECT_EQ(r16, r1);
  EXPECT_EQ(c16, c1);
}

TEST_F(GridTest, StitchAxisLinesSinglePeakFails) {
  std::vector<double> p(100, 0.0);
  for (int i = 1; i < 100; i += 2) p[i] = 1;
  p[40] = 8;
  std::vector<int32_t> lines{1, 2, 3};
  double confidence = 0.5;
  g::EstimateAxisLines(p, 100, lines, confidence);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(confidence, 0);
  EXPECT_THAT(stitch_log(), HasSubstr("  fewer than 2 rough candidates -- axis fails, confidence=0."));
}

struct CrossCase {
  const char* name;
  int32_t width, height, stitchW, stitchH;
  double wc, hc;
  int32_t expectW, expectH;
  double expectWc, expectHc;
};

TEST_F(GridTest, StitchCrossAxisCheck) {
  const CrossCase cases[] = {
      // Only the width trusted: 300 / 29 per cell, 200 / that = 19.33 -> 19.
      {"trusted width", 300, 200, 29, 10, 0.95, 0.5, 29, 19, 0.95, 0.855},
      {"trusted height", 200, 300, 10, 29, 0.5, 0.95, 19, 29, 0.855, 0.95},
      // Cell ratio exactly 1.8 / 2.2 is harmonic; a tie trusts the width.
      {"ratio 1.8", 180, 90, 18, 5, 0.5, 0.5, 18, 9, 0.5, 0.375},
      {"ratio 2.2", 220, 110, 22, 5, 0.4, 0.6, 10, 5, 0.45, 0.6},
      // Ratio 1.4: no penalty; ratio 1.5: both scaled by 1.4 / 1.5.
      {"ratio 1.43", 140, 100, 14, 10 * 10 / 14, 0.5, 0.5, 14, 7, 0.5 * 1.4 / (100.0 / 7 / 10), 0.5 * 1.4 / (100.0 / 7 / 10)},
      {"ratio 1.5", 150, 100, 15, 10 * 2 / 3, 0.6, 0.3, 15, 6, 0.6 * 1.4 / (100.0 / 6 / 10), 0.3 * 1.4 / (100.0 / 6 / 10)},
      {"both trusted, square", 100, 100, 10, 10, 0.95, 0.92, 10, 10, 0.95, 0.92},
  };
  for (const CrossCase& c : cases) {
    g::StitchEstimate est{c.stitchW, c.stitchH, c.wc, c.hc};
    g::CrossAxisCheck(c.width, c.height, est);
    EXPECT_EQ(est.width, c.expectW) << c.name;
    EXPECT_EQ(est.height, c.expectH) << c.name;
    EXPECT_NEAR(est.widthConfidence, c.expectWc, 1e-9) << c.name;
    EXPECT_NEAR(est.heightConfidence, c.expectHc, 1e-9) << c.name;
  }
  // The 1.4 case: exactly 1.4 gives penalty 1.
  g::StitchEstimate est{14, 10, 0.5, 0.5};
  g::CrossAxisCheck(196, 100, est);
  EXPECT_EQ(est.widthConfidence, 0.5);
  EXPECT_THAT(stitch_log(), HasSubstr("crossAxisPenalty=1.000000"));
}

// A darkness profile with a peak of `height` every `pitch` positions.
std::vector<double> peaks_every(int length, int pitch, double height = 10) {
  std::vector<double> p(static_cast<std::size_t>(length), 0.1);
  for (int i = 0; i < length; i += pitch) p[static_cast<std::size_t>(i)] = height;
  return p;
}

std::vector<int32_t> every(int length, int pitch) {
  std::vector<int32_t> v;
  for (int i = 0; i < length; i += pitch) v.push_back(i);
  return v;
}

TEST_F(GridTest, StitchWholeFactorBetweenTheAxes) {
  // The finer cell drawn between the coarse axis's lines, or not.
  EXPECT_TRUE(g::FinerCellShown(peaks_every(201, 10), every(201, 20), 2));
  EXPECT_FALSE(g::FinerCellShown(peaks_every(201, 20), every(201, 20), 2));
  EXPECT_TRUE(g::FinerCellShown(peaks_every(301, 10), every(301, 30), 3));
  struct Case {
    const char* name;
    int acrossPitch, acrossFound, downPitch, downFound;  // drawn and found line pitches
    int width, height;                                   // the check's result
  };
  const Case cases[] = {
      // Down found every other line, the cross-axis check trusted it: the
      // across axis's finer cell is drawn down too.
      {"down doubled", 10, 10, 10, 20, 18, 18},
      {"across doubled", 10, 20, 10, 10, 18, 18},
      {"across tripled", 10, 30, 10, 10, 18, 18},
      // Down shows no finer cell: the cross-axis check's coarse count stays.
      {"down coarse", 10, 10, 20, 20, 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> across = peaks_every(181, c.acrossPitch), down = peaks_every(181, c.downPitch);
    const std::vector<int32_t> acrossLines = every(181, c.acrossFound), downLines = every(181, c.downFound);
    // What the cross-axis check made of it: the finer axis re-derived from
    // the coarser one.
    const int coarse = std::max(c.acrossFound, c.downFound);
    g::StitchEstimate est{180 / coarse, 180 / coarse, 0.95, 0.95};
    g::ResolveWholeFactor({across, acrossLines, 180}, {down, downLines, 180}, est);
    EXPECT_EQ(est.width, c.width);
    EXPECT_EQ(est.height, c.height);
  }
  // Axes agreeing, or differing by no whole factor: nothing changes.
  for (const int found : {10, 15}) {
    const std::vector<double> p = peaks_every(201, 10);
    const std::vector<int32_t> a = every(201, 10), d = every(201, found);
    g::StitchEstimate est{7, 7, 0.5, 0.5};
    g::ResolveWholeFactor({p, a, 200}, {p, d, 200}, est);
    EXPECT_EQ(est.width, 7);
    EXPECT_EQ(est.height, 7);
  }
}

TEST_F(GridTest, StitchCoarseLatticeAcrossTheFinerAxis) {
  // Across: rules every 30 pixels over 300. Down: rules every 30 pixels too,
  // with symbol strokes read as lines between them, two in one cell and one
  // in the next (no whole factor), or lines of a finer grid of their own.
  const std::vector<double> across = peaks_every(301, 30);
  const std::vector<int32_t> acrossLines = every(301, 30);
  struct Case {
    const char* name;
    double strokes;      // the strokes' profile height (rules 10); 0: a finer grid every 12
    int across, height;  // the across count the estimate holds, and the down count after the step
  };
  const Case cases[] = {
      {"strokes weaker than the rules", 4, 10, 10},
      // Lines off the lattice as strong as those on it are not strokes.
      {"strokes stronger than the rules", 20, 10, 25},
      {"a finer grid of its own", 0, 10, 25},
      // The cells differ by less than 1.4 times: the step leaves them.
      {"cells nearly square", 4, 18, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> down(301, 0.1);
    std::vector<int32_t> downLines;
    if (c.strokes > 0) {
      for (int cell = 0; cell < 10; ++cell) {
        const int at = 30 * cell;
        downLines.push_back(at);
        for (const int off : cell % 2 == 0 ? std::vector<int>{9, 20} : std::vector<int>{14}) downLines.push_back(at + off);
      }
      downLines.push_back(300);
      for (const int32_t l : downLines) down[static_cast<std::size_t>(l)] = l % 30 == 0 ? 10 : c.strokes;
    } else {
      down = peaks_every(301, 12);
      downLines = every(301, 12);
    }
    const int found = static_cast<int>(downLines.size()) - 1;
    ASSERT_EQ(found, 25);
    g::StitchEstimate est{c.across, found, 0.5, 0.5};
    g::TakeCoarseLatticeAcross({across, acrossLines, 300}, {down, downLines, 300}, est);
    EXPECT_EQ(est.width, c.across);
    EXPECT_EQ(est.height, c.height);
  }
}

TEST_F(GridTest, StitchCountArgumentFailures) {
  Image im(40, 30, {255, 255, 255});
  unsigned char block[TAVRIN_GRID_STITCH_SIZE] = {};
  ext::Block b(block);
  b.set_u64(TAVRIN_GRID_STITCH_IMAGE_PIXELS, reinterpret_cast<uintptr_t>(im.rgba.data()));
  b.set_i32(TAVRIN_GRID_STITCH_IMAGE_WIDTH, 40);
  b.set_i32(TAVRIN_GRID_STITCH_IMAGE_HEIGHT, 30);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_X, 10);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_Y, 0);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_WIDTH, 31);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_HEIGHT, 30);
  const std::vector<uint8_t> before(block, block + sizeof block);
  EXPECT_EQ(EstimateStitchCount(nullptr, -1, 56), -1.0);
  EXPECT_THAT(stitch_log(), HasSubstr("ERROR: bad arguments (null pixelData"));
  EXPECT_EQ(EstimateStitchCount(block, -1, 55), -1.0);
  EXPECT_THAT(stitch_log(), HasSubstr("ERROR: crop header smaller than 56 bytes. Returning -1."));
  EXPECT_EQ(EstimateStitchCount(block, -1, 56), -1.0);  // 10 + 31 > 40
  EXPECT_THAT(stitch_log(), HasSubstr("  crop mode: image 40x30, crop x=10 y=0 w=31 h=30"));
  EXPECT_THAT(stitch_log(), HasSubstr("ERROR: crop header has a null image or a crop outside the image."));
  EXPECT_EQ(std::vector<uint8_t>(block, block + sizeof block), before);
  // Plain mode: 5 pixels fail on the result size, width -1 is crop mode.
  Image five(1, 5, {1, 2, 3});
  EXPECT_EQ(EstimateStitchCount(five.rgba.data(), 1, 5), -1.0);
  EXPECT_THAT(stitch_log(), HasSubstr("ERROR: pixelCount*4 < 24"));
  EXPECT_EQ(EstimateStitchCount(five.rgba.data(), 2, 5), -1.0);
  EXPECT_EQ(EstimateStitchCount(five.rgba.data(), 0, 5), -1.0);
  EXPECT_EQ(EstimateStitchCount(five.rgba.data(), std::nan(""), 5), -1.0);
  // A blank picture scores 0 everywhere: every position is a candidate, so
  // lines are found, but with confidence 0.
  ASSERT_EQ(EstimateStitchCount(im.rgba.data(), 40, 1200), 1.0);
  EXPECT_EQ(ext::Block(im.rgba.data()).f64(TAVRIN_GRID_STITCH_RESULT_WIDTH_CONFIDENCE), 0.0);
  EXPECT_EQ(ext::Block(im.rgba.data()).f64(TAVRIN_GRID_STITCH_RESULT_HEIGHT_CONFIDENCE), 0.0);
  // Every log line carries the time prefix.
  const std::string text = stitch_log();
  EXPECT_EQ(text[0], '[');
  EXPECT_EQ(text.substr(13, 1), "]");
}

TEST_F(GridTest, StitchCountOfRenderedCharts) {
  struct Case {
    int columns, rows;
    double pitch;
    bool crop;
    double blur, noise;
  } cases[] = {{30, 20, 10, false, 0, 0}, {24, 24, 13.5, true, 1, 3}, {40, 12, 8, true, 0, 2}};
  for (const Case& c : cases) {
    ChartSpec spec;
    spec.columns = c.columns;
    spec.rows = c.rows;
    spec.pitch = c.pitch;
    spec.margin = c.crop ? 15 : 0;
    Chart chart = gridcorpus::render_chart(spec);
    Image& im = chart.image;
    gridcorpus::blur(im, c.blur);
    gridcorpus::add_noise(im, c.noise, 5);
    int32_t w = 0, h = 0;
    double wc = 0, hc = 0;
    if (c.crop) {
      unsigned char block[TAVRIN_GRID_STITCH_SIZE] = {};
      ext::Block b(block);
      b.set_u64(TAVRIN_GRID_STITCH_IMAGE_PIXELS, reinterpret_cast<uintptr_t>(im.rgba.data()));
      b.set_i32(TAVRIN_GRID_STITCH_IMAGE_WIDTH, im.width);
      b.set_i32(TAVRIN_GRID_STITCH_IMAGE_HEIGHT, im.height);
      b.set_i32(TAVRIN_GRID_STITCH_CROP_X, chart.left);
      b.set_i32(TAVRIN_GRID_STITCH_CROP_Y, chart.top);
      b.set_i32(TAVRIN_GRID_STITCH_CROP_WIDTH, chart.right - chart.left + 1);
      b.set_i32(TAVRIN_GRID_STITCH_CROP_HEIGHT, chart.bottom - chart.top + 1);
      ASSERT_EQ(EstimateStitchCount(block, -1, 56), 1.0) << c.columns;
      ext::Block r(block + TAVRIN_GRID_STITCH_RESULT);
      w = r.i32(TAVRIN_GRID_STITCH_RESULT_WIDTH);
      h = r.i32(TAVRIN_GRID_STITCH_RESULT_HEIGHT);
      wc = r.f64(TAVRIN_GRID_STITCH_RESULT_WIDTH_CONFIDENCE);
      hc = r.f64(TAVRIN_GRID_STITCH_RESULT_HEIGHT_CONFIDENCE);
    } else {
      ASSERT_EQ(EstimateStitchCount(im.rgba.data(), im.width, double(im.width) * im.height), 1.0);
      ext::Block r(im.rgba.data());
      w = r.i32(TAVRIN_GRID_STITCH_RESULT_WIDTH);
      h = r.i32(TAVRIN_GRID_STITCH_RESULT_HEIGHT);
      wc = r.f64(TAVRIN_GRID_STITCH_RESULT_WIDTH_CONFIDENCE);
      hc = r.f64(TAVRIN_GRID_STITCH_RESULT_HEIGHT_CONFIDENCE);
    }
    EXPECT_EQ(w, c.columns);
    EXPECT_EQ(h, c.rows);
    EXPECT_GE(wc, 0.0);
    EXPECT_LE(wc, 1.0);
    EXPECT_GE(hc, 0.0);
    EXPECT_LE(hc, 1.0);
  }
  EXPECT_THAT(stitch_log(), HasSubstr("=== EstimateStitchCount_Impl called ==="));
  EXPECT_THAT(stitch_log(), HasSubstr("SUCCESS: final stitchWidth=40 stitchHeight=12"));
  EXPECT_THAT(stitch_log(), Not(HasSubstr("ERROR")));
}

// Dark fabric on a white page: 31 x 29 cells of 10 pixels at (40, 40), thin
// light rules, every tenth rule and the outer ones heavy and white; in the
// top four rows only the heavy rules show (symbols over them, say).
Image heavy_ruled_page() {
  constexpr int kColumns = 31, kRows = 29, kPitch = 10, kLost = 4, kX = 40, kY = 40;
  const Rgb white{255, 255, 255}, fabric{28, 30, 36}, thin{70, 70, 74}, heavy{235, 235, 240};
  Image im(2 * kX + kColumns * kPitch + 1, 2 * kY + kRows * kPitch + 1, white);
  const int right = kX + kColumns * kPitch, bottom = kY + kRows * kPitch;
  fill_rect(im, kX, kY, right, bottom, fabric);
  const auto is_heavy = [](int k, int last) { return k % 10 == 0 || k == last; };
  for (int c = 0; c <= kColumns; ++c)
    if (!is_heavy(c, kColumns)) fill_rect(im, kX + c * kPitch, kY + kLost * kPitch, kX + c * kPitch, bottom, thin);
  for (int r = kLost; r <= kRows; ++r)
    if (!is_heavy(r, kRows)) fill_rect(im, kX, kY + r * kPitch, right, kY + r * kPitch, thin);
  for (int c = 0; c <= kColumns; ++c)
    if (is_heavy(c, kColumns)) fill_rect(im, kX + c * kPitch - 1, kY, kX + c * kPitch + 1, bottom, heavy);
  for (int r = 0; r <= kRows; ++r)
    if (is_heavy(r, kRows)) fill_rect(im, kX, kY + r * kPitch - 1, right, kY + r * kPitch + 1, heavy);
  gridcorpus::add_noise(im, 3, 5);
  return im;
}

// The rules span the crop across only: an estimate of the heavy rules'
// cells (the rules' counts over ten, to the nearest, both ways) takes the
// rules' count across and the crop's height over their pitch; any other
// estimate stays.
TEST_F(GridTest, StitchCountOfTheHeavyRulesAloneTakesTheRules) {
  Image page = heavy_ruled_page();
  const g::CropOfPicture crop{page.rgba.data(), page.width, page.height, 39, 39, 313, 293};
  struct Case {
    int width, height;  // the estimate
    int columns, rows;  // after the check
  } cases[] = {{3, 3, 31, 29}, {3, 2, 3, 2}, {4, 3, 4, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    g::StitchEstimate est{c.width, c.height, 0.5, 0.5};
    g::SettleOnGridLattice(crop, est);
    EXPECT_EQ(est.width, c.columns);
    EXPECT_EQ(est.height, c.rows);
    EXPECT_EQ(est.widthConfidence, 0.5);
  }
}

// Dark fabric on a white page: 32 x 32 cells of 8 pixels at (40, 40), thin
// light rules but for the right two columns' and the top lostTop rows' (lost
// to a scan's faint print): the rules reach over most of the crop and span
// it down at most.
Image faint_edged_page(int lostTop) {
  constexpr int kCells = 32, kPitch = 8, kX = 40, kLostRight = 2;
  const Rgb white{255, 255, 255}, fabric{28, 30, 36}, rule{150, 150, 156};
  Image im(2 * kX + kCells * kPitch + 1, 2 * kX + kCells * kPitch + 1, white);
  const int right = kX + kCells * kPitch, top = kX + lostTop * kPitch;
  fill_rect(im, kX, kX, right, right, fabric);
  for (int c = 0; c <= kCells - kLostRight; ++c) fill_rect(im, kX + c * kPitch, top, kX + c * kPitch, right, rule);
  for (int r = lostTop; r <= kCells; ++r)
    fill_rect(im, kX, kX + r * kPitch, right - kLostRight * kPitch, kX + r * kPitch, rule);
  gridcorpus::add_noise(im, 3, 7);
  return im;
}

// Where no outer lines decide, the rules' square pitch counts the crop (the
// outer lines' cells on an axis they span): an estimate one cell off on its
// less confident axis, or whose cells are far from square, takes the rules'
// count; one off on its more confident axis, off on both, by two, or with
// cells nearer square, stays where the rules span the crop down. Where the
// top rows' rules are lost too, the rules taken on over those rows last
// span the crop both ways and count every such estimate.
TEST_F(GridTest, StitchCountTakesTheRulesPitchWhereItsCellsFailTheSquare) {
  struct Case {
    int lostTop;  // rows at the top without rules: 0, the rules span down
    int width, height;
    double widthConfidence, heightConfidence;
    int columns, rows;  // after the check
  } cases[] = {
      {2, 32, 33, 0.6, 0.0, 32, 32}, {2, 31, 32, 0.1, 0.5, 32, 32}, {2, 32, 33, 0.0, 0.6, 32, 32},
      {2, 33, 33, 0.6, 0.0, 32, 32}, {2, 32, 34, 0.6, 0.0, 32, 32}, {2, 32, 32, 0.6, 0.0, 32, 32},
      {2, 32, 20, 0.6, 0.0, 32, 32}, {2, 21, 32, 0.0, 0.6, 32, 32}, {2, 32, 24, 0.6, 0.0, 32, 32},
      {0, 32, 33, 0.6, 0.0, 32, 32}, {0, 32, 20, 0.6, 0.0, 32, 32}, {0, 32, 31, 0.6, 0.0, 32, 32},
  };
  Image pages[] = {faint_edged_page(0), faint_edged_page(2)};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lostTop) + " rows lost, " + std::to_string(c.width) + " x " +
                 std::to_string(c.height) + " at " + std::to_string(c.widthConfidence) + " / " +
                 std::to_string(c.heightConfidence));
    Image& page = pages[c.lostTop == 0 ? 0 : 1];
    g::StitchEstimate est{c.width, c.height, c.widthConfidence, c.heightConfidence};
    g::SettleOnGridLattice({page.rgba.data(), page.width, page.height, 40, 40, 257, 257}, est);
    EXPECT_EQ(est.width, c.columns);
    EXPECT_EQ(est.height, c.rows);
    EXPECT_EQ(est.heightConfidence, c.heightConfidence);
  }
}

// Where neither the crop's rules nor the page's decide, the crop's rules
// are taken on over the fabric rows whose rules were lost: a count a row
// off takes the rules' rows, across from them where they span the crop
// that way, else as estimated where the estimate's cells are the rules'
// own; counts that agree stay.
TEST_F(GridTest, StitchCountTakesTheRulesPastRowsWhoseRulesWereLost) {
  Image page = lost_rows_page(24);
  struct Case {
    const char* name;
    int width;          // of the crop from (40, 40), the whole height
    int columns, rows;  // the estimate
    int settledColumns, settledRows;
  } cases[] = {
      {"a row short", 217, 18, 23, 18, 24},
      {"a row short, the crop cut inside the grid", 145, 12, 23, 12, 24},
      {"counts that agree", 217, 18, 24, 18, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g::StitchEstimate est{c.columns, c.rows, 0.5, 0.5};
    g::SettleOnGridLattice({page.rgba.data(), page.width, page.height, 40, 40, c.width, 24 * 12 + 1}, est);
    EXPECT_EQ(est.width, c.settledColumns);
    EXPECT_EQ(est.height, c.settledRows);
  }
}

// 20 x 16 deep blue cells of 12 pixels at (80, 80) ruled in near-black on a
// mat of the same blue reaching 72 pixels round them, on tinted paper; a
// block of dark grey cells in the middle. The luma shows only the grey
// block's inner rules, and round the crop (the mat) finds no cells past
// them; the page's paper shows the blue cells going on. The rules reach
// across ruledColumns of the columns.
Image grid_on_a_blue_mat(int ruledColumns = 20) {
  const Rgb paper{236, 232, 220}, blue{10, 35, 150}, grey{70, 70, 70}, ink{10, 10, 10};
  Image im(400, 352, paper);
  fill_rect(im, 8, 8, 391, 343, blue);
  fill_rect(im, 80 + 5 * 12, 80 + 4 * 12, 80 + 15 * 12, 80 + 12 * 12, grey);
  for (int c = 0; c <= ruledColumns; ++c) fill_rect(im, 80 + c * 12, 80, 80 + c * 12, 272, ink);
  for (int r = 0; r <= 16; ++r) fill_rect(im, 80, 80 + r * 12, 80 + ruledColumns * 12, 80 + r * 12, ink);
  return im;
}

// Where the crop's own rules decide nothing, the page's rules spanning the
// crop on both axes give the count, or short of one edge their pitch.
TEST_F(GridTest, StitchCountTakesThePagesRulesWhereTheCropsDecideNothing) {
  Image page = grid_on_a_blue_mat();
  g::StitchEstimate est{19, 16, 0.5, 0.5};
  g::SettleOnGridLattice({page.rgba.data(), page.width, page.height, 80, 80, 241, 193}, est);
  EXPECT_EQ(est.width, 20);
  EXPECT_EQ(est.height, 16);
  // A crop a few cells inside the grid: the page's rules do not span it.
  g::StitchEstimate inside{13, 10, 0.5, 0.5};
  g::SettleOnGridLattice({page.rgba.data(), page.width, page.height, 80 + 3 * 12, 80 + 3 * 12, 169, 121}, inside);
  EXPECT_EQ(inside.width, 13);
  EXPECT_EQ(inside.height, 10);
  // The rules of the last column lost: the page's rules span the crop
  // down only, and their pitch counts it across where the estimate's less
  // confident axis is one cell off.
  Image lost = grid_on_a_blue_mat(19);
  g::StitchEstimate weak{19, 16, 0.1, 0.5};
  g::SettleOnGridLattice({lost.rgba.data(), lost.width, lost.height, 80, 80, 241, 193}, weak);
  EXPECT_EQ(weak.width, 20);
  EXPECT_EQ(weak.height, 16);
}

// Where the counts differ from the cells between the crop's rules, those;
// where they agree, the designed count and no word of the rules in the log.
TEST_F(GridTest, StitchCountSettlesOnTheRulesWhereItsCellsDoNotFit) {
  struct Case {
    const char* name;
    int columns, rows;
    double pitch;
    bool symbols;
    bool settled;  // the rules replace the designed count
    int unruled = 0;  // bottom rows whose rules are lost
  } cases[] = {
      // Every cell's symbol half a pitch off the rules: both axes count two
      // cells a cell.
      {"symbol in every cell", 20, 24, 37.5, true, true},
      // The same with the rules of the last rows lost: the rules span the
      // crop across only, and the estimate's cells are two of theirs both
      // ways.
      {"symbol in every cell, last rows unruled", 20, 24, 37.5, true, true, 4},
      // The spacing search finds two cells on both axes.
      {"small cells counted as two", 50, 60, 12.5, false, true},
      {"counts that fit", 30, 36, 12.5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(log_path(TAVRIN_GRID_STITCH_COUNT_LOG_NAME));
    ChartSpec spec;
    spec.columns = c.columns;
    spec.rows = c.rows;
    spec.pitch = c.pitch;
    spec.symbols = c.symbols;
    spec.tenthLines = true;
    spec.colours = 1;
    Chart chart = gridcorpus::render_chart(spec);
    Image& im = chart.image;
    if (c.unruled > 0) {
      // Every pixel of those rows but the outer rule takes the cells' colour.
      const uint8_t* cell = im.px(chart.xLines[0] + int(c.pitch / 4), chart.yLines[0] + int(c.pitch / 4));
      const Rgb fill{cell[0], cell[1], cell[2]};
      fill_rect(im, chart.xLines[0] + 3, chart.yLines[std::size_t(c.rows - c.unruled)] - 1,
                chart.xLines[std::size_t(c.columns)] - 2, chart.yLines[std::size_t(c.rows)] - 2, fill);
    }
    ASSERT_EQ(EstimateStitchCount(im.rgba.data(), im.width, double(im.width) * im.height), 1.0);
    const ext::Block r(im.rgba.data());
    EXPECT_EQ(r.i32(TAVRIN_GRID_STITCH_RESULT_WIDTH), c.columns);
    EXPECT_EQ(r.i32(TAVRIN_GRID_STITCH_RESULT_HEIGHT), c.rows);
    const std::string settled = "the rules give " + std::to_string(c.columns) + " x " + std::to_string(c.rows);
    if (c.settled) EXPECT_THAT(stitch_log(), HasSubstr(settled));
    else EXPECT_THAT(stitch_log(), Not(HasSubstr("grid-line check")));
  }
  // Light rules on dark fabric, cropped to the chart as the capture does.
  std::filesystem::remove(log_path(TAVRIN_GRID_STITCH_COUNT_LOG_NAME));
  Image page = dark_fabric_page();
  unsigned char block[TAVRIN_GRID_STITCH_SIZE] = {};
  ext::Block b(block);
  b.set_u64(TAVRIN_GRID_STITCH_IMAGE_PIXELS, reinterpret_cast<uintptr_t>(page.rgba.data()));
  b.set_i32(TAVRIN_GRID_STITCH_IMAGE_WIDTH, page.width);
  b.set_i32(TAVRIN_GRID_STITCH_IMAGE_HEIGHT, page.height);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_X, 40);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_Y, 40);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_WIDTH, 217);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_HEIGHT, 193);
  ASSERT_EQ(EstimateStitchCount(block, TAVRIN_GRID_BLOCK_MODE, TAVRIN_GRID_STITCH_SIZE), 1.0);
  const ext::Block r(block + TAVRIN_GRID_STITCH_RESULT);
  EXPECT_EQ(r.i32(TAVRIN_GRID_STITCH_RESULT_WIDTH), 18);
  EXPECT_EQ(r.i32(TAVRIN_GRID_STITCH_RESULT_HEIGHT), 16);
  EXPECT_THAT(stitch_log(), HasSubstr("the rules give 18 x 16"));
}

}  // namespace
}  // namespace tavrin::test
