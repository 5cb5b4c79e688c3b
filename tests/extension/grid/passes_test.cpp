// The line, band and cell passes of the grid estimate on small fixtures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "extension/grid/fixtures.hpp"
#include "extension/grid/grid_call.hpp"
#include "grid/cells/cells.hpp"
#include "grid/lines/grid_lines.hpp"

namespace tavrin::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace g = ext::grid;

TEST_F(GridTest, PickTiesTakeTheLowerPosition) {
  std::vector<double> p(40, 0.0);
  p[9] = p[11] = 5;  // a tie around the expected 10
  g::GridAxisDiagnostics d;
  const auto lines = g::PickGridLines(p, 4, 1, 10, &d);
  EXPECT_EQ(lines[1], 9);
  // Pass 2 ties likewise take the lower position.
  EXPECT_EQ(g::RefitGridLines(p, {0, 10, 20, 30}, 10)[1], 9);
  // Two lines (one row of cells): pass 2 leaves them as they are.
  EXPECT_EQ(g::RefitGridLines(p, {3, 38}, 35), (std::vector<int32_t>{3, 38}));
}

TEST_F(GridTest, PickBlankProfileWarnsAndPins) {
  const std::vector<double> flat(100, 0.0);
  g::GridAxisDiagnostics d;
  const auto lines = g::PickGridLines(flat, 11, 1, 10, &d);
  // Every line lands on the first eligible position of its window.
  EXPECT_EQ(lines[0], 0);
  EXPECT_EQ(lines[1], 5);
  EXPECT_EQ(d.pinned, 10);  // line 0 never pins at the window start
  EXPECT_EQ(d.fellBack, 0);
  g::GridLog log;
  log.open();
  g::LogGridAxisDetection(log, "HORIZONTAL (rows)", d, 11, 10, 1, g::SummariseProfile(flat));
  log.close();
  const std::string text = grid_log();
  EXPECT_THAT(text, HasSubstr("  HORIZONTAL (rows) lines: 11   assumed spacing 10.00px   min spacing 1px\r\n"));
  EXPECT_THAT(text, HasSubstr("[WARNING: almost no variation -- no line signal in this image]"));
  EXPECT_THAT(text, HasSubstr("    pinned to window : 10 of 11   [WARNING: many peaks want to sit outside"));
  EXPECT_THAT(text, HasSubstr("      line 1: expected 10.0, got 5 (dev -5.0), score 0.000  [PINNED TO WINDOW EDGE"));
}

TEST_F(GridTest, PickWorthALookStopsAtForty) {
  const std::vector<double> flat(500, 0.0);
  g::GridAxisDiagnostics d;
  g::PickGridLines(flat, 50, 1, 10, &d);
  EXPECT_EQ(d.worthALook.size(), 40u);
  EXPECT_EQ(d.pinned, 49);
  g::GridLog log;
  log.open();
  g::LogGridAxisDetection(log, "VERTICAL (cols)", d, 50, 10, 1, g::SummariseProfile(flat));
  log.close();
  EXPECT_THAT(grid_log(), HasSubstr("      ... (list truncated at 40)\r\n"));
}

TEST_F(GridTest, PickFallsBackWhenNothingIsEligible) {
  // At the end of the profile the window is cut short: every position left
  // lies too close to the previous pick.
  const std::vector<double> p(6, 1.0);
  g::GridAxisDiagnostics d;
  const auto lines = g::PickGridLines(p, 4, 3, 2, &d);
  EXPECT_EQ(lines, (std::vector<int32_t>{0, 3, 4, 5}));
  EXPECT_EQ(d.fellBack, 2);
  EXPECT_THAT(d.worthALook.back(), HasSubstr("got 5 (dev -1.0), score 0.000  [FELL BACK -- nothing usable in window]"));
}

TEST_F(GridTest, GridWrongCountIsWarnedYetAnswered) {
  ChartSpec spec;
  spec.columns = 10;
  spec.rows = 10;
  spec.pitch = 10;
  Chart chart = gridcorpus::render_chart(spec);
  GridCall call(chart.image, 12, 10);  // two columns too many
  ASSERT_EQ(call.run(), 1.0);
  EXPECT_EQ(call.geometry_at(TAVRIN_GRID_GEOMETRY_V), 13);
  EXPECT_EQ(call.geometry_at(TAVRIN_GRID_GEOMETRY_H), 11);
}

