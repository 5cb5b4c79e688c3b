// Phases 2 and 3 of back-stitch detection: points at the midpoints of cell
// edges and at cell centres that no emitted segment explains, their links,
// and the final split of every segment into lattice edges.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "grid/backstitch/detect.hpp"
#include "grid/backstitch/numbers.hpp"
#include "grid/numeric.hpp"

namespace tavrin::ext::grid::bs {

namespace {

using PairSet = std::unordered_set<NodePair, NodePairHash>;

// The half-cell box between two lines: 4 pixels (3 when the lines are
// closer than 4) around their midpoint.
std::pair<int32_t, int32_t> half_cell_span(int32_t p, int32_t q) {
  const double m = 0.5 * (double(p) + double(q));
  const int32_t s = int64_t(q) - p >= 4 ? 4 : 3;
  const int32_t first = round_half_away(m - 0.5 * s);
  return {first, first + s - 1};
}

// A line's measured band, cut to 4 pixels around the line when wider.
std::pair<int32_t, int32_t> band_across(int32_t start, int32_t end, int32_t position) {
  // A band 10 .. 14 around a line at 12 is five pixels wide and becomes 10 .. 13. Narrower bands
  // are kept as measured.
  if (int64_t(end) - start + 1 > 4) return {position - 2, position + 1};
  return {start, end};
}

bool any_segment_passes(const DetectionRun& run, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  for (int32_t k = 0; k < run.written(); ++k)
    if (SegmentPassesBox(run, run.segments[k], x0, x1, y0, y1)) return true;
  return false;
}

const char* rule_label(PointRule rule) {
  return rule == PointRule::Corners ? "3-of-4" : rule == PointRule::Ink ? "6-of-9" : "terminus";
}

DetectMarker marker(const DetectMarker& colour, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  return {x0, x1, y0, y1, colour.red, colour.green, colour.blue};
}

// toPart splits the links by the far point's place in the combined list: joints, midpoints,
// centres.
struct LinkTally {
  int32_t links = 0, toPart[3] = {0, 0, 0}, unconnected = 0;
  bool budget = false;
};

// Links every anchor of the combined list to the other points by the walks
// of phase 1; each record runs from the anchor and takes its seed colour.
LinkTally link_anchors(DetectionRun& run, const std::vector<JointRecord>& points, const std::vector<int32_t>& anchors,
                       std::size_t jointEnd, std::size_t midpointEnd) {
  LinkTally tally;
  std::vector<int32_t> grid(std::size_t(run.nodesX) * std::size_t(run.nodesY), -1);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const JointRecord& p = points[i];
    if (p.nodeColumn >= 0 && p.nodeRow >= 0 && p.nodeColumn < run.nodesX && p.nodeRow < run.nodesY)
      grid[std::size_t(p.nodeColumn) + std::size_t(run.nodesX) * std::size_t(p.nodeRow)] = int32_t(i);
  }
  const BlockerContext blockers{run.nodesX, run.nodesY, &grid, &points, run.blockerRadius};
  // Starts with the pairs already emitted and grows with each new link, so no two nodes are linked
  // twice, whichever end is the anchor.
  PairSet pairs;
  for (int32_t k = 0; k < run.written(); ++k) {
    const CaptureSegment& s = run.segments[k];
    pairs.insert(NodePairKey(s.x1, s.y1, s.x2, s.y2));
  }
  int32_t n = run.written();
  // Counts the pairs that pass the pre-check, over all anchors together. Once it reaches the
  // budget, each later anchor stops at its first pair not yet linked.
  uint64_t tested = 0;
  for (int32_t a : anchors) {
    const JointRecord& m = points[std::size_t(a)];
    bool linked = false;
    for (std::size_t pi = 0; pi < points.size(); ++pi) {
      const JointRecord& p = points[pi];
      if (p.nodeColumn == m.nodeColumn && p.nodeRow == m.nodeRow) continue;
      const NodePair key = NodePairKey(m.nodeColumn, m.nodeRow, p.nodeColumn, p.nodeRow);
      if (pairs.count(key) != 0) continue;
      if (tested >= kPointPairBudget) {
        tally.budget = true;
        break;
      }
      if (!CorridorPreCheck(run.preCheck, m, p)) continue;
      ++tested;
      // The walk follows the colour of its seed, so when the walk from the anchor fails, it is
      // tried again from the far end with that point's own seed.
      if (!WalkCentreLine(run.walk, m.centreX, m.centreY, p.centreX, p.centreY, m.seedPixel) &&
          !WalkCentreLine(run.walk, p.centreX, p.centreY, m.centreX, m.centreY, p.seedPixel))
        continue;
      if (FindBlockingJoint(blockers, m, p)) continue;
      // A full buffer ends the search for this anchor at its first link without room, so
      // overflowCount grows by at most one per anchor here.
      if (n >= run.capacity) {
        ++run.stats->overflowCount;
        break;
      }
      const uint32_t colour = PixelColour(run.source, m.seedPixel);
      run.segments[n++] = {m.nodeColumn, m.nodeRow, p.nodeColumn, p.nodeRow, colour, colour};
      run.stats->segmentCount = n;
      pairs.insert(key);
      ++tally.links;
      ++tally.toPart[pi < jointEnd ? 0 : pi < midpointEnd ? 1 : 2];
      linked = true;
    }
    if (!linked) ++tally.unconnected;
  }
  run.stats->segmentCount = n;
  return tally;
}

}  // namespace

