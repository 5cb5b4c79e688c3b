// Phase 1 of back-stitch detection: corner joints at the grid intersections
// and the links between them.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "grid/backstitch/detect.hpp"
#include "grid/backstitch/numbers.hpp"
#include "grid/numeric.hpp"

namespace tavrin::ext::grid::bs {

namespace {

double mean_spacing(const std::vector<int32_t>& lines) {
  if (lines.size() < 2) return 0;
  return (double(lines.back()) - double(lines.front())) / double(lines.size() - 1);
}

double distance(const JointRecord& a, const JointRecord& b) {
  return std::hypot(b.centreX - a.centreX, b.centreY - a.centreY);
}

}  // namespace

// Derives from hw, tol and the ink the sizes, contexts and cleared pixel map that the later steps
// read, so it has to run before them.
void PrepareRun(DetectionRun& run) {
  const double hw = run.hw, tol = run.tol;
  // hw 2.2 gives 4.4, rounded to a box side of 4; small widths stay at 3.
  run.box = std::max(3, round_half_away(2 * hw));
  // Spacings of 20 and 24 give 0.45 * 20 = 9. An axis with fewer than two lines counts as 0, which
  // leaves the floor of 4.
  run.terminus = {std::max(4.0, 0.45 * std::min(mean_spacing(*run.lineX), mean_spacing(*run.lineY))), run.ink, hw};
  const double r = std::max(1.0, 0.75 * hw);
  // R is r rounded up to whole pixels, while the squared radius keeps the exact r: hw 2 gives r
  // 1.5, R 2 and 2.25.
  const auto R = static_cast<int32_t>(std::ceil(r));
  run.walk = WalkContext{};
  run.walk.discRadius = R;
  run.walk.discRadius2 = r * r;
  run.walk.ink = run.ink;
  run.walk.source = run.source;
  run.preCheck = {r, run.ink};
  run.seed = {8.0, R, r * r, run.ink};
  run.blockerRadius = std::max(2 * hw, 3.0);
  // SettleCornerLinks works out this same radius again for its isolated-joint rescue, so change
  // both together.
  const double cr = tol + 0.5;
  run.corridor = {static_cast<int32_t>(std::ceil(cr)), cr * cr, run.ink};
  run.capacity = std::min(run.capacity, kSegmentCeiling);
  run.covered.assign(std::size_t(run.ink.width) * std::size_t(run.ink.height), 0);
}

// Tests one box, whose bounds are inclusive, and appends a joint when AdmitPoint names a rule for
// it. col and row are node numbers, two to a stitch.
void ClassifyJoint(DetectionRun& run, int32_t col, int32_t row, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  if (x1 < x0 || y1 < y0) return;
  const BoxCount count = CountBox(run.ink, x0, x1, y0, y1);
  // A box without pixels is not counted as examined, and the ink percentage below divides by this
  // count.
  if (count.boxPixels == 0) return;
  ++run.boxesExamined;
  const PointRule rule = AdmitPoint(run.terminus, count, x0, x1, y0, y1);
  if (rule == PointRule::None) return;
  if (rule == PointRule::Corners) ++run.cornerJoints;
  else if (rule == PointRule::Ink) ++run.inkJoints;
  else ++run.terminusJoints;
  JointRecord j;
  j.nodeColumn = col, j.nodeRow = row;
  j.boxX0 = x0, j.boxX1 = x1, j.boxY0 = y0, j.boxY1 = y1;
  j.boxPixels = count.boxPixels, j.inkPixels = count.inkPixels, j.corners = count.corners;
  SummarisePoint(j, run.ink, run.source);
  ++run.jointsMade;
  // Only the log is limited here; joints past the limit are still stored.
  if (int32_t(run.joints.size()) < kListedJoints) {
    ++run.jointLines;
    run.jointLog += "\n    [joint] crossing stitch (" + num(col * 0.5) + "," + num(row * 0.5) + ")  node (" +
                    num(col) + "," + num(row) + ")  box [" + num(x0) + ".." + num(x1) + "]x[" + num(y0) + ".." +
                    num(y1) + "]  (" + num(int64_t(x1) - x0 + 1) + "x" + num(int64_t(y1) - y0 + 1) +
                    "px)  corners " + num(count.corners) + "/4  ink " +
                    num(double(count.inkPixels) * 100.0 / double(count.boxPixels)) + "%";
  }
  run.joints.push_back(std::move(j));
}

// Rows form the outer loop, so joints are appended in rising nodeRow order, which lets
// LinkCornerPairs leave its inner loop early.
void FindCornerJoints(DetectionRun& run) {
  const std::vector<int32_t>& lx = *run.lineX;
  const std::vector<int32_t>& ly = *run.lineY;
  for (int32_t r = 0; r < run.nY; ++r)
    for (int32_t c = 0; c < run.nX; ++c) {
      int32_t x0 = (*run.bandStartX)[std::size_t(c)], x1 = (*run.bandEndX)[std::size_t(c)];
      int32_t y0 = (*run.bandStartY)[std::size_t(r)], y1 = (*run.bandEndY)[std::size_t(r)];
      // A band wider than the box is replaced by a span of the box size placed by the grid line;
      // each axis is decided on its own.
      if (int64_t(x1) - x0 + 1 > run.box) std::tie(x0, x1) = CentredSpan(lx[std::size_t(c)], run.box);
      if (int64_t(y1) - y0 + 1 > run.box) std::tie(y0, y1) = CentredSpan(ly[std::size_t(r)], run.box);
      ClassifyJoint(run, 2 * c, 2 * r, x0, x1, y0, y1);
    }
}

// Tries each pair of joints within reach and records a link when a walk along the ink connects
// them. When a budget runs out it returns early and keeps the links found so far.
void LinkCornerPairs(DetectionRun& run) {
  const auto J = static_cast<int64_t>(run.joints.size());
  // -1 marks a node without a joint. The blocker search in SettleCornerLinks reads this map, so it
  // must match the order of run.joints.
  run.jointGrid.assign(std::size_t(run.nodesX) * std::size_t(run.nodesY), -1);
  for (int64_t i = 0; i < J; ++i) {
    const JointRecord& j = run.joints[std::size_t(i)];
    if (j.nodeColumn >= 0 && j.nodeRow >= 0 && j.nodeColumn < run.nodesX && j.nodeRow < run.nodesY)
      run.jointGrid[std::size_t(j.nodeColumn) + std::size_t(run.nodesX) * std::size_t(j.nodeRow)] = int32_t(i);
  }
  WalkContext& walk = run.walk;
  // Asked before each pair. Besides checking the budgets, it can switch the fallback walks off for
  // the rest of the run.
  const auto stop_before_pair = [&]() {
    const auto links = static_cast<int64_t>(run.links.size());
    const char* reason = nullptr;
    if (links > kLinksPerJoint * J) reason = "too many pairs connected per joint";
    else if (links > kLinkCeiling) reason = "the segment ceiling cannot now be met";
    else if (run.testedPairs > uint64_t(kPairsPerJoint * J)) reason = "the pair budget was exhausted";
    else if (walk.steps > kWalkStepBudget)
      reason = "the walk-work budget was exhausted -- this chart's geometry makes every pair expensive";
    if (reason != nullptr) {
      run.stoppedEarly = true;
      run.stopReason = reason;
      return true;
    }
    // Past the grace count, too many walks per tested pair turn the fallbacks off, which makes the
    // remaining pairs cheaper instead of ending the search.
    if (run.fallbacks && run.testedPairs > kFallbackGracePairs && walk.walks > kWalksPerPairAbnormal * run.testedPairs) {
      run.fallbacks = false;
      run.abnormal = true;
    }
    return false;
  };
  const auto px = [&](int32_t pixel, double& x, double& y) {
    // Pixel numbers run row by row: at width 100, pixel 205 is x 5, y 2.
    x = pixel % run.ink.width;
    y = pixel / run.ink.width;
  };
  // A walk between two marked pixels.
  const auto walk_pixels = [&](int32_t from, int32_t to, int32_t seedPixel) {
    double fx, fy, tx, ty;
    px(from, fx, fy);
    px(to, tx, ty);
    return WalkCentreLine(walk, fx, fy, tx, ty, seedPixel);
  };
  // From a pixel to a point's centre and then to each of its marked pixels.
  const auto walk_from_seed = [&](int32_t s, const JointRecord& to) {
    double sx, sy;
    px(s, sx, sy);
    if (WalkCentreLine(walk, sx, sy, to.centreX, to.centreY, s)) return true;
    for (int32_t b : to.endPixels)
      if (walk_pixels(s, b, s)) return true;
    return false;
  };
  // Tries the cheapest walk first, from centre to centre, then the marked pixels and a directional
  // seed, and then the same from w back to u. The first success ends the search and leaves its
  // starting pixel in seedOut.
  const auto link_pair = [&](const JointRecord& u, const JointRecord& w, int32_t& seedOut) {
    if (WalkCentreLine(walk, u.centreX, u.centreY, w.centreX, w.centreY, u.seedPixel)) {
      seedOut = u.seedPixel;
      return true;
    }
    if (run.fallbacks) {
      for (int32_t a : u.endPixels)
        for (int32_t b : w.endPixels)
          if (walk_pixels(a, b, a)) {
            seedOut = a;
            return true;
          }
      int32_t s = -1;
      if (FindDirectionalSeed(run.seed, u, w, s) && walk_from_seed(s, w)) {
        seedOut = s;
        return true;
      }
    }
    if (WalkCentreLine(walk, w.centreX, w.centreY, u.centreX, u.centreY, w.seedPixel)) {
      seedOut = w.seedPixel;
      return true;
    }
    if (run.fallbacks) {
      for (int32_t b : w.endPixels)
        for (int32_t a : u.endPixels)
          if (walk_pixels(b, a, b)) {
            seedOut = b;
            return true;
          }
    }
    // This last attempt does not depend on run.fallbacks, so it is still made after they have been
    // switched off.
    int32_t s = -1;
    if (FindDirectionalSeed(run.seed, w, u, s) && walk_from_seed(s, u)) {
      seedOut = s;
      return true;
    }
    return false;
  };
  // Joints found on the grid are listed row by row, so once a joint lies
  // more than the reach below U every later one does too; skipped pairs
  // change no budget, so one budget check stands for all of them.
  bool rowsOrdered = true;
  // Checked rather than assumed: with a joint out of row order, the break below would lose pairs
  // within reach, so the scan then goes through all of them.
  for (int64_t i = 1; i < J; ++i) rowsOrdered = rowsOrdered && run.joints[std::size_t(i - 1)].nodeRow <= run.joints[std::size_t(i)].nodeRow;
  for (int64_t u = 0; u < J; ++u) {
    const JointRecord& U = run.joints[std::size_t(u)];
    for (int64_t w = u + 1; w < J; ++w) {
      if (stop_before_pair()) return;
      const JointRecord& W = run.joints[std::size_t(w)];
      if (rowsOrdered && int64_t(W.nodeRow) - U.nodeRow > kNodeReach) break;
      if (std::llabs(int64_t(W.nodeColumn) - U.nodeColumn) > kNodeReach ||
          std::llabs(int64_t(W.nodeRow) - U.nodeRow) > kNodeReach)
        continue;
      // Counts only pairs within reach, including those the pre-check turns down; the pair budget
      // and the walks-per-pair test both use it.
      ++run.testedPairs;
      if (!CorridorPreCheck(run.preCheck, U, W)) continue;
      int32_t seedPixel = -1;
      // w starts at u + 1, so a link holds the lower joint index first and no pair is recorded
      // twice.
      if (link_pair(U, W, seedPixel)) run.links.push_back({int32_t(u), int32_t(w), seedPixel});
    }
  }
}

namespace {

// Pixels of the sorted list a that lie in b or c (both sorted).
std::size_t count_in_either(const std::vector<int32_t>& a, const std::vector<int32_t>& b,
                            const std::vector<int32_t>& c) {
  // A pixel found in both b and c counts once, so the result cannot exceed a.size().
  std::size_t n = 0;
  for (int32_t p : a)
    if (std::binary_search(b.begin(), b.end(), p) || std::binary_search(c.begin(), c.end(), p)) ++n;
  return n;
}

std::size_t uncovered(const std::vector<int32_t>& corridor, const std::vector<uint8_t>& covered) {
  std::size_t n = 0;
  for (int32_t p : corridor) n += covered[std::size_t(p)] == 0;
  return n;
}

}  // namespace

// Thins the links out, accepts them greedily by how much unclaimed ink they explain, gives joints
// left without a link another chance, and writes the result to run.segments.
void SettleCornerLinks(DetectionRun& run) {
  const auto J = static_cast<int32_t>(run.joints.size());
  const std::vector<JointRecord>& joints = run.joints;
  // Nearest-joint rule: a link with a third joint on it goes.
  const BlockerContext blockers{run.nodesX, run.nodesY, &run.jointGrid, &run.joints, run.blockerRadius};
  std::vector<PairLink> kept;
  for (const PairLink& l : run.links) {
    int32_t blocker = -1;
    if (!FindBlockingJoint(blockers, joints[std::size_t(l.first)], joints[std::size_t(l.second)], &blocker))
      kept.push_back(l);
  }
  // From here on run.links keeps its order: corridors, lengths, byPair, incident, removed and
  // isAccepted all use a link's index in it.
  run.links = std::move(kept);
  const std::size_t L = run.links.size();

  std::vector<std::vector<int32_t>> corridors(L);
  std::vector<double> lengths(L);
  std::unordered_map<uint64_t, std::size_t> byPair;
  std::vector<std::vector<std::size_t>> incident(static_cast<std::size_t>(J));
  for (std::size_t i = 0; i < L; ++i) {
    const PairLink& l = run.links[i];
    const JointRecord &a = joints[std::size_t(l.first)], &b = joints[std::size_t(l.second)];
    // The elbow check searches and merges these lists by binary search and set_union, so they have
    // to be sorted by pixel number.
    CollectCorridorPixels(run.corridor, a, b, corridors[i]);
    lengths[i] = distance(a, b);
    byPair.emplace(IndexPairKey(l.first, l.second), i);
    incident[std::size_t(l.first)].push_back(i);
    incident[std::size_t(l.second)].push_back(i);
  }

  // Elbow check: a chord that two shorter links around a bend explain goes.
  std::vector<uint8_t> removed(L, 0);
  // Removed links still count as legs for other chords, so the outcome does not depend on the
  // order in which chords are visited.
  for (std::size_t w = 0; w < L; ++w) {
    const std::vector<int32_t>& cw = corridors[w];
    if (cw.empty()) continue;
    const int32_t a = run.links[w].first, b = run.links[w].second;
    for (std::size_t li : incident[std::size_t(a)]) {
      const PairLink& l = run.links[li];
      const int32_t c = l.first == a ? l.second : l.first;
      // c is the joint at the bend. c == b means that li is the chord itself; both legs must be
      // strictly shorter than the chord.
      if (c == b || !(lengths[li] < lengths[w])) continue;
      const auto m = byPair.find(IndexPairKey(c, b));
      if (m == byPair.end() || !(lengths[m->second] < lengths[w])) continue;
      const std::vector<int32_t>&cl = corridors[li], &cm = corridors[m->second];
      const double cc = double(count_in_either(cw, cl, cm)) / double(cw.size());
      // With 92 of the chord's 100 pixels on the two legs, the share is 0.92 and the chord goes at
      // once.
      if (cc >= 0.9) {
        removed[w] = 1;
        break;
      }
      // In the middle range the overlap is also measured from the legs' side. If 80 of 100 chord
      // pixels are shared and the legs hold 150 pixels together, 80 / 150 = 0.53 is below 0.8 and
      // the chord goes; with legs of 90 pixels, 0.89 keeps it.
      if (cc >= 0.75) {
        std::vector<int32_t> both;
        std::set_union(cm.begin(), cm.end(), cl.begin(), cl.end(), std::back_inserter(both));
        std::size_t y = 0;
        for (int32_t p : both) y += std::binary_search(cw.begin(), cw.end(), p);
        const double cq = both.empty() ? 1.0 : double(y) / double(both.size());
        if (cq < cc) {
          removed[w] = 1;
          break;
        }
      }
    }
  }

  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < L; ++i)
    if (removed[i] == 0) order.push_back(i);
  // Largest corridor first, so that long links claim their ink before the short ones inside them.
  // The joint indexes settle the remaining ties, which makes the order the same on every run.
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    if (corridors[x].size() != corridors[y].size()) return corridors[x].size() > corridors[y].size();
    if (lengths[x] != lengths[y]) return lengths[x] > lengths[y];
    if (run.links[x].first != run.links[y].first) return run.links[x].first < run.links[y].first;
    return run.links[x].second < run.links[y].second;
  });

  std::vector<int32_t> degree(std::size_t(J), 0);
  std::vector<uint8_t> isAccepted(L, 0);
  // Does all the bookkeeping of an acceptance together: later shares read covered, the rescue
  // reads degree, and the deferred loop reads isAccepted.
  const auto accept = [&](std::size_t i, const std::vector<int32_t>& corridor) {
    for (int32_t p : corridor) run.covered[std::size_t(p)] = 1;
    run.accepted.push_back(MakeSegmentCandidate(run.links[i], joints, run.source, lengths[i]));
    ++degree[std::size_t(run.links[i].first)];
    ++degree[std::size_t(run.links[i].second)];
    isAccepted[i] = 1;
  };
  std::vector<std::size_t> deferred;
  for (std::size_t i : order) {
    if (corridors[i].empty()) continue;
    const std::size_t u = uncovered(corridors[i], run.covered);
    // Of 200 corridor pixels, 29 uncovered ones (0.145) defer the link and 30 accept it.
    if (double(u) / double(corridors[i].size()) < 0.15) deferred.push_back(i);
    else accept(i, corridors[i]);
  }
  for (bool progress = !deferred.empty(); progress;) {
    progress = false;
    for (std::size_t i : deferred) {
      if (isAccepted[i] != 0) continue;
      const std::size_t u = uncovered(corridors[i], run.covered);
      // The share is recounted because links accepted since may have covered more. A 200-pixel
      // corridor needs 24 fresh pixels, a 300-pixel one 30. As deferred links started below 0.15,
      // only corridors of more than 160 pixels can pass.
      if (u >= 24 && double(u) / double(corridors[i].size()) >= 0.1) {
        accept(i, corridors[i]);
        progress = true;
      }
    }
  }

  // Isolated-joint rescue.
  const double cr = run.tol + 0.5;
  const auto R = static_cast<int64_t>(std::ceil(cr));
  // Stops after the first round that accepts nothing, and after 8 rounds at the latest.
  for (int round = 0; round < 8 && J > 0; ++round) {
    bool any = false;
    for (int32_t jIdx = 0; jIdx < J; ++jIdx) {
      // Read afresh for each joint, so one that a rescue earlier in the round has just linked is
      // skipped.
      if (degree[std::size_t(jIdx)] != 0) continue;
      const JointRecord& jr = joints[std::size_t(jIdx)];
      const int64_t cx = round_half_away(jr.centreX), cy = round_half_away(jr.centreY);
      int64_t inkCount = 0, open = 0;
      for (int64_t dy = -R; dy <= R; ++dy)
        for (int64_t dx = -R; dx <= R; ++dx) {
          // The ink test comes before the covered lookup because a disc near the picture's edge
          // reaches outside it; the lookup needs a position inside.
          if (double(dx * dx + dy * dy) > cr * cr || !run.ink.marked(cx + dx, cy + dy)) continue;
          ++inkCount;
          open += run.covered[std::size_t((cy + dy) * run.ink.width + cx + dx)] == 0;
        }
      // Enough ink around the joint must still be unexplained: of 40 marked pixels 12 have to be
      // open, of 60 it takes 15.
      if (open < 12 || inkCount < 1 || double(open) / double(inkCount) < 0.25) continue;
      std::vector<std::size_t> cands;
      // Links dropped by the elbow check stay out, but those deferred for too little new ink are
      // considered again.
      for (std::size_t li : incident[std::size_t(jIdx)])
        if (removed[li] == 0) cands.push_back(li);
      const auto far2 = [&](std::size_t li) {
        const PairLink& l = run.links[li];
        const JointRecord& o = joints[std::size_t(l.first == jIdx ? l.second : l.first)];
        return (o.centreX - jr.centreX) * (o.centreX - jr.centreX) + (o.centreY - jr.centreY) * (o.centreY - jr.centreY);
      };
      // Nearest neighbour first; equal distances fall back to the link index, so the choice is
      // repeatable.
      std::sort(cands.begin(), cands.end(), [&](std::size_t x, std::size_t y) {
        const double dx = far2(x), dy = far2(y);
        return dx != dy ? dx < dy : x < y;
      });
      for (std::size_t li : cands) {
        const SegmentCandidate c = MakeSegmentCandidate(run.links[li], joints, run.source, lengths[li]);
        // A link that crosses an accepted one is passed over and the next nearest is tried; at
        // most one is accepted per joint in a round.
        if (CrossesAcceptedCandidate(c, run.accepted)) continue;
        accept(li, corridors[li]);
        any = true;
        break;
      }
    }
    if (!any) break;
  }

  // First emission, in (y1, x1, y2, x2) order.
  std::stable_sort(run.accepted.begin(), run.accepted.end(), [](const SegmentCandidate& x, const SegmentCandidate& y) {
    return std::tie(x.rowA, x.columnA, x.rowB, x.columnB) < std::tie(y.rowA, y.columnA, y.rowB, y.columnB);
  });
  int32_t n = 0;
  for (const SegmentCandidate& c : run.accepted) {
    // run.segments needs room for capacity entries. On overflow the count rises by one, however
    // many candidates are left, and those last in the sorted order are dropped.
    if (n >= run.capacity) {
      ++run.stats->overflowCount;
      break;
    }
    run.segments[n++] = {c.columnA, c.rowA, c.columnB, c.rowB, c.colour, c.colour};
  }
  run.stats->segmentCount = n;
}

}  // namespace tavrin::ext::grid::bs
