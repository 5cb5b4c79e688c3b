// The back-stitch stage through EstimateGridImage: segments written into the
// capture segment list, the mask recoloured and its markers repainted, the
// log section, and bounded runs on masks of specks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "extension/grid/grid_call.hpp"
#include "extension/grid_backstitch/canvas.hpp"
#include "grid/estimate/backstitch_stage.hpp"

namespace tavrin::test {
namespace {

using ::testing::HasSubstr;
using gridcorpus::TrueStitch;

class BackStitchStage : public GridTest {};

// The listed segments split into unit lattice edges.
std::set<std::array<int32_t, 4>> listed(const GridCall& call) {
  std::set<std::array<int32_t, 4>> out;
  const int32_t n = ext::block_get<int32_t>(call.segments.data(), TAVRIN_CAPTURE_SEGMENTS_COUNT);
  for (int32_t i = 0; i < n; ++i) {
    const unsigned char* r = call.segments.data() + TAVRIN_CAPTURE_SEGMENTS_FIRST + std::size_t(i) * TAVRIN_CAPTURE_SEGMENT_SIZE;
    for (const auto& e : gridcorpus::unit_edges(
             ext::block_get<int32_t>(r, TAVRIN_CAPTURE_SEGMENT_X1), ext::block_get<int32_t>(r, TAVRIN_CAPTURE_SEGMENT_Y1),
             ext::block_get<int32_t>(r, TAVRIN_CAPTURE_SEGMENT_X2), ext::block_get<int32_t>(r, TAVRIN_CAPTURE_SEGMENT_Y2)))
      out.insert({e[0], e[1], e[2], e[3]});
  }
  return out;
}

TEST_F(BackStitchStage, RecoversPrintedStitches) {
  const Rgb red{200, 30, 30};
  StitchChart sc(14, 12, 18,
                 {TrueStitch{2, 2, 8, 2, red, 3}, TrueStitch{4, 6, 4, 12, {30, 60, 200}, 3},
                  TrueStitch{12, 4, 18, 10, red, 3}});
  GridCall call(sc.chart.image, 14, 12);
  call.withMask = true;
  call.mask = sc.mask;
  ASSERT_EQ(call.run(), 1.0);
  std::set<std::array<int32_t, 4>> want;
  for (const TrueStitch& s : sc.stitches)
    for (const auto& e : gridcorpus::unit_edges(s.x1, s.y1, s.x2, s.y2)) want.insert({e[0], e[1], e[2], e[3]});
  EXPECT_EQ(listed(call), want) << grid_log();
  const std::string log = grid_log();
  EXPECT_THAT(log, HasSubstr("--- back-stitch segments ---\r\n  marker refresh: "));
  EXPECT_THAT(log, HasSubstr(" pixels reset to yellow; current markers repainted; alpha preserved\r\n"));
  EXPECT_THAT(log, HasSubstr("RESULT: success -- 9 back-stitch segment(s) recovered"));
  // Every record's colour is a stitch's picture colour with alpha 255.
  const unsigned char* r = call.segments.data() + TAVRIN_CAPTURE_SEGMENTS_FIRST;
  const uint32_t c = ext::block_get<uint32_t>(r, TAVRIN_CAPTURE_SEGMENT_PICTURE_COLOUR);
  EXPECT_EQ(c >> 24, 255u);
  EXPECT_EQ(c, ext::block_get<uint32_t>(r, TAVRIN_CAPTURE_SEGMENT_SHOWN_COLOUR));
  // The marked pixels are yellow or a marker colour; alpha is kept.
  int64_t marked = 0;
  for (std::size_t i = 0; i < call.mask.size(); i += 4) {
    if (call.mask[i + 3] == 0) {
      EXPECT_EQ(call.mask[i] | call.mask[i + 1] | call.mask[i + 2], 0);
      continue;
    }
    ++marked;
    EXPECT_EQ(call.mask[i + 3], 254);
  }
  EXPECT_EQ(call.geometry_at(TAVRIN_GRID_GEOMETRY_MASK_PIXELS), marked);
}

// A run along a row line and one along a column line, traced with the
// Trace tool's line up to a pixel beside the printed stitch, come back whole
// and alike: the two axes are read the same way.
TEST_F(BackStitchStage, TracedRunsAlongRowAndColumnLinesComeBackAlike) {
  const Rgb plum{92, 24, 78};
  const std::vector<TrueStitch> runs = {TrueStitch{2, 4, 14, 4, plum, 3}, TrueStitch{20, 2, 20, 16, plum, 3}};
  for (const int offset : {-1, 0, 1}) {
    SCOPED_TRACE("trace " + std::to_string(offset) + " px across the run");
    StitchChart sc(14, 12, 16, runs);
    std::fill(sc.mask.begin(), sc.mask.end(), 0);
    const int w = sc.chart.image.width, h = sc.chart.image.height;
    for (const TrueStitch& r : runs) {
      const bool alongRow = r.y1 == r.y2;
      const double dx = alongRow ? 0 : offset, dy = alongRow ? offset : 0;
      gridcorpus::trace_line(sc.mask, w, h, gridcorpus::node_pixel(sc.chart.xLines, 1, r.x1) + dx,
                             gridcorpus::node_pixel(sc.chart.yLines, 1, r.y1) + dy,
                             gridcorpus::node_pixel(sc.chart.xLines, 1, r.x2) + dx,
                             gridcorpus::node_pixel(sc.chart.yLines, 1, r.y2) + dy);
    }
    GridCall call(sc.chart.image, 14, 12);
    call.withMask = true;
    call.mask = sc.mask;
    ASSERT_EQ(call.run(), 1.0);
    std::set<std::array<int32_t, 4>> want;
    for (const TrueStitch& r : runs)
      for (const auto& e : gridcorpus::unit_edges(r.x1, r.y1, r.x2, r.y2)) want.insert({e[0], e[1], e[2], e[3]});
    EXPECT_EQ(listed(call), want);
  }
}

// A diagonal run that turns at a stitch corner and ends at another, printed
// 8 pixels wide at 35 pixels a stitch and traced with the Trace tool's line
// between clicks. A corner the trace passes through is read with the click
// a pixel off, but the turn is read only from the trace's cap inside the
// corner's box: one pixel above the corner leaves too little of the box
// marked for the corner and ink rules, and a turn is no stroke end, so the
// two half steps meeting there are lost.
TEST_F(BackStitchStage, TracedDiagonalTurnNeedsTheClickOnTheCorner) {
  const Rgb plum{92, 24, 78};
  const std::vector<TrueStitch> runs = {TrueStitch{4, 4, 12, 12, plum, 8}, TrueStitch{12, 12, 18, 6, plum, 8}};
  using Edge = std::array<int32_t, 4>;
  struct Case {
    const char* name;
    double turnX, turnY, endX, endY;  // click offsets from the turn's and the end's corners
    std::set<Edge> lost;
  };
  const Case cases[] = {
      {"on the corners", 0, 0, 0, 0, {}},
      {"turn a pixel left", -1, 0, 0, 0, {}},
      {"turn a pixel down and right", 1, 1, 0, 0, {}},
      {"end a pixel up", 0, 0, 0, -1, {}},
      {"end a pixel down and right", 0, 0, 1, 1, {}},
      {"turn a pixel up", 0, -1, 0, 0, {Edge{11, 11, 12, 12}, Edge{12, 12, 13, 11}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StitchChart sc(12, 8, 35, runs);
    std::fill(sc.mask.begin(), sc.mask.end(), 0);
    const int w = sc.chart.image.width, h = sc.chart.image.height;
    const auto x = [&](int n) { return gridcorpus::node_pixel(sc.chart.xLines, 1, n); };
    const auto y = [&](int n) { return gridcorpus::node_pixel(sc.chart.yLines, 1, n); };
    gridcorpus::trace_line(sc.mask, w, h, x(4), y(4), x(12) + c.turnX, y(12) + c.turnY);
    gridcorpus::trace_line(sc.mask, w, h, x(12) + c.turnX, y(12) + c.turnY, x(18) + c.endX, y(6) + c.endY);
    GridCall call(sc.chart.image, 12, 8);
    call.withMask = true;
    call.mask = sc.mask;
    ASSERT_EQ(call.run(), 1.0);
    std::set<Edge> want;
    for (const TrueStitch& r : runs)
      for (const auto& e : gridcorpus::unit_edges(r.x1, r.y1, r.x2, r.y2))
        if (!c.lost.count({e[0], e[1], e[2], e[3]})) want.insert({e[0], e[1], e[2], e[3]});
    EXPECT_EQ(listed(call), want);
  }
}

TEST_F(BackStitchStage, NoMarkedPixelsLeft) {
  StitchChart sc(10, 10, 16, {});
  GridCall call(sc.chart.image, 10, 10);
  call.withMask = true;
  ASSERT_EQ(call.run(), 1.0);
  EXPECT_EQ(ext::block_get<int32_t>(call.segments.data(), TAVRIN_CAPTURE_SEGMENTS_COUNT), 0);
  EXPECT_EQ(call.geometry_at(TAVRIN_GRID_GEOMETRY_MASK_PIXELS), 0);
  const std::string log = grid_log();
  EXPECT_THAT(log, HasSubstr("  marker refresh: 0 pixels reset to yellow;"));
  EXPECT_THAT(log, HasSubstr("  no back-stitch mask pixels -- nothing to detect.\r\n"));
}

TEST_F(BackStitchStage, SolidAreaAmongStrokesIsRefusedAndStillSucceeds) {
  StitchChart sc(12, 12, 20, {TrueStitch{2, 2, 10, 2, {200, 30, 30}, 3}});
  for (int y = 120; y < 200; ++y)
    for (int x = 120; x < 200; ++x) gridcorpus::paint_mask(sc.mask, sc.chart.image.width, x, y, 254);
  GridCall call(sc.chart.image, 12, 12);
  call.withMask = true;
  call.mask = sc.mask;
  ASSERT_EQ(call.run(), 1.0);
  EXPECT_EQ(ext::block_get<int32_t>(call.segments.data(), TAVRIN_CAPTURE_SEGMENTS_COUNT), 0);
  EXPECT_THAT(grid_log(), HasSubstr("  REFUSED: this mask is not back stitch.\r\n"));
}

TEST_F(BackStitchStage, MarkerColours) {
  // One marked 3 x 3 patch per marker; flags bit 0 decides whether markers
  // other than red keep their colour.
  struct Case {
    bs::DetectMarker colour;
    bool coloured;
    std::array<uint8_t, 3> painted;
  };
  const Case cases[] = {
      {bs::kRedMarker, false, {255, 0, 0}},
      {bs::kOrangeMarker, false, {128, 255, 0}},
      {bs::kOrangeMarker, true, {255, 165, 0}},
      {bs::kPurpleMarker, true, {160, 32, 240}},
  };
  for (const Case& k : cases) {
    std::vector<uint8_t> px(20 * 20 * 4, 0);
    const ext::grid::Mask mask{px.data(), 20, 20};
    for (int y = 8; y <= 10; ++y)
      for (int x = 8; x <= 10; ++x) mask.at(x, y)[0] = 255, mask.at(x, y)[1] = 255, mask.at(x, y)[3] = 254;
    bs::DetectMarker m = k.colour;
    m.x0 = 7, m.x1 = 11, m.y0 = 7, m.y1 = 11;
    ext::grid::RepaintDetectMarkers(mask, {m}, k.coloured);
    EXPECT_EQ((std::array<uint8_t, 3>{mask.at(9, 9)[0], mask.at(9, 9)[1], mask.at(9, 9)[2]}), k.painted);
    EXPECT_EQ(mask.at(9, 9)[3], 254);
    EXPECT_EQ(mask.at(7, 7)[0], 0);  // unmarked pixels stay as they were
  }
  // A marker box with no marked pixel and an unmarked centre paints nothing;
  // at the right edge the clipped box is two pixels wide and its centre is
  // the pixel left of the point.
  std::vector<uint8_t> px(20 * 20 * 4, 0);
  const ext::grid::Mask mask{px.data(), 20, 20};
  ext::grid::RepaintDetectMarkers(mask, {{2, 4, 2, 4, 255, 0, 0}}, true);
  EXPECT_EQ(std::count(px.begin(), px.end(), 0), std::ptrdiff_t(px.size()));
  for (int y = 9; y <= 11; ++y) mask.at(18, y)[3] = 254, mask.at(19, y)[3] = 254;
  ext::grid::RepaintDetectMarkers(mask, {{18, 20, 9, 11, 255, 0, 0}}, true);
  EXPECT_EQ(mask.at(19, 10)[0], 255);
  EXPECT_EQ(mask.at(18, 9)[0], 255);
}

TEST_F(BackStitchStage, SegmentCapacity) {
  EXPECT_EQ(ext::grid::StageSegmentCapacity(10, 10), 400);
  EXPECT_EQ(ext::grid::StageSegmentCapacity(20, 20), 1500);
  EXPECT_EQ(ext::grid::StageSegmentCapacity(100000, 100000), 1500);  // 4 x C x R beyond 32 bits
  EXPECT_EQ(TAVRIN_CAPTURE_SEGMENTS_BYTES(TAVRIN_CAPTURE_SEGMENTS_LIMIT(1000, 1000)), 4 + 24 * 1500);
}

TEST_F(BackStitchStage, SpeckMasksEndWithinTheBudgets) {
  // Random 2 x 2 specks (kept by the shave) over 1 to 30 % of the cells.
  for (const double share : {0.01, 0.1, 0.3}) {
    StitchChart sc(30, 30, 12, {});
    std::mt19937 rng(unsigned(share * 1000));
    std::uniform_int_distribution<int> pos(0, sc.chart.image.width - 3);
    const int specks = int(share * 900);
    for (int i = 0; i < specks; ++i) {
      const int x = pos(rng), y = pos(rng);
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) gridcorpus::paint_mask(sc.mask, sc.chart.image.width, x + dx, y + dy, 255);
    }
    GridCall call(sc.chart.image, 30, 30);
    call.withMask = true;
    call.mask = sc.mask;
    ASSERT_EQ(call.run(), 1.0) << share;
    const int32_t n = ext::block_get<int32_t>(call.segments.data(), TAVRIN_CAPTURE_SEGMENTS_COUNT);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 1500);
    EXPECT_THAT(grid_log(), HasSubstr("  segment normalization: ")) << share;
  }
}

}  // namespace
}  // namespace tavrin::test