// Steps along the segment and looks for a sample inside the grown box. A segment with an end
// outside the node tables passes no box.
bool SegmentPassesBox(const DetectionRun& run, const CaptureSegment& s, int32_t left, int32_t right, int32_t top,
                      int32_t bottom) {
  const auto node = [](const std::vector<double>& pos, int32_t i, double& out) {
    if (i < 0 || std::size_t(i) >= pos.size()) return false;
    out = pos[std::size_t(i)];
    return true;
  };
  double ax, ay, bx, by;
  if (!node(run.nodeX, s.x1, ax) || !node(run.nodeY, s.y1, ay) || !node(run.nodeX, s.x2, bx) ||
      !node(run.nodeY, s.y2, by))
    return false;
  // Accepts a line that runs a little outside the box: with run.hw at 1.5, a span of 13 .. 16
  // becomes 11 .. 18.
  const double o = run.hw + 0.5;
  const double l = left - o, r = right + o, t = top - o, b = bottom + o;
  // No sample can land in the grown box when the segment's own box misses it.
  if (std::max(ax, bx) < l || std::min(ax, bx) > r || std::max(ay, by) < t || std::min(ay, by) > b) return false;
  const double L = std::hypot(bx - ax, by - ay);
  // Eight steps per pixel of length: a 10-pixel segment gets 80 steps of 0.125 pixel. The minimum
  // of one step keeps the division below defined when both ends coincide.
  const int64_t n = std::max<int64_t>(1, int64_t(std::ceil(8 * L)));
  for (int64_t i = 0; i <= n; ++i) {
    const double f = double(i) / double(n);
    const double px = ax + f * (bx - ax), py = ay + f * (by - ay);
    if (l <= px && px <= r && t <= py && py <= b) return true;
  }
  return false;
}

