// Back-stitch detection as a whole and phase by phase: the entry's exits,
// the refusal of solid masks, the linking rules and budgets, the
// normalization and the report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "extension/grid_backstitch/canvas.hpp"
#include "grid/backstitch/numbers.hpp"

namespace tavrin::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A detection run over a canvas with given line positions and 1-pixel bands,
// set up as the driver sets it up before phase 1.
struct RunFixture {
  // The run keeps raw pointers to the canvas, the line and band vectors, segs and stats. After
  // init() the fixture must therefore stay where it is, and none of these vectors may be replaced
  // or resized.
  InkCanvas canvas;
  std::vector<int32_t> lx, ly, bsx, bex, bsy, bey;
  std::vector<bs::CaptureSegment> segs;
  bs::BackStitchDetectStats stats;
  bs::DetectionRun run;

  // The bands are copied from lx and ly, because xs and ys have already been moved from. This
  // relies on lx and ly being declared before the band vectors. Start and end hold the same
  // position, which makes each band one pixel wide.
  RunFixture(int w, int h, std::vector<int32_t> xs, std::vector<int32_t> ys)
      : canvas(w, h), lx(std::move(xs)), ly(std::move(ys)), bsx(lx), bex(lx), bsy(ly), bey(ly) {}

  // Call it once per fixture, since the node lists are appended to. It fills the run field by
  // field and leaves the derived values to PrepareRun, so a test that wants its own joints, links
  // or counters sets them afterwards.
  bs::DetectionRun& init(double hw = 1.5, double tol = 1.5, int32_t capacity = 1500) {
    // At least 16 slots are allocated even for a tiny capacity: the normalization test puts three
    // records into a run whose capacity is 2. Above that the size follows the capacity up to 1500.
    segs.assign(std::size_t(std::max(std::min(capacity, 1500), 16)), {});
    run.source = canvas.rgba.data();
    run.ink = canvas.view();
    run.lineX = &lx, run.lineY = &ly;
    run.bandStartX = &bsx, run.bandEndX = &bex, run.bandStartY = &bsy, run.bandEndY = &bey;
    run.nX = int32_t(lx.size()), run.nY = int32_t(ly.size());
    // Nodes lie on the lines and halfway between them, so n lines give 2n - 1 nodes. Four lines
    // give 7: even indices are lines, odd ones are midpoints.
    run.nodesX = 2 * run.nX - 1, run.nodesY = 2 * run.nY - 1;
    for (int i = 0; i < run.nodesX; ++i) run.nodeX.push_back(bs::NodeCoordinate(lx, i));
    for (int j = 0; j < run.nodesY; ++j) run.nodeY.push_back(bs::NodeCoordinate(ly, j));
    run.hw = hw, run.tol = tol;
    run.segments = segs.data();
    // Passed on uncapped; the ceiling of 1500 is seen only after PrepareRun.
    run.capacity = capacity;
    run.stats = &stats;
    stats.nodesX = run.nodesX, stats.nodesY = run.nodesY;
    // Comes last because the preparation works from the fields set above.
    bs::PrepareRun(run);
    return run;
  }
  // Makes a summarised point record around a lattice node, with a box of 2 x half + 1 pixels a
  // side. It needs the node positions from init(); a node at a half pixel is cut to the whole
  // pixel below, so 13.5 becomes 13.
  bs::JointRecord joint(int col, int row, int half = 1) {
    const int x = int(run.nodeX[std::size_t(col)]), y = int(run.nodeY[std::size_t(row)]);
    return point(canvas, col, row, x - half, x + half, y - half, y + half);
  }
  // Lists the records counted in stats as start and end nodes in lattice indices, not pixels.
  // Order and direction are kept, so comparisons with it check both; colours are left out.
  std::vector<std::array<int32_t, 4>> written() const {
    std::vector<std::array<int32_t, 4>> out;
    for (int i = 0; i < stats.segmentCount; ++i) out.push_back({segs[i].x1, segs[i].y1, segs[i].x2, segs[i].y2});
    return out;
  }
};

std::vector<int32_t> evenly(int first, int step, int count) {
  std::vector<int32_t> v;
  for (int i = 0; i < count; ++i) v.push_back(first + step * i);
  return v;
}