TEST_F(GridTest, GridCellsOfFourPixels) {
  // At a 4-pixel pitch the cell middles score like the lines and the pass-2
  // windows of +/-2 overlap: lines may coincide, which leaves cells without
  // pixels. The call still answers with the full lists.
  ChartSpec spec;
  spec.columns = 15;
  spec.rows = 3;
  spec.pitch = 4;
  Chart chart = gridcorpus::render_chart(spec);
  GridCall call(chart.image, 15, 3);
  call.gridBias = 0;
  ASSERT_EQ(call.run(), 1.0);
  EXPECT_EQ(call.geometry_at(TAVRIN_GRID_GEOMETRY_V), 16);
  const auto xs = call.geometry_list(3);
  for (int c = 0; c < 15; ++c)
    if (xs[c + 1] <= xs[c]) {
      for (int r = 0; r < 3; ++r) EXPECT_EQ(call.cell_alpha(c, r), 0) << c;
    }
}

Image striped(int w, int h, std::initializer_list<int> darkRows, int thickRowFrom = -1, int thickRowTo = -1) {
  Image im(w, h, {230, 230, 230});
  for (int y : darkRows) fill_rect(im, 0, y, w - 1, y, {20, 20, 20});
  if (thickRowFrom >= 0) fill_rect(im, 0, thickRowFrom, w - 1, thickRowTo, {20, 20, 20});
  return im;
}

TEST_F(GridTest, BandsFloorEdgesAndClamp) {
  // Floor 0 and no colour change within reach: the band is the line itself.
  Image flat(40, 40, {200, 200, 200});
  g::AxisLines axis;
  axis.lines = {10, 20};
  const g::Picture fp{flat.rgba.data(), 40, 40};
  g::MeasureGridLineBands(fp, true, axis, 10, 0);
  EXPECT_EQ(axis.bandStart, (std::vector<int32_t>{10, 20}));
  EXPECT_EQ(axis.bandEnd, (std::vector<int32_t>{10, 20}));
  // A 3-row line at 0: nothing above it; 2 rows below it.
  Image top = striped(40, 40, {}, 0, 2);
  axis.lines = {0};
  g::MeasureGridLineBands(g::Picture{top.rgba.data(), 40, 40}, true, axis, 20, 0);
  EXPECT_EQ(axis.bandStart[0], 0);
  EXPECT_EQ(axis.bandEnd[0], 2);
  // Thin lines and one 9-row line: the thick one is re-centred and clamped.
  Image thick = striped(40, 100, {10, 20, 30, 40}, 56, 64);
  axis.lines = {10, 20, 30, 40, 60};
  const g::BandReport r = g::MeasureGridLineBands(g::Picture{thick.rgba.data(), 40, 100}, true, axis, 20, 0);
  EXPECT_EQ(r.medianThickness, 1);
  EXPECT_EQ(r.clampLimit, 3);  // round(2.5 x 1) = 3 (halves away from zero)
  EXPECT_EQ(r.clamped, 1);
  EXPECT_EQ(axis.bandStart[4], 59);
  EXPECT_EQ(axis.bandEnd[4], 61);
  g::GridLog log;
  log.open();
  g::LogGridLineBands(log, "row", axis, r);
  log.close();
  EXPECT_THAT(grid_log(),
              HasSubstr("  row bands: 1..3px   median 1px   1 line(s) thicker than the median   1 clamped to 3px"));
}