// Sorts an admitted box by whether an emitted segment already passes through it: lime when one
// does, purple when none does. Counters and markers cover every admitted box, while the log stops
// at a fixed number of lines per colour.
void ClassifyMidpoint(DetectionRun& run, int32_t col, int32_t row, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  const BoxCount count = CountBox(run.ink, x0, x1, y0, y1);
  const PointRule rule = AdmitPoint(run.terminus, count, x0, x1, y0, y1);
  if (rule == PointRule::None) return;
  if (rule == PointRule::Terminus) ++run.terminusMidpoints;
  ++run.midpointsMade;
  const int32_t cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const bool linked = any_segment_passes(run, x0, x1, y0, y1);
  // The disc reaches half a pixel beyond run.tol, and R is the whole number that bounds it. With
  // run.tol at 1.5, rho is 2 and the disc has 13 pixels.
  const double rho = run.tol + 0.5;
  const auto R = static_cast<int64_t>(std::ceil(rho));
  int64_t discInk = 0, unexplained = 0;
  for (int64_t dy = -R; dy <= R; ++dy)
    for (int64_t dx = -R; dx <= R; ++dx) {
      if (double(dx * dx + dy * dy) > rho * rho || !run.ink.marked(cx + dx, cy + dy)) continue;
      ++discInk;
      unexplained += run.covered[std::size_t((cy + dy) * run.ink.width + cx + dx)] == 0;
    }
  // Bare means that at least a quarter of the disc's ink is uncovered: 3 of 12 marks qualify, 2 of
  // 12 do not. A disc without ink is never bare.
  const bool isBare = discInk > 0 && 4 * unexplained >= discInk;
  JointRecord rec;
  rec.nodeColumn = col, rec.nodeRow = row;
  rec.boxX0 = x0, rec.boxX1 = x1, rec.boxY0 = y0, rec.boxY1 = y1;
  rec.boxPixels = count.boxPixels, rec.inkPixels = count.inkPixels, rec.corners = count.corners;
  SummarisePoint(rec, run.ink, run.source);
  // The three lists must grow together, because entry i of unlinked and bare describes midpoint i.
  // rec is moved from here, so the texts below have to read count instead.
  if (rec.seedPixel != -1) {
    run.midpoints.push_back(std::move(rec));
    run.unlinked.push_back(linked ? 0 : 1);
    run.bare.push_back(isBare ? 1 : 0);
  }
  const char* edge = col % 2 != 0 ? "H-edge" : "V-edge";
  const std::string head = "stitch (" + num(col * 0.5) + "," + num(row * 0.5) + ")  node (" + num(col) + "," +
                           num(row) + ")  " + edge + "  px (" + num(cx) + "," + num(cy) + ")  box [" + num(x0) +
                           ".." + num(x1) + "]x[" + num(y0) + ".." + num(y1) + "] (" + num(int64_t(x1) - x0 + 1) +
                           "x" + num(int64_t(y1) - y0 + 1) + "px)  corners " + num(count.corners) + "/4  ink " +
                           num(count.inkPixels) + "/" + num(count.boxPixels);
  const std::string unexplainedText = "  |  unexplained ink " + num(unexplained) + "/" + num(discInk);
  if (linked) {
    ++run.lime;
    run.midpointMarkers.push_back(marker(kLimeMarker, x0, x1, y0, y1));
    if (run.limeLines < kListedLime) {
      ++run.limeLines;
      run.limeLog += "\n    [lime] " + head + unexplainedText;
      if (isBare) run.limeLog += "  [BARE -- eligible for phase 2 re-link]";
    }
    return;
  }
  ++run.purple;
  run.midpointMarkers.push_back(marker(kPurpleMarker, x0, x1, y0, y1));
  ++(col % 2 != 0 ? run.purpleH : run.purpleV);
  ++(count.corners >= 3 ? run.purpleCorners : run.purpleInk);
  if (isBare) ++run.purpleBare;
  double best = -1;
  int32_t bestIndex = -1;
  for (int32_t k = 0; k < run.written(); ++k) {
    const CaptureSegment& s = run.segments[k];
    if (s.x1 < 0 || s.x2 < 0 || s.y1 < 0 || s.y2 < 0 || s.x1 >= run.nodesX || s.x2 >= run.nodesX ||
        s.y1 >= run.nodesY || s.y2 >= run.nodesY)
      continue;
    const double ax = run.nodeX[std::size_t(s.x1)], ay = run.nodeY[std::size_t(s.y1)];
    const double dx = run.nodeX[std::size_t(s.x2)] - ax, dy = run.nodeY[std::size_t(s.y2)] - ay;
    const double d2 = dx * dx + dy * dy;
    // Projects the centre onto the segment and clamps to its ends. For (0,0) to (10,0) and a
    // centre at (14,3), t is 1.4, becomes 1, and the distance is 5. A segment of no length is
    // measured from its first end.
    double t = d2 <= 1e-12 ? 0.0 : ((cx - ax) * dx + (cy - ay) * dy) / d2;
    t = std::clamp(t, 0.0, 1.0);
    const double dist = std::hypot(cx - (ax + t * dx), cy - (ay + t * dy));
    if (bestIndex < 0 || dist < best) best = dist, bestIndex = k;
  }
  if (bestIndex < 0 || best > 3.0 * run.box) ++run.farPurple;
  if (run.purpleLines < kListedPurple) {
    ++run.purpleLines;
    run.purpleLog += "\n    [purple] " + head + "  via " + (count.corners >= 3 ? "3-of-4" : "6-of-9") + unexplainedText;
    if (bestIndex < 0) {
      run.purpleLog += "  |  no emitted segment anywhere";
    } else {
      const CaptureSegment& s = run.segments[bestIndex];
      run.purpleLog += "  |  nearest seg " + num(bestIndex) + " at " + num(best) + "px: stitch (" + num(s.x1 * 0.5) +
                       "," + num(s.y1 * 0.5) + ")->(" + num(s.x2 * 0.5) + "," + num(s.y2 * 0.5) + ")";
    }
  }
}