// Runs the whole detector on a canvas, with the mask derived from its ink and default settings.
// The lines double as their own band starts and ends. The row bands go in before the column bands,
// so swapping the last two pairs of arguments would go unnoticed only on charts with equal lines.
int32_t detect(InkCanvas& c, const std::vector<int32_t>& lx, const std::vector<int32_t>& ly,
               std::vector<bs::CaptureSegment>& out, bs::BackStitchDetectStats& stats, std::string* log,
               std::vector<bs::DetectMarker>* markers = nullptr, int32_t capacity = 1500) {
  const std::vector<uint8_t> mask = c.mask();
  // Keeps one slot even for capacity 0, so that the output pointer is not null for lack of
  // elements.
  out.assign(std::size_t(std::max(capacity, 1)), {});
  return bs::DetectBackStitchSegments(c.rgba.data(), mask.data(), c.width, c.height, lx, ly, ly, ly, lx, lx, {},
                                      out.data(), capacity, stats, markers, log);
}

class BackStitchDetect : public GridTest {};

// Two kinds of early exit are told apart. Unusable arguments return -1 and leave the log alone; a
// valid call with nothing to find returns 0 and writes one line. Both reset the statistics and
// empty the marker list.
TEST_F(BackStitchDetect, EntryExits) {
  const std::vector<int32_t> lines = evenly(5, 10, 5), one = {5};
  const std::vector<int32_t> none;
  InkCanvas c(60, 60);
  std::vector<uint8_t> mask = c.mask();
  std::vector<bs::CaptureSegment> out(10);
  struct Case {
    const char* name;
    const uint8_t* source;
    const uint8_t* mask;
    int32_t capacity;
    const std::vector<int32_t>* lineX;
    const std::vector<int32_t>* bandX;
    bool marked;
    int32_t result;
    const char* log;
  };
  // The source and mask pointers here only say null or not null; the loop draws a fresh canvas for
  // each case and passes that one's data.
  const Case cases[] = {
      {"null source", nullptr, mask.data(), 10, &lines, &lines, true, -1, "untouched"},
      {"null mask", c.rgba.data(), nullptr, 10, &lines, &lines, true, -1, "untouched"},
      {"capacity 0", c.rgba.data(), mask.data(), 0, &lines, &lines, true, -1, "untouched"},
      {"one line", c.rgba.data(), mask.data(), 10, &one, &one, true, -1, "untouched"},
      {"no marked pixel", c.rgba.data(), mask.data(), 10, &lines, &lines, false, 0,
       "  no back-stitch mask pixels -- nothing to detect.\n"},
      {"no bands", c.rgba.data(), mask.data(), 10, &lines, &none, true, 0,
       "  no detected gridline bands -- cannot locate joints.\n"},
      {"one usable band", c.rgba.data(), mask.data(), 10, &lines, &one, true, 0,
       "  too few gridline bands to form joints.\n"},
  };
  for (const Case& k : cases) {
    InkCanvas ink(60, 60);
    if (k.marked) ink.fill(20, 20, 22, 22);
    mask = ink.mask();
    const uint8_t* m = k.mask == nullptr ? nullptr : mask.data();
    bs::BackStitchDetectStats stats;
    // Stale values go in on purpose: the count, the two markers and the log text show which
    // outputs an early exit resets and which it leaves.
    stats.segmentCount = 99;
    std::vector<bs::DetectMarker> markers(2);
    std::string log = "untouched";
    const int32_t n = bs::DetectBackStitchSegments(k.source == nullptr ? nullptr : ink.rgba.data(), m, 60, 60,
                                                   *k.lineX, lines, lines, lines, *k.bandX, *k.bandX, {}, out.data(),
                                                   k.capacity, stats, &markers, &log);
    EXPECT_EQ(n, k.result) << k.name;
    EXPECT_EQ(log, k.log) << k.name;
    EXPECT_EQ(stats.segmentCount, 0) << k.name;
    EXPECT_TRUE(markers.empty()) << k.name;
    EXPECT_EQ(stats.elapsedMs, 0) << k.name;
    // The lattice size is already filled in on the exits that return 0: five lines give 2 x 5 - 1
    // = 9 nodes. On -1 it stays 0.
    EXPECT_EQ(stats.nodesX, n == 0 ? 9 : 0) << k.name;
  }
}