TEST_F(GridTest, GridOverlayAndGridlineColour) {
  Image im(8, 6, {250, 250, 250});
  fill_rect(im, 0, 2, 7, 2, {10, 20, 30});
  fill_rect(im, 5, 0, 5, 5, {10, 20, 30});
  std::vector<uint8_t> overlay(8 * 6 * 4, 0);
  g::AxisLines h, v;
  h.lines = {2};
  h.bandStart = {2};
  h.bandEnd = {2};
  v.lines = {5};
  v.bandStart = {5};
  v.bandEnd = {5};
  g::PaintGridOverlay(g::Mask{overlay.data(), 8, 6}, h, v);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint8_t* p = overlay.data() + (y * 8 + x) * 4;
      const bool blue = y == 2 || x == 5;
      EXPECT_EQ(p[3], blue ? 255 : 0) << x << "," << y;
      if (blue) {
        EXPECT_EQ((std::vector<uint8_t>{p[0], p[1], p[2]}), (std::vector<uint8_t>{30, 90, 255}));
      }
    }
  const g::Rgb8 c = g::EstimateGridlineColour(g::Picture{im.rgba.data(), 8, 6}, h, v, {});
  EXPECT_EQ(c.r, 10);
  EXPECT_EQ(c.g, 20);
  EXPECT_EQ(c.b, 30);
  // Excluded everywhere: no sample, black.
  const g::Rgb8 none = g::EstimateGridlineColour(g::Picture{im.rgba.data(), 8, 6}, h, v, std::vector<uint8_t>(48, 255));
  EXPECT_EQ(none.r + none.g + none.b, 0);
}

// The exclusion zone is a separable dilation; the literal form marks, for
// every marked pixel, its (2r + 1)-square.
TEST_F(GridTest, ExclusionZoneMatchesTheLiteralForm) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 40; ++trial) {
    const int w = 1 + int(rng() % 25), h = 1 + int(rng() % 25), r = 2 + int(rng() % 4);
    std::vector<uint8_t> mask(std::size_t(w) * h * 4, 0);
    const int density = int(rng() % 8);
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i)
      if (int(rng() % 100) < density) mask[i * 4 + 3] = uint8_t(1 + rng() % 255);
    std::vector<uint8_t> literal(std::size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (mask[(std::size_t(y) * w + x) * 4 + 3] != 0)
          for (int yy = std::max(0, y - r); yy <= std::min(h - 1, y + r); ++yy)
            for (int xx = std::max(0, x - r); xx <= std::min(w - 1, x + r); ++xx) literal[std::size_t(yy) * w + xx] = 255;
    EXPECT_EQ(g::BuildMaskExclusionZone(g::Picture{mask.data(), w, h}, r), literal) << trial;
  }
}

g::VotePool pool_of(std::initializer_list<std::pair<Rgb, int>> colours) {
  g::VotePool pool;
  for (auto [c, n] : colours)
    for (int i = 0; i < n; ++i) {
      const uint8_t p[4] = {c.r, c.g, c.b, 255};
      pool.add(p);
    }
  return pool;
}

TEST_F(GridTest, VoteCases) {
  // A decisive winner.
  g::VotePool pool = pool_of({{{10, 200, 30}, 5}, {{12, 198, 33}, 2}});
  g::VoteResult v = g::VoteCellColour(pool);
  EXPECT_TRUE(v.resolved);
  EXPECT_FALSE(v.averaged);
  EXPECT_EQ(v.g, 200);
  EXPECT_EQ(v.winningCount, 5);
  // A tie: trimmed mean of the pool (both within 40 of the medians).
  pool = pool_of({{{100, 100, 100}, 3}, {{110, 101, 100}, 3}});
  v = g::VoteCellColour(pool);
  EXPECT_TRUE(v.averaged);
  EXPECT_EQ(v.r, 105);
  EXPECT_EQ(v.g, 101);  // 100.5 rounds away from zero
  // Far groups whose per-channel medians (0, 255, 0) match no pixel within
  // 40: the medians themselves.
  pool = pool_of({{{0, 0, 0}, 2}, {{255, 255, 0}, 2}, {{0, 255, 255}, 2}});
  v = g::VoteCellColour(pool);
  EXPECT_TRUE(v.averaged);
  EXPECT_EQ(v.r, 0);
  EXPECT_EQ(v.g, 255);
  EXPECT_EQ(v.b, 0);
  pool.clear();
  EXPECT_FALSE(g::VoteCellColour(pool).resolved);
  // Under 10 % for the most common colour: averaged.
  g::VotePool noisy;
  for (int i = 0; i < 30; ++i) {
    const uint8_t p[4] = {uint8_t(100 + i), 50, 50, 255};
    noisy.add(p);
  }
  EXPECT_TRUE(g::VoteCellColour(noisy).averaged);
}