// Sweeps the horizontal edges, then the vertical ones, and links only after both, so each midpoint
// is judged against the same set of segments.
void RunMidpointPhase(DetectionRun& run) {
  const std::vector<int32_t>&lx = *run.lineX, &ly = *run.lineY;
  for (int32_t r = 0; r < run.nY; ++r)
    for (int32_t c = 0; c + 1 < run.nX; ++c) {
      const auto [x0, x1] = half_cell_span(lx[std::size_t(c)], lx[std::size_t(c) + 1]);
      const auto [y0, y1] = band_across((*run.bandStartY)[std::size_t(r)], (*run.bandEndY)[std::size_t(r)],
                                        ly[std::size_t(r)]);
      ClassifyMidpoint(run, 2 * c + 1, 2 * r, x0, x1, y0, y1);
    }
  for (int32_t r = 0; r + 1 < run.nY; ++r)
    for (int32_t c = 0; c < run.nX; ++c) {
      const auto [x0, x1] = band_across((*run.bandStartX)[std::size_t(c)], (*run.bandEndX)[std::size_t(c)],
                                        lx[std::size_t(c)]);
      const auto [y0, y1] = half_cell_span(ly[std::size_t(r)], ly[std::size_t(r) + 1]);
      ClassifyMidpoint(run, 2 * c, 2 * r + 1, x0, x1, y0, y1);
    }
  // Only the linking is dropped; the midpoints, markers and log are already filled. RunCentrePhase
  // reads p2Skip and then leaves out its own linking too.
  if (run.stoppedEarly || run.abnormal) {
    run.p2Skip = true;
    return;
  }
  std::vector<JointRecord> points = run.joints;
  points.insert(points.end(), run.midpoints.begin(), run.midpoints.end());
  std::vector<int32_t> anchors;
  // The joints come first in the combined list, so midpoint i has index joints.size() + i. A bare
  // point is an anchor even when a segment passes through it, because part of its ink is still
  // uncovered.
  for (std::size_t i = 0; i < run.midpoints.size(); ++i)
    if (run.unlinked[i] != 0 || run.bare[i] != 0) anchors.push_back(int32_t(run.joints.size() + i));
  const LinkTally t = link_anchors(run, points, anchors, run.joints.size(), points.size());
  run.p2Links = t.links;
  run.p2ToCorner = t.toPart[0];
  run.p2ToMidpoint = t.toPart[1];
  run.p2Unconnected = t.unconnected;
  run.p2Budget = t.budget;
}

// Must run after RunMidpointPhase: the cells are tested against segments that include that phase's
// links, and its midpoints and p2Skip are read below.
void RunCentrePhase(DetectionRun& run) {
  const std::vector<int32_t>&lx = *run.lineX, &ly = *run.lineY;
  for (int32_t r = 0; r + 1 < run.nY; ++r)
    for (int32_t c = 0; c + 1 < run.nX; ++c) {
      const auto [x0, x1] = half_cell_span(lx[std::size_t(c)], lx[std::size_t(c) + 1]);
      const auto [y0, y1] = half_cell_span(ly[std::size_t(r)], ly[std::size_t(r) + 1]);
      const BoxCount count = CountBox(run.ink, x0, x1, y0, y1);
      const PointRule rule = AdmitPoint(run.terminus, count, x0, x1, y0, y1);
      if (rule == PointRule::None) continue;
      ++(rule == PointRule::Corners ? run.centreCorners : rule == PointRule::Ink ? run.centreInk : run.centreTerminus);
      const bool explained = any_segment_passes(run, x0, x1, y0, y1);
      ++(explained ? run.orange : run.yellow);
      run.centreMarkers.push_back(marker(explained ? kOrangeMarker : kYellowMarker, x0, x1, y0, y1));
      if (run.centreLines < kListedCentres) {
        ++run.centreLines;
        run.centreLog += std::string("\n    [") + (explained ? "orange" : "yellow") + "] cell (" + num(c) + "," +
                         num(r) + ")  px (" + num(round_half_away((double(x0) + x1) * 0.5)) + "," +
                         num(round_half_away((double(y0) + y1) * 0.5)) + ")  box " + num(int64_t(x1) - x0 + 1) +
                         "x" + num(int64_t(y1) - y0 + 1) + "  corners " + num(count.corners) + "/4  ink " +
                         num(count.inkPixels) + "/" + num(count.boxPixels) + "  via " + rule_label(rule) +
                         (explained ? "  (already explained -- not eligible for linking)"
                                    : "  (unlinked -- phase 4 will try to link it)");
      }
      // An explained centre is marked and logged but not recorded, so it is neither an anchor nor
      // a target below.
      if (explained) continue;
      JointRecord rec;
      rec.nodeColumn = 2 * c + 1, rec.nodeRow = 2 * r + 1;
      rec.boxX0 = x0, rec.boxX1 = x1, rec.boxY0 = y0, rec.boxY1 = y1;
      rec.boxPixels = count.boxPixels, rec.inkPixels = count.inkPixels, rec.corners = count.corners;
      SummarisePoint(rec, run.ink, run.source);
      if (rec.seedPixel != -1) run.centres.push_back(std::move(rec));
    }
  if (run.p2Skip) {
    run.p3Skip = true;
    return;
  }
  if (run.centres.empty()) return;
  std::vector<JointRecord> points = run.joints;
  points.insert(points.end(), run.midpoints.begin(), run.midpoints.end());
  const std::size_t midpointEnd = points.size();
  points.insert(points.end(), run.centres.begin(), run.centres.end());
  std::vector<int32_t> anchors;
  for (std::size_t i = midpointEnd; i < points.size(); ++i) anchors.push_back(int32_t(i));
  const LinkTally t = link_anchors(run, points, anchors, run.joints.size(), midpointEnd);
  run.p3Links = t.links;
  run.p3ToCorner = t.toPart[0];
  run.p3ToMidpoint = t.toPart[1];
  run.p3ToCentre = t.toPart[2];
  run.p3Unconnected = t.unconnected;
  run.p3Budget = t.budget;
}

