// The back-stitch detection driver: input checks, the mask census, the
// refusal of solid masks, the phases, and the report of what was found.
#include "grid/backstitch/detect.hpp"

#include <algorithm>
#include <cmath>

#include "grid/backstitch/numbers.hpp"
#include "grid/numeric.hpp"

namespace tavrin::ext::grid::bs {

namespace {

using Clock = std::chrono::steady_clock;

// The solid-region test: how many marked pixels lie deeper than 3 x hw inside
// the marks. Returns true (and the refusal text) when the mask is refused.
bool refuse_solid_mask(const InkMap& ink, const Census& census, double hw, std::string* logText) {
  // The marks' bounds are grown by one pixel so that a ring of unmarked pixels lies inside the box
  // and the distance measure can see the outer edge of the marks. Where the marks touch the
  // picture edge the box is clipped and has no ring on that side; the picture edge itself does not
  // count as unmarked in this test.
  TiledBox box{std::max(0, census.minX - 1), std::min(ink.width - 1, census.maxX + 1), std::max(0, census.minY - 1),
               std::min(ink.height - 1, census.maxY + 1)};
  const double D = 3 * hw;
  // The measured half-width lies in 0.6 .. 6, so D is at most 18 and the margin comes out as 64.
  // It must stay above D: a distance beyond the margin is known only as "more than cap", and that
  // has to be enough to prove the pixel deeper than D.
  const auto cap = std::max<int32_t>(64, int32_t(std::ceil(D)) + 2);
  // A pixel more than D from any unmarked pixel has floor(D) marked pixels on each of its four
  // sides, unless the picture ends first. With hw = 2, D is 6 and reach is 7: the pixel itself
  // plus six. The scan therefore flags every tile that holds a deep pixel, and may flag others.
  const auto reach = int32_t(std::floor(D)) + 1;
  std::vector<uint8_t> flags(std::size_t(box.tilesAcross()) * std::size_t(box.tilesDown()), 0);
  const uint64_t solid = ScanSolidTiles(ink, box, reach, flags.data());
  std::vector<int32_t> tiles;
  // The scan's count is never below the true deep count, so a count under the bar settles the
  // matter without any distance maps: the list stays empty and the mask is accepted.
  if (solid >= kSolidBar)
    for (std::size_t q = 0; q < flags.size(); ++q)
      if (flags[q] != 0) tiles.push_back(int32_t(q));
  if (tiles.empty()) return false;
  const DeepInk deep = MeasureDeepInk(tiles, box, cap, ink, D);
  // The scan looks along rows and columns only, so an unmarked pixel on a diagonal escapes it. The
  // count taken from distances decides.
  if (deep.deep < kSolidBar) return false;
  // When saturated, the widest point is known only to exceed cap, hence the "more than" put before
  // both figures.
  const double W = deep.saturated ? double(cap) : deep.widest;
  if (logText != nullptr) {
    const std::string P = deep.saturated ? "more than " : "";
    *logText = "  REFUSED: this mask is not back stitch.\n"
               "    stroke half-width : " + num(hw) + "px (measured from the mask itself)\n"
               "    widest point      : " + P + num(W) + "px half-width -- " + P + num(W / hw) + "x the stroke\n"
               "    solid area        : " + num(deep.deep) + "px are more than " + num(D) +
               "px from any edge (the bar is " + num(kSolidBar) + ")\n"
               "    A back stitch is thin everywhere; this mask has a solid region in it, which is what a flood "
               "fill of a filled area looks like.\n"
               "    Detection is skipped rather than run, because on a solid region the pair loop degenerates -- "
               "the corridor pre-check rejects nothing, every pair connects, and the cost grows as the fourth "
               "power of the region's width (hours, for a large one). 0 segments returned; the grid and cell "
               "colours are unaffected.\n";
  }
  return true;
}

std::string more_not_listed(int64_t total, int64_t listed) {
  // With 412 found and 400 listed, the line reads "12 more not listed"; a complete list gets no
  // extra line.
  if (listed >= total) return "";
  return "\n    ... (" + num(total - listed) + " more not listed)";
}

}  // namespace

void ReportDetection(DetectionRun& run, Clock::time_point start, std::vector<DetectMarker>* markers,
                     std::string* logText) {
  BackStitchDetectStats& st = *run.stats;
  // Joint boxes are given their colour here, while the midpoint and centre markers are appended as
  // their phases stored them.
  if (markers != nullptr) {
    markers->clear();
    for (const JointRecord& j : run.joints)
      markers->push_back({j.boxX0, j.boxX1, j.boxY0, j.boxY1, kRedMarker.red, kRedMarker.green, kRedMarker.blue});
    markers->insert(markers->end(), run.midpointMarkers.begin(), run.midpointMarkers.end());
    markers->insert(markers->end(), run.centreMarkers.begin(), run.centreMarkers.end());
  }

  // Coverage: marked pixels within the tolerance of an emitted segment.
  const Census& c = run.census;
  // The bounds are inclusive, hence the + 1. They describe a real box only when something is
  // marked, which the driver has checked before it gets here.
  const int32_t bw = c.maxX - c.minX + 1, bh = c.maxY - c.minY + 1;
  // The covered map of the linking phases is done with: its bytes hold the
  // coverage map (the box's rows back to back), so no second picture-size
  // map is taken.
  std::vector<uint8_t> coverage = std::move(run.covered);
  // The move leaves run.covered empty, so nothing that needs the linking map may run after this
  // point. The assign also wipes the old bytes, which would otherwise count as coverage.
  coverage.assign(std::size_t(bw) * std::size_t(bh), 0);
  // The half pixel allows for rounding each sample to a whole pixel. A tolerance of 2.4 gives a
  // disc of radius 3.
  const auto r = static_cast<int64_t>(std::ceil(run.tol + 0.5));
  for (int32_t k = 0; k < st.segmentCount; ++k) {
    const CaptureSegment& s = run.segments[k];
    // Segment ends are node indices, not pixels; the node tables turn them into picture positions.
    const double ax = run.nodeX[std::size_t(s.x1)], ay = run.nodeY[std::size_t(s.y1)];
    const double bx = run.nodeX[std::size_t(s.x2)], by = run.nodeY[std::size_t(s.y2)];
    const double L = std::hypot(bx - ax, by - ay);
    // Two steps per pixel of length keep neighbouring samples at most half a pixel apart, so the
    // discs overlap without gaps. A length of 10 gives 20 steps and 21 samples; the floor of 4
    // also keeps the division by d valid for a segment of no length.
    const int64_t d = std::max<int64_t>(4, int64_t(std::ceil(2 * L)));
    for (int64_t i = 0; i <= d; ++i) {
      const int64_t sx = round_half_away(ax + (bx - ax) * double(i) / double(d));
      const int64_t sy = round_half_away(ay + (by - ay) * double(i) / double(d));
      for (int64_t dy = -r; dy <= r; ++dy)
        for (int64_t dx = -r; dx <= r; ++dx) {
          if (dx * dx + dy * dy > r * r) continue;
          const int64_t x = sx + dx, y = sy + dy;
          // Discs may reach past the box. Nothing is marked out there, so dropping those pixels
          // loses no coverage and keeps the index in range.
          if (x < c.minX || x > c.maxX || y < c.minY || y > c.maxY) continue;
          coverage[std::size_t(y - c.minY) * std::size_t(bw) + std::size_t(x - c.minX)] = 1;
        }
    }
  }
  st.explainedPixels = CountCoveredInk(run.ink, c.minX, c.minY, bw, bh, coverage.data());
  // The divisor is not zero, because the driver returns before the phases when the census finds no
  // marks.
  st.coveragePercent = 100.0 * double(st.explainedPixels) / double(st.markedPixels);
  // The stats are complete before the log check below, so a caller that passes no log still gets
  // them. The time leaves out the building of the text.
  st.elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (logText == nullptr) return;

  std::string t;
  t += "  node lattice     : " + num(st.nodesX) + "x" + num(st.nodesY) + " nodes  (half-cell resolution)\n";
  t += "  stroke half-width: " + fixed(st.halfWidth, 2) + "px (measured)   path tolerance " + fixed(st.tolerance, 2) +
       "px\n";
  t += "  segments emitted : " + num(st.segmentCount);
  if (st.overflowCount != 0)
    t += "   [WARNING: " + num(st.overflowCount) + " more found than the output buffer could hold]";
  t += "\n  mask coverage    : " + fixed(st.coveragePercent, 2) + "%  (" + num(st.explainedPixels) + " of " +
       num(st.markedPixels) + " marked px explained by emitted segments)";
  t += "\n  phase 1 corners  : " + num(run.jointsMade) + " joint(s) found (" + num(run.cornerJoints) +
       " via 3-of-4 corners, " + num(run.inkJoints) + " via 6-of-9 ink fraction; marked red)";
  t += "\n  terminus rule    : ON -- accepted " + num(run.terminusJoints) + " corner(s), " +
       num(run.terminusMidpoints) + " midpoint(s), " + num(run.centreTerminus) +
       " centre(s) that the other two rules rejected (stroke ends)";
  if (run.jointsMade >= 1) t += run.jointLog + more_not_listed(run.jointsMade, run.jointLines);
  t += "\n  phase 2 anchors  : " + num(run.purpleH) + " top/bottom-edge, " + num(run.purpleV) +
       " left/right-edge (unexplained midpoints the purple pass tried to link)";
  t += "\n  phase 2 links    : " + num(run.p2Links) + " emitted (" + num(run.p2ToCorner) + " to a corner, " +
       num(run.p2ToMidpoint) + " to a midpoint), " + num(run.p2Unconnected) + " point(s) still unconnected";
  if (run.p2Skip)
    t += "\n  [NOTE: the phase 2 pass was SKIPPED -- the mask looked abnormal, so no midpoint-anchored stitches could "
         "be recovered this run]";
  if (run.p2Budget)
    t += "\n  [WARNING: the phase 2 pair budget was exhausted -- some midpoint-anchored stitches may be missing]";
  t += "\n  phase 2 (lime)   : " + num(run.lime) + " linked midpoint(s) (marked lime)";
  if (run.lime >= 1) t += run.limeLog + more_not_listed(run.lime, run.limeLines);
  t += "\n  phase 2 (purple) : " + num(run.purple) + " unlinked midpoint(s) (" + num(run.purpleCorners) +
       " via 3-of-4 corners, " + num(run.purpleInk) + " via 6-of-9 ink fraction; marked purple)";
  if (run.purple >= 1) t += run.purpleLog + more_not_listed(run.purple, run.purpleLines);
  // The total includes the centres accepted by the terminus rule, but the line below names only
  // the other two rules. Its two figures can therefore add up to less than the total; the rest
  // appear in the terminus line above.
  const int32_t candidates = run.centreCorners + run.centreInk + run.centreTerminus;
  t += "\n  phase 3 (centres): " + num(candidates) + " candidate cell-centre point(s) found (" +
       num(run.centreCorners) + " via 3-of-4 corners, " + num(run.centreInk) + " via 6-of-9 ink fraction) -- " +
       num(run.orange) + " already explained (marked orange), " + num(run.yellow) + " unlinked (marked yellow)";
  if (candidates >= 1) t += run.centreLog + more_not_listed(candidates, run.centreLines);
  t += "\n  phase 3 links    : " + num(run.p3Links) + " emitted (" + num(run.p3ToCorner) + " to a corner, " +
       num(run.p3ToMidpoint) + " to a midpoint, " + num(run.p3ToCentre) + " to another centre), " +
       num(run.p3Unconnected) + " centre point(s) still unconnected";
  if (run.p3Skip)
    t += "\n  [NOTE: the phase 3 linking pass was SKIPPED -- the mask looked abnormal, so no centre-anchored "
         "stitches could be recovered this run]";
  if (run.p3Budget)
    t += "\n  [WARNING: the phase 3 pair budget was exhausted -- some centre-anchored stitches may be missing]";
  t += "\n  segment normalization: " + num(run.normInput) + " input segments -> " + num(st.segmentCount) +
       " nearest-endpoint edges; " + num(run.repeats) + " duplicate/overlapping edges removed";
  t += "\n  elapsed          : " + fixed(st.elapsedMs, 2) + " ms";
  // When the loop was stopped early and the buffer also overflowed, the early stop supplies the
  // wording, and the overflow still shows in the segment count line.
  if (st.overflowCount >= 1 || run.stoppedEarly) {
    t += "\n  PARTIAL SUCCESS: ";
    if (run.stoppedEarly)
      t += "the pair loop was stopped early (" + run.stopReason + "), so the " + num(st.segmentCount) +
           " recovered segments are retained";
    else
      t += num(st.segmentCount) + " were produced";
    t += ", and the ceiling is " + num(kSegmentCeiling) +
         ".\n      Returning the recovered segments; grid and cell results remain valid.\n";
  }
  *logText = std::move(t);
}

int32_t DetectBackStitchSegments(const uint8_t* source, const uint8_t* mask, int32_t width, int32_t height,
                                 const std::vector<int32_t>& lineX, const std::vector<int32_t>& lineY,
                                 const std::vector<int32_t>& bandStartY, const std::vector<int32_t>& bandEndY,
                                 const std::vector<int32_t>& bandStartX, const std::vector<int32_t>& bandEndX,
                                 const BackStitchDetectSettings& settings, CaptureSegment* segments, int32_t capacity,
                                 BackStitchDetectStats& stats, std::vector<DetectMarker>* markers,
                                 std::string* logText) {
  const Clock::time_point start = Clock::now();
  // Stats and markers are reset before the checks, so a rejected call leaves no results of an
  // earlier one in them. The log text is left untouched when -1 is returned.
  stats = BackStitchDetectStats{};
  if (markers != nullptr) markers->clear();
  if (source == nullptr || mask == nullptr || segments == nullptr || capacity < 1 || width < 1 || height < 1 ||
      lineX.size() < 2 || lineY.size() < 2)
    return -1;
  // The lattice needs 2n - 1 nodes per axis in 32 bits.
  if (lineX.size() > 1'000'000'000 || lineY.size() > 1'000'000'000) return -1;
  // n lines give n line nodes and n - 1 midpoints, so 2 lines make 3 nodes. At the limit above the
  // result is 1,999,999,999, which still fits in 32 bits.
  stats.nodesX = int32_t(2 * lineX.size() - 1);
  stats.nodesY = int32_t(2 * lineY.size() - 1);

  // The zero fill is needed because the census writes only the marked bytes. The run keeps a plain
  // pointer to this buffer, so the buffer has to outlive it.
  std::vector<uint8_t> inkBytes(std::size_t(width) * std::size_t(height), 0);
  DetectionRun run;
  run.source = source;
  run.ink = {inkBytes.data(), width, height};
  run.census = CensusMaskInk(mask, width, height, inkBytes.data());
  stats.markedPixels = run.census.count;
  // Leaving here also keeps the empty census, whose minimums exceed its maximums, away from the
  // box arithmetic that follows.
  if (run.census.count == 0) {
    if (logText != nullptr) *logText = "  no back-stitch mask pixels -- nothing to detect.\n";
    return 0;
  }
  run.hw = MeasureStrokeHalfWidth(run.ink);
  stats.halfWidth = run.hw;
  if (refuse_solid_mask(run.ink, run.census, run.hw, logText)) return 0;
  // Zero or a negative override selects the measured value: a half-width of 2 gives a tolerance of
  // 2.4.
  run.tol = settings.pathToleranceOverride > 0 ? settings.pathToleranceOverride : run.hw + 0.4;
  stats.tolerance = run.tol;
  run.nodesX = stats.nodesX;
  run.nodesY = stats.nodesY;
  run.nodeX.resize(std::size_t(run.nodesX));
  run.nodeY.resize(std::size_t(run.nodesY));
  for (int32_t i = 0; i < run.nodesX; ++i) run.nodeX[std::size_t(i)] = NodeCoordinate(lineX, i);
  for (int32_t j = 0; j < run.nodesY; ++j) run.nodeY[std::size_t(j)] = NodeCoordinate(lineY, j);
  if (bandStartX.empty() || bandStartY.empty()) {
    if (logText != nullptr) *logText = "  no detected gridline bands -- cannot locate joints.\n";
    return 0;
  }
  // Band ends are read beside their starts, so a shorter end list limits
  // the usable lines too.
  run.nX = int32_t(std::min({bandStartX.size(), bandEndX.size(), lineX.size()}));
  run.nY = int32_t(std::min({bandStartY.size(), bandEndY.size(), lineY.size()}));
  // The shortest list decides: 10 starts, 9 ends and 11 lines leave 9 usable lines. Two are needed
  // on each axis.
  if (run.nX < 2 || run.nY < 2) {
    if (logText != nullptr) *logText = "  too few gridline bands to form joints.\n";
    return 0;
  }
  // These point at the caller's vectors, so the run is valid only for the length of this call.
  run.lineX = &lineX, run.lineY = &lineY;
  run.bandStartX = &bandStartX, run.bandEndX = &bandEndX, run.bandStartY = &bandStartY, run.bandEndY = &bandEndY;
  run.segments = segments;
  run.capacity = capacity;
  // The phases share the caller's stats: segmentCount is at once what written() reports during the
  // run and the value returned at the end.
  run.stats = &stats;
  // The order is fixed. Setup needs hw, tol and the line lists; the midpoint and centre phases
  // build on the corner links; and the report has to come after normalization, because it draws
  // its coverage from the final segment list and takes over the covered map.
  PrepareRun(run);
  FindCornerJoints(run);
  LinkCornerPairs(run);
  SettleCornerLinks(run);
  RunMidpointPhase(run);
  RunCentrePhase(run);
  NormalizeSegments(run);
  ReportDetection(run, start, markers, logText);
  return stats.segmentCount;
}

}  // namespace tavrin::ext::grid::bs