// One cell (2 x 2 grid of lines at 0 and n-1) of n x n pixels with a border
// line painted in the grid overlay.
struct CellFixture {
  int n;
  Image src;
  std::vector<uint8_t> overlay, mask, dst;
  std::vector<int32_t> xs, ys;
  CellFixture(int size, Rgb fill) : n(size), src(size, size, fill), overlay(std::size_t(size) * size * 4, 0),
                                    mask(std::size_t(size) * size * 4, 0), dst(4, 9), xs{0, size}, ys{0, size} {}
  g::VoteResult run(bool withMask, g::RunCounters& counters, g::VoteWorkspace& ws) {
    ws.reserve(1, ext::ParallelWorkerCount(1), std::size_t(n) * n);
    const g::Picture m{mask.data(), n, n};
    g::SampleCells({1, 1, &xs, &ys}, g::Picture{src.rgba.data(), n, n}, g::Picture{overlay.data(), n, n},
                   withMask ? &m : nullptr, dst.data(), ws, counters);
    g::VoteResult v;
    v.resolved = dst[3] == 255;
    v.r = dst[0], v.g = dst[1], v.b = dst[2];
    return v;
  }
};

TEST_F(GridTest, CellSamplingRingAndMask) {
  // A symbol in the middle never votes, even when it covers most pixels.
  CellFixture cell(14, {200, 40, 40});
  fill_rect(cell.src, 3, 3, 10, 10, {0, 0, 0});
  g::RunCounters counters;
  g::VoteWorkspace ws;
  g::VoteResult v = cell.run(false, counters, ws);
  EXPECT_TRUE(v.resolved);
  EXPECT_EQ(v.r, 200);
  EXPECT_EQ(ws.records[0].eligible, 196);
  EXPECT_EQ(ws.records[0].area, 196);
  // Fully masked: unset (0, 0, 0, 0), counted as masked no-sample.
  CellFixture masked(10, {10, 200, 10});
  for (std::size_t i = 3; i < masked.mask.size(); i += 4) masked.mask[i] = 255;
  g::RunCounters mc;
  g::VoteWorkspace mws;
  v = masked.run(true, mc, mws);
  EXPECT_FALSE(v.resolved);
  EXPECT_EQ(masked.dst, (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(mc.noSampleMasked.load(), 1u);
  EXPECT_EQ(mc.white.load() + mc.black.load(), 0u);
  const std::string log = g::FormatCellSamplingLog(mc, 1, {});
  EXPECT_THAT(log, HasSubstr("  cells with NO samples: 1 of 1   [strict mode: these are left UNSET (alpha 0), never "
                             "substituted]\n                         1 of them were fully covered by the back-stitch mask"));
  EXPECT_THAT(log, HasSubstr("  excluded pixels  : 0 gridline, 100 back-stitch mask\n"));
  // Seven eligible pixels, one colour: resolved yet stripped; fewest 7.
  CellFixture seven(4, {250, 250, 250});
  for (std::size_t i = 0; i < seven.overlay.size(); i += 4) seven.overlay[i + 3] = 255;
  for (int k = 0; k < 7; ++k) seven.overlay[std::size_t(k) * 4 + 3] = 0;
  g::RunCounters sc;
  g::VoteWorkspace sws;
  v = seven.run(false, sc, sws);
  EXPECT_TRUE(v.resolved);
  EXPECT_EQ(sc.stripped.load(), 1u);
  EXPECT_EQ(sc.white.load(), 1u);
  EXPECT_EQ(sc.gridline.load(), 9u);
  EXPECT_THAT(g::FormatCellSamplingLog(sc, 1, {}), HasSubstr("fewest in any one cell: 7)"));
}

TEST_F(GridTest, ColourOutlierReport) {
  // 5 x 4 cells of white; a red cell inside is listed, one in a corner not;
  // two adjacent red cells agree with each other.
  const auto report = [](std::initializer_list<std::pair<int, int>> red, int cols = 5, int rows = 4) {
    std::vector<uint8_t> dst(std::size_t(cols) * rows * 4, 250);
    for (auto [c, r] : red) {
      uint8_t* p = dst.data() + (std::size_t(r) * cols + c) * 4;
      p[0] = 255, p[1] = p[2] = 0;
    }
    std::vector<g::CellVoteRecord> rec(std::size_t(cols) * rows, g::CellVoteRecord{255, 0, 0, 31, 36, 49});
    std::vector<int32_t> xs(cols + 1), ys(rows + 1);
    return g::FormatColourOutlierReport({cols, rows, &xs, &ys}, dst.data(), rec);
  };
  EXPECT_EQ(report({{2, 1}}), "--- colour outliers (agree with NO neighbour) ---\n  1 of 20 cells.\n"
                              "    col   2 row   1 | won rgb(255,  0,  0) w=     31 | kept 36/49\n");
  EXPECT_THAT(report({{0, 0}}), HasSubstr("  0 of 20 cells."));
  EXPECT_THAT(report({{1, 1}, {2, 1}}), HasSubstr("  0 of 20 cells."));
  // A 2 x 2 tiling of four far colours over 20 x 8 cells: every cell but
  // the corners is an outlier.
  const auto many = [&] {
    const uint8_t tiles[4][3] = {{250, 250, 250}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    std::vector<uint8_t> dst(20 * 8 * 4, 255);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 20; ++c) std::copy(tiles[c % 2 + 2 * (r % 2)], tiles[c % 2 + 2 * (r % 2)] + 3, &dst[(r * 20 + c) * 4]);
    std::vector<g::CellVoteRecord> rec(160);
    std::vector<int32_t> xs(21), ys(9);
    return g::FormatColourOutlierReport({20, 8, &xs, &ys}, dst.data(), rec);
  }();
  EXPECT_THAT(many, HasSubstr("  156 of 160 cells.\n"));
  EXPECT_THAT(many, HasSubstr("    ... (96 more not listed)\n"));
}

}  // namespace
}  // namespace tavrin::test