// An 80 x 80 block is far wider than any stroke width the measurement gives, so the detector
// returns no segments and explains the refusal in the log.
TEST_F(BackStitchDetect, SolidSquareIsRefusedWithItsSixLines) {
  InkCanvas c(200, 200);
  c.fill(60, 60, 139, 139);
  std::vector<bs::CaptureSegment> out;
  bs::BackStitchDetectStats stats;
  std::vector<bs::DetectMarker> markers;
  std::string log;
  EXPECT_EQ(detect(c, evenly(0, 20, 11), evenly(0, 20, 11), out, stats, &log, &markers), 0);
  EXPECT_TRUE(markers.empty());
  EXPECT_EQ(stats.markedPixels, 6400u);
  // The refusal comes before a path tolerance is chosen, so the field still has its reset value.
  EXPECT_EQ(stats.tolerance, 0);
  const double hw = stats.halfWidth;
  ASSERT_LE(hw, 6);
  std::vector<std::string> lines;
  // Each piece keeps its newline, so the comparisons below check the line ends as well.
  for (std::size_t at = 0; at < log.size();) {
    const std::size_t nl = log.find('\n', at);
    lines.push_back(log.substr(at, nl - at + 1));
    at = nl + 1;
  }
  ASSERT_EQ(lines.size(), 6u) << log;
  EXPECT_EQ(lines[0], "  REFUSED: this mask is not back stitch.\n");
  EXPECT_EQ(lines[1], "    stroke half-width : " + bs::num(hw) + "px (measured from the mask itself)\n");
  // The square covers pixels 60 to 139, so pixel 99 is 40 away from the unmarked pixel 59. That is
  // the widest point, and the log gives it as a multiple of the measured half-width.
  EXPECT_EQ(lines[2], "    widest point      : 40px half-width -- " + bs::num(40 / hw) + "x the stroke\n");
  EXPECT_THAT(lines[3], HasSubstr("px are more than " + bs::num(3 * hw) + "px from any edge (the bar is 64)\n"));
  EXPECT_THAT(lines[4], HasSubstr("A back stitch is thin everywhere;"));
  EXPECT_THAT(lines[5], HasSubstr("0 segments returned; the grid and cell colours are unaffected.\n"));
}

TEST_F(BackStitchDetect, LinksAStraightStitchAndAnL) {
  // Lines every 20 pixels; a 3-pixel stitch from node (2, 2) to (8, 2) and an
  // L from (2, 6) over (6, 6) to (6, 10).
  InkCanvas c(220, 220);
  // Node i sits at pixel 10 + 10i: node 2 at 30, node 6 at 70 and node 8 at 90. The 3-pixel bars
  // reach one pixel past their end nodes.
  const std::vector<int32_t> lines = evenly(10, 20, 11);
  c.fill(29, 29, 91, 31);
  c.fill(29, 69, 71, 71);
  c.fill(69, 69, 71, 111);
  std::vector<bs::CaptureSegment> out;
  bs::BackStitchDetectStats stats;
  std::string log;
  std::vector<bs::DetectMarker> markers;
  const int32_t n = detect(c, lines, lines, out, stats, &log, &markers);
  // A set leaves the order of emission out of the comparison.
  std::set<std::array<int32_t, 4>> got;
  for (int i = 0; i < n; ++i) got.insert({out[i].x1, out[i].y1, out[i].x2, out[i].y2});
  // Long strokes come back cut at the cell corners: the stitch from node 2 to node 8 gives three
  // records, and each arm of the L gives two that meet at (6, 6).
  const std::set<std::array<int32_t, 4>> want = {{2, 2, 4, 2}, {4, 2, 6, 2}, {6, 2, 8, 2}, {2, 6, 4, 6},
                                                 {4, 6, 6, 6}, {6, 6, 6, 8}, {6, 8, 6, 10}};
  EXPECT_EQ(got, want) << log;
  EXPECT_EQ(stats.segmentCount, n);
  EXPECT_GT(stats.coveragePercent, 90);
  EXPECT_THAT(log, HasSubstr("  node lattice     : 21x21 nodes  (half-cell resolution)\n"));
  EXPECT_THAT(log, HasSubstr("  segments emitted : " + std::to_string(n) + "\n"));
  EXPECT_THAT(log, Not(HasSubstr("PARTIAL SUCCESS")));
  ASSERT_FALSE(markers.empty());
  EXPECT_EQ(markers[0].red, 255);
  EXPECT_EQ(markers[0].green, 0);
  // Every record carries the colour of a picture pixel, twice.
  for (int i = 0; i < n; ++i) EXPECT_EQ(out[i].colour, out[i].colourAgain);
}

