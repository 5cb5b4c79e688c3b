// The building blocks of back-stitch detection on small ink maps: the mask
// measurements, the point tests and the pair tests.
#include <gtest/gtest.h>

#include "extension/grid_backstitch/canvas.hpp"

namespace tavrin::test {
namespace {

class BackStitchBlocks : public GridTest {};

TEST_F(BackStitchBlocks, StrokeHalfWidth) {
  struct Case {
    const char* name;
    int w, h, x0, y0, x1, y1;
    double expectLow, expectHigh;
  };
  const Case cases[] = {
      {"one pixel", 50, 50, 20, 20, 20, 20, 1, 1},
      {"fully marked 200x200", 200, 200, 0, 0, 199, 199, 6, 6},
      {"5-pixel bar", 600, 400, 100, 100, 399, 104, 0.6, 3},
      {"no mark", 30, 30, 0, 0, -1, -1, 1, 1},
  };
  for (const Case& c : cases) {
    InkCanvas ink(c.w, c.h);
    if (c.x1 >= c.x0) ink.fill(c.x0, c.y0, c.x1, c.y1);
    const double hw = bs::MeasureStrokeHalfWidth(ink.view());
    EXPECT_GE(hw, c.expectLow) << c.name;
    EXPECT_LE(hw, c.expectHigh) << c.name;
  }
}

TEST_F(BackStitchBlocks, CensusAndSolidScan) {
  InkCanvas ink(300, 200);
  ink.fill(10, 50, 289, 54);  // a 5-pixel bar
  const std::vector<uint8_t> mask = ink.mask();
  std::vector<uint8_t> map(ink.ink.size(), 0);
  const bs::Census census = bs::CensusMaskInk(mask.data(), ink.width, ink.height, map.data());
  EXPECT_EQ(census.count, 280u * 5u);
  EXPECT_EQ(census.minX, 10);
  EXPECT_EQ(census.maxX, 289);
  EXPECT_EQ(census.minY, 50);
  EXPECT_EQ(census.maxY, 54);
  EXPECT_EQ(map, ink.ink);
  const double hw = bs::MeasureStrokeHalfWidth(ink.view());
  const bs::TiledBox box{9, 290, 49, 55};
  std::vector<uint8_t> flags(std::size_t(box.tilesAcross() * box.tilesDown()), 0);
  EXPECT_EQ(bs::ScanSolidTiles(ink.view(), box, int32_t(std::floor(3 * hw)) + 1, flags.data()), 0u);

  // An empty mask keeps the start values.
  InkCanvas none(20, 10);
  const std::vector<uint8_t> empty = none.mask();
  const bs::Census e = bs::CensusMaskInk(empty.data(), 20, 10, none.ink.data());
  EXPECT_EQ(e.count, 0u);
  EXPECT_EQ(e.minX, 20);
  EXPECT_EQ(e.maxX, -1);
  EXPECT_EQ(e.minY, 10);
  EXPECT_EQ(e.maxY, -1);
}

TEST_F(BackStitchBlocks, SolidRunsAtThePictureEdges) {
  // A run touching the left edge is unlimited on that side; one ending a
  // pixel short of the right edge is not.
  struct Case {
    int x0, x1;
    uint64_t solid;
  };
  const Case cases[] = {{0, 2, 20}, {17, 19, 20}, {16, 18, 0}, {5, 9, 20}};
  for (const Case& c : cases) {
    InkCanvas ink(20, 20);
    ink.fill(c.x0, 0, c.x1, 19);
    const bs::TiledBox box{0, 19, 0, 19};
    std::vector<uint8_t> flags(1, 0);
    EXPECT_EQ(bs::ScanSolidTiles(ink.view(), box, 3, flags.data()), c.solid) << c.x0;
    EXPECT_EQ(flags[0], c.solid != 0 ? 1 : 0);
  }
}

TEST_F(BackStitchBlocks, DeepInkAndSaturation) {
  // A window with no unmarked pixel keeps every distance at 1e9.
  InkCanvas full(40, 40);
  full.fill(0, 0, 39, 39);
  const bs::TiledBox box{0, 39, 0, 39};
  const bs::DeepInk sat = bs::MeasureDeepInk({0}, box, 64, full.view(), 18);
  EXPECT_TRUE(sat.saturated);
  EXPECT_EQ(sat.widest, 0);
  EXPECT_EQ(sat.deep, 1600u);

  // A 21 x 21 square inside a margin: its middle is 11 pixels from the edge.
  InkCanvas sq(60, 60);
  sq.fill(20, 20, 40, 40);
  const bs::DeepInk d = bs::MeasureDeepInk({0}, bs::TiledBox{19, 41, 19, 41}, 64, sq.view(), 6);
  EXPECT_FALSE(d.saturated);
  EXPECT_FLOAT_EQ(d.widest, 11);
  EXPECT_EQ(d.deep, 9u * 9u);  // pixels farther than 6 from every unmarked one

  const uint8_t src[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<float> dist = bs::ChamferDistance(src, 3, 3);
  EXPECT_FLOAT_EQ(dist[1], 1);
  EXPECT_FLOAT_EQ(dist[4], 1.4142135f);
  EXPECT_FLOAT_EQ(dist[8], 2 * 1.4142135f);
}

TEST_F(BackStitchBlocks, LatticeAndSpans) {
  EXPECT_DOUBLE_EQ(bs::NodeCoordinate({10, 17}, 1), 13.5);
  EXPECT_DOUBLE_EQ(bs::NodeCoordinate({10, 17}, 2), 17);
  EXPECT_EQ(bs::CentredSpan(20, 4), std::make_pair(18, 21));
  EXPECT_EQ(bs::CentredSpan(20, 3), std::make_pair(19, 21));
}

TEST_F(BackStitchBlocks, InkConnectedInBox) {
  InkCanvas l(20, 20);
  l.fill(5, 5, 5, 8);  // an L whose corner misses the centre (6, 6)
  l.fill(5, 8, 8, 8);
  EXPECT_FALSE(bs::InkConnectedInBox(l.ink.data(), 20, 20, 5, 8, 5, 8, 1, 0, true));
  EXPECT_TRUE(bs::InkConnectedInBox(l.ink.data(), 20, 20, 5, 8, 5, 8, 1, 0, false));
  InkCanvas two(20, 20);
  two.fill(5, 5, 5, 5);
  two.fill(8, 8, 8, 8);
  two.fill(6, 6, 6, 6);
  EXPECT_FALSE(bs::InkConnectedInBox(two.ink.data(), 20, 20, 5, 9, 5, 9, 1, 0, false));
  InkCanvas edge(20, 20);
  edge.fill(17, 5, 19, 7);
  EXPECT_FALSE(bs::InkConnectedInBox(edge.ink.data(), 20, 20, 17, 20, 5, 7, 1, 0, false));
  EXPECT_TRUE(bs::InkConnectedInBox(edge.ink.data(), 20, 20, 17, 19, 5, 7, 1, 0, false));
  EXPECT_FALSE(bs::InkConnectedInBox(edge.ink.data(), 20, 20, 9, 8, 5, 7, 1, 0, false));  // inverted
}

TEST_F(BackStitchBlocks, StrokeTerminus) {
  const int cx = 30, cy = 30;
  InkCanvas end(60, 60);
  end.fill(cx - 10, cy - 1, cx, cy + 1);  // a bar ending at the box centre
  const bs::TerminusContext ctx{10, end.view(), 1};
  const bs::BoxCount box = bs::CountBox(end.view(), cx - 2, cx + 2, cy - 2, cy + 2);
  EXPECT_EQ(box.inkPixels, 9);
  EXPECT_TRUE(bs::IsStrokeTerminus(ctx, cx - 2, cx + 2, cy - 2, cy + 2, box.boxPixels, box.inkPixels));
  InkCanvas through(60, 60);
  through.fill(cx - 10, cy - 1, cx + 10, cy + 1);
  const bs::TerminusContext ctx2{10, through.view(), 1};
  EXPECT_FALSE(bs::IsStrokeTerminus(ctx2, cx - 2, cx + 2, cy - 2, cy + 2, 25, 15));
  InkCanvas blob(60, 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 100) blob.fill(x, y, x, y);
  const bs::TerminusContext ctx3{10, blob.view(), 1};
  EXPECT_FALSE(bs::IsStrokeTerminus(ctx3, cx - 2, cx + 2, cy - 2, cy + 2, 25, 25));
}

TEST_F(BackStitchBlocks, PointRules) {
  struct Case {
    const char* name;
    std::vector<std::array<int, 2>> unmarked;  // box offsets left unmarked in a 6 x 6 box
    int size;
    bs::PointRule rule;
  };
  // 6 x 6 boxes with two marked corners: 24 marked pixels pass the ink
  // rule, 23 do not.
  const std::vector<std::array<int, 2>> twelve = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0},
                                                  {1, 5}, {2, 5}, {3, 5}, {4, 5}, {1, 1}, {4, 1}};
  std::vector<std::array<int, 2>> thirteen = twelve;
  thirteen.push_back({1, 4});
  const Case cases[] = {
      {"5x5 full", {}, 5, bs::PointRule::Corners},
      {"6x6, 24 marked", twelve, 6, bs::PointRule::Ink},
      {"6x6, 23 marked", thirteen, 6, bs::PointRule::None},
      {"three corners, empty centre", {{2, 2}, {4, 4}}, 5, bs::PointRule::None},
  };
  for (const Case& c : cases) {
    InkCanvas ink(40, 40);
    ink.fill(10, 10, 10 + c.size - 1, 10 + c.size - 1);
    for (const auto& o : c.unmarked) ink.fill(10 + o[0], 10 + o[1], 10 + o[0], 10 + o[1], 0);
    const bs::TerminusContext term{4, ink.view(), 1};
    const int x1 = 10 + c.size - 1;
    const bs::BoxCount count = bs::CountBox(ink.view(), 10, x1, 10, x1);
    EXPECT_EQ(bs::AdmitPoint(term, count, 10, x1, 10, x1), c.rule) << c.name;
  }
  // A box reaching past the picture edge can pass the corner rule, never the
  // ink rule.
  InkCanvas edge(20, 20);
  edge.fill(16, 0, 19, 19);
  const bs::BoxCount e = bs::CountBox(edge.view(), 17, 21, 5, 9);
  EXPECT_FALSE(e.ink_rule());
  EXPECT_EQ(e.corners, 2);
  EXPECT_EQ(e.boxPixels, 15);
}

TEST_F(BackStitchBlocks, SummarisePoint) {
  InkCanvas ink(20, 20);
  ink.fill(6, 5, 6, 5);
  const bs::JointRecord one = point(ink, 0, 0, 4, 7, 4, 7);
  EXPECT_EQ(one.seedPixel, ink.index(6, 5));
  EXPECT_DOUBLE_EQ(one.reach, std::hypot(0.5, 0.5));
  // The medoid colour: two of three pixels red, the odd one out never wins.
  InkCanvas col(20, 20);
  col.fill(4, 4, 6, 4);
  col.colour(4, 4, 5, 4, {200, 0, 0});
  col.colour(6, 4, 6, 4, {0, 0, 200});
  const bs::JointRecord three = point(col, 0, 0, 4, 6, 4, 4);
  EXPECT_EQ(three.seedPixel, col.index(4, 4));
  EXPECT_EQ(three.endPixels.size(), 3u);
  const bs::JointRecord none = point(col, 0, 0, 10, 12, 10, 12);
  EXPECT_EQ(none.seedPixel, -1);
  EXPECT_EQ(none.reach, 0);
}

TEST_F(BackStitchBlocks, CorridorPreCheckAndWalk) {
  InkCanvas ink(120, 40);
  ink.fill(10, 19, 100, 21);
  const bs::JointRecord a = point(ink, 0, 0, 9, 11, 19, 21), b = point(ink, 2, 0, 99, 101, 19, 21);
  const bs::PreCheckContext pre{1, ink.view()};
  EXPECT_TRUE(bs::CorridorPreCheck(pre, a, b));
  InkCanvas gap = ink;
  gap.fill(40, 19, 60, 21, 0);  // longer than L / 12 + 2 rho
  EXPECT_FALSE(bs::CorridorPreCheck({1, gap.view()}, a, b));

  bs::WalkContext walk;
  walk.ink = ink.view();
  walk.source = ink.rgba.data();
  EXPECT_FALSE(bs::WalkCentreLine(walk, 10, 20, 10, 20, ink.index(10, 20)));
  EXPECT_EQ(walk.walks, 1u);
  EXPECT_EQ(walk.steps, 0u);
  EXPECT_TRUE(bs::WalkCentreLine(walk, 10, 20, 20, 20, ink.index(10, 20)));
  EXPECT_EQ(walk.steps, 21u);
  bs::WalkContext gapWalk;
  gapWalk.ink = gap.view();
  gapWalk.source = gap.rgba.data();
  EXPECT_FALSE(bs::WalkCentreLine(gapWalk, 10, 20, 100, 20, gap.index(10, 20)));  // the mark ends

  // A colour change 3 pixels before the end still arrives; 6 pixels does not.
  for (const auto& [changeAt, arrives] : {std::pair{97, true}, std::pair{94, false}}) {
    InkCanvas c = ink;
    c.colour(10, 19, 100, 21, {200, 0, 0});
    c.colour(changeAt, 19, 100, 21, {0, 0, 200});
    bs::WalkContext w;
    w.ink = c.view();
    w.source = c.rgba.data();
    bool slack = false;
    EXPECT_EQ(bs::WalkCentreLine(w, 10, 20, 100, 20, c.index(10, 20), &slack), arrives) << changeAt;
    EXPECT_EQ(slack, arrives) << changeAt;
  }
}

TEST_F(BackStitchBlocks, DirectionalSeedAndBlockers) {
  InkCanvas ink(60, 60);
  ink.fill(20, 20, 40, 40);
  const bs::JointRecord big = point(ink, 0, 0, 20, 40, 20, 40), far = point(ink, 2, 0, 50, 52, 29, 31);
  const bs::SeedContext seed{8.0, 1, 1, ink.view()};
  int32_t px = -1;
  EXPECT_FALSE(bs::FindDirectionalSeed(seed, big, far, px));  // every step lies in the box
  const bs::JointRecord small = point(ink, 0, 0, 29, 31, 29, 31);
  EXPECT_TRUE(bs::FindDirectionalSeed(seed, small, far, px));
  EXPECT_EQ(px, ink.index(32, 30));

  // Three points on a line, 4 lattice columns apart end to end.
  InkCanvas line(100, 20);
  line.fill(0, 9, 99, 11);
  std::vector<bs::JointRecord> pts = {point(line, 0, 0, 9, 11, 9, 11), point(line, 4, 0, 89, 91, 9, 11),
                                      point(line, 2, 0, 49, 51, 9, 11)};
  std::vector<int32_t> grid(9, -1);
  grid[0] = 0, grid[4] = 1, grid[2] = 2;
  const bs::BlockerContext ctx{9, 1, &grid, &pts, 3};
  int32_t blocker = -5;
  EXPECT_TRUE(bs::FindBlockingJoint(ctx, pts[0], pts[1], &blocker));
  EXPECT_EQ(blocker, 2);
  EXPECT_FALSE(bs::FindBlockingJoint(ctx, pts[0], pts[2], &blocker));  // nothing between them
  EXPECT_EQ(blocker, -1);
  const bs::BlockerContext wide{9, 1, &grid, &pts, 45};  // the third point within the radius of an end
  EXPECT_FALSE(bs::FindBlockingJoint(wide, pts[0], pts[1]));

  // Overlapping discs list each pixel once.
  std::vector<int32_t> corridor;
  bs::CollectCorridorPixels({3, 9, line.view()}, pts[0], pts[2], corridor);
  EXPECT_TRUE(std::is_sorted(corridor.begin(), corridor.end()));
  EXPECT_EQ(std::adjacent_find(corridor.begin(), corridor.end()), corridor.end());
  EXPECT_EQ(corridor.size(), 3u * (53 - 7 + 1) - 4);  // the disc's corners miss rows 9 and 11 at the ends
}

TEST_F(BackStitchBlocks, CandidatesAndKeys) {
  const auto cand = [](double xa, double ya, double xb, double yb) {
    bs::SegmentCandidate c;
    c.xA = xa, c.yA = ya, c.xB = xb, c.yB = yb;
    return c;
  };
  const std::vector<bs::SegmentCandidate> accepted = {cand(0, 0, 10, 10)};
  EXPECT_TRUE(bs::CrossesAcceptedCandidate(cand(0, 10, 10, 0), accepted));
  EXPECT_FALSE(bs::CrossesAcceptedCandidate(cand(10, 10, 20, 0), accepted));  // shared end
  EXPECT_FALSE(bs::CrossesAcceptedCandidate(cand(5, 5, 20, 0), accepted));    // end on the line
  EXPECT_FALSE(bs::CrossesAcceptedCandidate(cand(0, 10, 10, 0), {}));
  EXPECT_EQ(bs::NodePairKey(3, 4, 1, 2), bs::NodePairKey(1, 2, 3, 4));
  // Exact beyond 16 bits, where a packed key would collide.
  EXPECT_NE(bs::NodePairKey(65536, 0, 0, 0), bs::NodePairKey(0, 1, 0, 0));
  EXPECT_EQ(bs::IndexPairKey(7, 2), bs::IndexPairKey(2, 7));
  EXPECT_EQ(bs::IndexPairKey(2, 7), (uint64_t{2} << 32) | 7u);

  InkCanvas c(4, 1);
  c.colour(1, 0, 1, 0, {10, 20, 30});
  EXPECT_EQ(bs::PixelColour(c.rgba.data(), 1), 0xFF1E140Au);
}

}  // namespace
}  // namespace tavrin::test