// Cuts each segment at every segment end lying on it and keeps one copy of each piece. Given
// (0,0)-(2,0) and (0,0)-(4,0), the short one stays whole; the long one is cut at (2,0), its first
// half counts as a repeat and its second half is kept in its own colour.
void NormalizeSegments(DetectionRun& run) {
  const int32_t inputCount = run.written();
  run.normInput = inputCount;
  // Has to be a copy, because the pieces are written over run.segments from the start while the
  // input is still being read.
  std::vector<CaptureSegment> sorted(run.segments, run.segments + inputCount);
  const auto len2 = [](const CaptureSegment& s) {
    const int64_t dx = int64_t(s.x2) - s.x1, dy = int64_t(s.y2) - s.y1;
    return dx * dx + dy * dy;
  };
  // The first copy of a shared piece wins, so this order gives it the colours of the shortest
  // segment. Equal lengths stay in the order they were emitted.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const CaptureSegment& a, const CaptureSegment& b) { return len2(a) < len2(b); });
  std::vector<std::pair<int32_t, int32_t>> nodes;
  for (const CaptureSegment& s : sorted) {
    nodes.emplace_back(s.x1, s.y1);
    nodes.emplace_back(s.x2, s.y2);
  }
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  PairSet edges;
  int32_t n = 0;
  std::vector<std::pair<int64_t, std::pair<int32_t, int32_t>>> on;
  for (const CaptureSegment& s : sorted) {
    // Without this, a segment of no length would accept every node, since both tests below hold
    // when dx and dy are 0.
    if (s.x1 == s.x2 && s.y1 == s.y2) continue;
    const int64_t dx = int64_t(s.x2) - s.x1, dy = int64_t(s.y2) - s.y1, l2 = dx * dx + dy * dy;
    on.clear();
    for (const auto& p : nodes) {
      const int64_t px = int64_t(p.first) - s.x1, py = int64_t(p.second) - s.y1;
      // A zero cross product puts the node on the segment's line, and a dot product in 0 .. l2
      // puts it between the ends: for (0,0)-(4,0), node (2,0) gives 8 of 16.
      if (dy * px != dx * py) continue;
      const int64_t dot = dx * px + dy * py;
      if (dot >= 0 && dot <= l2) on.emplace_back(dot, p);
    }
    // The dot product grows along the segment, so after sorting, neighbours in the list are the
    // two ends of one piece.
    std::sort(on.begin(), on.end());
    for (std::size_t i = 0; i + 1 < on.size(); ++i) {
      const auto [p, q] = std::pair(on[i].second, on[i + 1].second);
      const NodePair e = NodePairKey(p.first, p.second, q.first, q.second);
      // The key goes in before the capacity test, so a piece that finds no room counts once as
      // overflow and its later copies count as repeats.
      if (!edges.insert(e).second) {
        ++run.repeats;
        continue;
      }
      if (n < run.capacity) run.segments[n++] = {e.columnA, e.rowA, e.columnB, e.rowB, s.colour, s.colourAgain};
      else ++run.stats->overflowCount;
    }
  }
  run.stats->segmentCount = n;
}

}  // namespace tavrin::ext::grid::bs