TEST_F(BackStitchDetect, CapacityIsCappedAtTheCeiling) {
  RunFixture f(40, 40, evenly(5, 10, 4), evenly(5, 10, 4));
  EXPECT_EQ(f.init(1.5, 1.5, 5000).capacity, 1500);
  EXPECT_EQ(f.run.box, 3);
  // The formula gives 1.125, which is expected as a whole radius of 2.
  EXPECT_EQ(f.run.walk.discRadius, 2);  // r = max(1, 0.75 x 1.5)
}

// The bar is unbroken over the full picture width, so ink cannot be the reason for a refusal. Only
// the lattice distance differs: 48 columns are still linked, and 50, the next corner along, is
// turned down before it counts as a tested pair.
TEST_F(BackStitchDetect, PairReachOfFortyEightNodes) {
  // 27 lines give 53 node columns, 0 to 52, so column 50 exists.
  RunFixture f(560, 40, evenly(10, 20, 27), {10, 30});
  f.canvas.fill(0, 9, 559, 11);
  bs::DetectionRun& run = f.init();
  for (const int far : {48, 50}) {
    run.joints = {f.joint(0, 0), f.joint(far, 0)};
    // The same run serves both distances, so links and the pair count start afresh each time.
    run.links.clear();
    run.testedPairs = 0;
    bs::LinkCornerPairs(run);
    EXPECT_EQ(run.testedPairs, far == 48 ? 1u : 0u) << far;
    EXPECT_EQ(run.links.size(), far == 48 ? 1u : 0u) << far;
  }
}

// Starts the pair loop with its counters already at a limit, instead of drawing a chart large
// enough to get there. A budget stop gives a reason and no links; the abnormal switch gives no
// reason and only turns the fallbacks off.
TEST_F(BackStitchDetect, BudgetsAndTheAbnormalSwitch) {
  RunFixture f(120, 40, evenly(10, 20, 6), {10, 30});
  f.canvas.fill(0, 9, 119, 11);
  struct Case {
    const char* name;
    uint64_t tested, walks, steps;
    bool stopped, abnormal;
    const char* reason;
  };
  // With three joints the pair budget is 512 x 3 = 1536, and 1537 is one too many. For the
  // abnormal switch 12 x 65 = 780 walks are still accepted and 781 are not.
  const Case cases[] = {
      {"walk work", 0, 0, bs::kWalkStepBudget + 1, true, false,
       "the walk-work budget was exhausted -- this chart's geometry makes every pair expensive"},
      {"pair budget", 512 * 3 + 1, 0, 0, true, false, "the pair budget was exhausted"},
      {"65 pairs, 781 walks", 65, 781, 0, false, true, ""},
      {"65 pairs, 780 walks", 65, 780, 0, false, false, ""},
  };
  for (const Case& k : cases) {
    RunFixture g(120, 40, evenly(10, 20, 6), {10, 30});
    // The canvas is replaced before init(), which stores pointers into its pixel data.
    g.canvas = f.canvas;
    bs::DetectionRun& run = g.init();
    run.joints = {g.joint(0, 0), g.joint(4, 0), g.joint(8, 0)};
    // Set after init() and before the loop, which reads them as work already done.
    run.testedPairs = k.tested;
    run.walk.walks = k.walks;
    run.walk.steps = k.steps;
    bs::LinkCornerPairs(run);
    EXPECT_EQ(run.stoppedEarly, k.stopped) << k.name;
    EXPECT_EQ(run.stopReason, k.reason) << k.name;
    EXPECT_EQ(run.abnormal, k.abnormal) << k.name;
    EXPECT_EQ(run.fallbacks, !k.abnormal) << k.name;
    if (k.stopped) {
      EXPECT_TRUE(run.links.empty()) << k.name;
    }
    // A stopped or abnormal phase 1 skips the linking of phases 2 and 3.
    bs::SettleCornerLinks(run);
    bs::RunMidpointPhase(run);
    bs::RunCentrePhase(run);
    EXPECT_EQ(run.p2Skip, k.stopped || k.abnormal) << k.name;
    EXPECT_EQ(run.p3Skip, k.stopped || k.abnormal) << k.name;
  }
}