namespace tavrin::test {
namespace {

// The profiles convert each luma row about once; the scores must be those of
// comparing every pixel with its neighbours k away, reflected at the edges.
TEST_F(GridTest, EdgeScoresMatchTheLiteralForm) {
  std::mt19937 rng(21);
  for (int trial = 0; trial < 12; ++trial) {
    const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 40), k = 1 + int(rng() % 9);
    Image im(w, h, {0, 0, 0});
    for (std::size_t i = 0; i < im.rgba.size(); ++i) im.rgba[i] = uint8_t(rng() % 4 == 0 ? rng() : 128 + rng() % 8);
    const auto luma = [&](int x, int y) {
      const uint8_t* p = im.px(x, y);
      return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    };
    const auto reflect = [](int i, int n) { return std::clamp(i < 0 ? -i : i >= n ? 2 * n - 2 - i : i, 0, n - 1); };
    const auto contribution = [](double c, double a, double b) {
      const double du = a - c, dd = b - c;
      if (du == 0 || dd == 0 || (du > 0) != (dd > 0)) return 0.0;
      return std::min({24.0, std::fabs(du), std::fabs(dd)});
    };
    const g::Picture pic{im.rgba.data(), w, h};
    const auto rows = g::ComputeRowEdgeScores(pic, k);
    const auto cols = g::ComputeColumnEdgeScores(pic, k);
    for (int y = 0; y < h; ++y) {
      double sum = 0;
      for (int x = 0; x < w; ++x) sum += contribution(luma(x, y), luma(x, reflect(y - k, h)), luma(x, reflect(y + k, h)));
      ASSERT_EQ(rows[y], sum / w) << trial << " row " << y;
    }
    for (int x = 0; x < w; ++x) {
      double sum = 0;
      for (int y = 0; y < h; ++y) sum += contribution(luma(x, y), luma(reflect(x - k, w), y), luma(reflect(x + k, w), y));
      ASSERT_EQ(cols[x], sum / h) << trial << " col " << x;
    }
  }
}

}  // namespace
}  // namespace tavrin::test