// Two links that follow an elbow make the direct link between its far ends redundant, and settling
// the links must drop that one.
TEST_F(BackStitchDetect, ElbowChordIsRemoved) {
  // An L of 3-pixel marks from a over c to b; the chord a-b goes.
  RunFixture f(60, 60, {10, 50}, {10, 50});
  f.canvas.fill(9, 9, 51, 11);
  f.canvas.fill(49, 9, 51, 51);
  bs::DetectionRun& run = f.init();
  run.joints = {f.joint(0, 0), f.joint(2, 0), f.joint(2, 2)};
  // The grid maps a node to its index in joints, with -1 for none, at row x 3 + column. Joint 1 at
  // (2, 0) is thus in slot 2 and joint 2 at (2, 2) in slot 8.
  run.jointGrid.assign(9, -1);
  run.jointGrid[0] = 0, run.jointGrid[2] = 1, run.jointGrid[8] = 2;
  const int32_t seed = f.canvas.index(10, 10);
  // The chord comes first in the list, so it cannot lose merely by arriving after the two arms.
  run.links = {{0, 2, seed}, {0, 1, seed}, {1, 2, seed}};
  bs::SettleCornerLinks(run);
  EXPECT_EQ(f.written(), (std::vector<std::array<int32_t, 4>>{{0, 0, 2, 0}, {2, 0, 2, 2}}));
}

TEST_F(BackStitchDetect, CoveredLinkIsDeferred) {
  // The long link covers the short one's corridor: the short one is deferred
  // and never accepted.
  RunFixture f(100, 30, {10, 50, 90}, {15, 25});
  f.canvas.fill(9, 14, 91, 16);
  bs::DetectionRun& run = f.init();
  run.joints = {f.joint(0, 0), f.joint(2, 0), f.joint(4, 0)};
  // The grid stays empty although a joint sits at (2, 0), so a lookup along the long link does not
  // find the middle joint. What decides is then the overlap of the corridors alone.
  run.jointGrid.assign(std::size_t(run.nodesX * run.nodesY), -1);
  const int32_t seed = f.canvas.index(10, 15);
  // The short link runs from pixel 50 to 90, wholly within the long one from 10 to 90.
  run.links = {{0, 2, seed}, {1, 2, seed}};
  bs::SettleCornerLinks(run);
  EXPECT_EQ(f.written(), (std::vector<std::array<int32_t, 4>>{{0, 0, 4, 0}}));
}

TEST_F(BackStitchDetect, ReverseWalkKeepsTheMidpointsDirectionAndColour) {
  // A mark from the corner (0, 0) to the midpoint (1, 0): blue, red only in
  // the midpoint's box. The walk from the midpoint meets blue far from the
  // corner and fails; the walk back from the corner turns red within the
  // last pixels and arrives. The record still runs from the midpoint and
  // takes its red.
  RunFixture f(60, 60, {10, 50}, {10, 50});
  f.canvas.fill(9, 9, 31, 11);
  // The whole canvas turns blue first and the box around pixel 30 red afterwards; the other way
  // round the red would be lost.
  f.canvas.colour(0, 0, 59, 59, {30, 60, 200});
  f.canvas.colour(28, 9, 31, 11, {200, 30, 30});
  bs::DetectionRun& run = f.init();
  // Only the corner is given. The midpoint has to be found by the phase itself, which counts it in
  // purple.
  run.joints = {f.joint(0, 0)};
  bs::RunMidpointPhase(run);
  EXPECT_EQ(run.purple, 1);
  EXPECT_EQ(run.p2Links, 1);
  EXPECT_EQ(run.p2ToCorner, 1);
  ASSERT_EQ(f.written(), (std::vector<std::array<int32_t, 4>>{{1, 0, 0, 0}}));
  // The red byte is lowest: (200, 30, 30) is C8, 1E, 1E from the bottom up. The top byte is FF
  // even though the canvas alpha is 200.
  EXPECT_EQ(f.segs[0].colour, 0xFF1E1EC8u);
  EXPECT_THAT(run.purpleLog, HasSubstr("  |  no emitted segment anywhere"));
}

// Settling also writes out candidates that are already accepted, sorted by their nodes instead of
// by arrival, until the buffer is full.
TEST_F(BackStitchDetect, FirstEmissionOrderAndOverflow) {
  RunFixture f(40, 40, evenly(5, 10, 4), evenly(5, 10, 4));
  bs::DetectionRun& run = f.init(1.5, 1.5, 3);
  const auto cand = [](int32_t a, int32_t b, int32_t c, int32_t d) {
    bs::SegmentCandidate s;
    s.columnA = a, s.rowA = b, s.columnB = c, s.rowB = d;
    return s;
  };
  // The candidate (4, 2)-(6, 2) comes first here and is still left out, because the two starting
  // at (0, 0) and the one starting at (0, 2) sort before it.
  run.accepted = {cand(4, 2, 6, 2), cand(0, 0, 2, 0), cand(2, 4, 2, 6), cand(0, 2, 2, 2), cand(0, 0, 0, 2)};
  bs::SettleCornerLinks(run);
  EXPECT_EQ(f.written(), (std::vector<std::array<int32_t, 4>>{{0, 0, 2, 0}, {0, 0, 0, 2}, {0, 2, 2, 2}}));
  // Two of the five find no room, yet the expected count is 1: it tells that the buffer ran full,
  // not how many were left over.
  EXPECT_EQ(f.stats.overflowCount, 1);
}

// Normalization rewrites the record buffer in place: it splits at shared nodes, puts the ends in
// order, drops empty records and merges repeats.
TEST_F(BackStitchDetect, Normalization) {
  struct Case {
    const char* name;
    std::vector<bs::CaptureSegment> in;
    int32_t capacity;
    std::vector<bs::CaptureSegment> out;
    int32_t repeats, overflow;
  };
  const auto seg = [](int32_t a, int32_t b, int32_t c, int32_t d, uint32_t colour) {
    return bs::CaptureSegment{a, b, c, d, colour, colour};
  };
  // In the first case (0, 0)-(4, 0) is cut at (2, 0), where the short segment ends. Its first half
  // then repeats the short one, so one repeat is counted and the short segment's colour 2 stays.
  // In the second the ends are swapped so that (0, 0) leads. A zero-length record counts neither
  // as a repeat nor as overflow.
  const Case cases[] = {
      {"split at a shared node", {seg(0, 0, 4, 0, 1), seg(0, 0, 2, 0, 2)}, 10,
       {seg(0, 0, 2, 0, 2), seg(2, 0, 4, 0, 1)}, 1, 0},
      {"no lattice point between", {seg(4, 2, 0, 0, 3)}, 10, {seg(0, 0, 4, 2, 3)}, 0, 0},
      {"zero length dropped", {seg(2, 2, 2, 2, 3), seg(0, 0, 0, 2, 4)}, 10, {seg(0, 0, 0, 2, 4)}, 0, 0},
      {"capacity reached", {seg(0, 0, 2, 0, 1), seg(0, 2, 2, 2, 1), seg(0, 4, 2, 4, 1)}, 2,
       {seg(0, 0, 2, 0, 1), seg(0, 2, 2, 2, 1)}, 0, 1},
  };
  for (const Case& k : cases) {
    RunFixture f(40, 40, evenly(5, 10, 4), evenly(5, 10, 4));
    bs::DetectionRun& run = f.init(1.5, 1.5, k.capacity);
    // Writes straight into the run's output buffer, past the capacity in the last case; the
    // 16-slot minimum of init() makes room for that.
    std::copy(k.in.begin(), k.in.end(), f.segs.begin());
    f.stats.segmentCount = int32_t(k.in.size());
    bs::NormalizeSegments(run);
    ASSERT_EQ(f.stats.segmentCount, int32_t(k.out.size())) << k.name;
    for (std::size_t i = 0; i < k.out.size(); ++i) {
      EXPECT_EQ(std::tie(f.segs[i].x1, f.segs[i].y1, f.segs[i].x2, f.segs[i].y2, f.segs[i].colour),
                std::tie(k.out[i].x1, k.out[i].y1, k.out[i].x2, k.out[i].y2, k.out[i].colour))
          << k.name << " " << i;
    }
    EXPECT_EQ(run.repeats, k.repeats) << k.name;
    EXPECT_EQ(f.stats.overflowCount, k.overflow) << k.name;
  }
}

// Builds the state of a finished run by hand and checks only the wording, so no detection takes
// place. The texts are matched as substrings, which leaves the other report lines free to change.
TEST_F(BackStitchDetect, ReportTexts) {
  struct Case {
    const char* name;
    int32_t segments, overflow;
    bool stopped;
    int32_t centres;
    std::vector<std::string> contains;
  };
  const Case cases[] = {
      {"budget stop", 37, 0, true, 0,
       {"  PARTIAL SUCCESS: the pair loop was stopped early (the pair budget was exhausted), so the 37 recovered "
        "segments are retained, and the ceiling is 1500.\n      Returning the recovered segments; grid and cell "
        "results remain valid.\n"}},
      {"overflow", 1500, 12, false, 0,
       {"  segments emitted : 1500   [WARNING: 12 more found than the output buffer could hold]\n",
        "  PARTIAL SUCCESS: 1500 were produced, and the ceiling is 1500.\n"}},
      {"450 centres", 0, 0, false, 450,
       {"  phase 3 (centres): 450 candidate cell-centre point(s) found (450 via 3-of-4 corners, 0 via 6-of-9 ink "
        "fraction) -- 0 already explained (marked orange), 450 unlinked (marked yellow)",
        "\n    ... (50 more not listed)\n  phase 3 links"}},
  };
  for (const Case& k : cases) {
    RunFixture f(40, 40, evenly(5, 10, 4), evenly(5, 10, 4));
    f.canvas.fill(5, 5, 25, 5);
    bs::DetectionRun& run = f.init(1.5, 1.5, 1500);
    // The census matches the bar drawn above: columns 5 to 25 on row 5, which makes 21 pixels.
    run.census = {5, 25, 5, 5, 21};
    f.stats.markedPixels = 21;
    f.stats.halfWidth = f.stats.tolerance = 1.5;
    f.stats.segmentCount = k.segments;
    f.stats.overflowCount = k.overflow;
    run.stoppedEarly = k.stopped;
    if (k.stopped) run.stopReason = "the pair budget was exhausted";
    // Both counters get the full number, because the summary states how the centres were found and
    // how many stayed unlinked.
    run.centreCorners = run.yellow = k.centres;
    // At most 400 lines are listed while the counters keep the true total, so 450 centres leave
    // the "50 more not listed" the case expects.
    for (int i = 0; i < std::min(k.centres, 400); ++i, ++run.centreLines) run.centreLog += "\n    [yellow] line";
    std::string log;
    bs::ReportDetection(run, std::chrono::steady_clock::now(), nullptr, &log);
    for (const std::string& s : k.contains) EXPECT_THAT(log, HasSubstr(s)) << k.name;
    // Either an early stop or an overflow alone makes the result partial; without both the word
    // must not appear.
    if (!k.stopped && k.overflow == 0) {
      EXPECT_THAT(log, Not(HasSubstr("PARTIAL"))) << k.name;
    }
    EXPECT_THAT(log, HasSubstr("  stroke half-width: 1.50px (measured)   path tolerance 1.50px\n"));
  }
}

// Markers and log are optional outputs: leaving both out must give the same segments and the same
// explained pixels.
TEST_F(BackStitchDetect, NoMarkerListChangesNothingElse) {
  InkCanvas c(220, 220);
  c.fill(29, 29, 91, 31);
  const std::vector<int32_t> lines = evenly(10, 20, 11);
  std::vector<bs::CaptureSegment> a, b;
  bs::BackStitchDetectStats sa, sb;
  std::vector<bs::DetectMarker> markers;
  std::string la, lb;
  const int32_t na = detect(c, lines, lines, a, sa, &la, &markers);
  const int32_t nb = detect(c, lines, lines, b, sb, nullptr, nullptr);
  ASSERT_EQ(na, nb);
  for (int i = 0; i < na; ++i) EXPECT_EQ(std::tie(a[i].x1, a[i].y1, a[i].x2, a[i].y2), std::tie(b[i].x1, b[i].y1, b[i].x2, b[i].y2));
  EXPECT_EQ(sa.explainedPixels, sb.explainedPixels);
  // Settings override: 0 keeps hw + 0.4, 1.5 is taken.
  std::vector<uint8_t> mask = c.mask();
  bs::BackStitchDetectStats so;
  bs::BackStitchDetectSettings settings;
  settings.pathToleranceOverride = 1.5;
  bs::DetectBackStitchSegments(c.rgba.data(), mask.data(), 220, 220, lines, lines, lines, lines, lines, lines, settings,
                               a.data(), 1500, so, nullptr, nullptr);
  EXPECT_EQ(so.tolerance, 1.5);
  EXPECT_DOUBLE_EQ(sa.tolerance, sa.halfWidth + 0.4);
}

}  // namespace
}  // namespace tavrin::test
