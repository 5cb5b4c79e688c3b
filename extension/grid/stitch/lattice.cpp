/*
 * Fits an even lattice, position = slot * period + phase, to detected lines and returns one
 * position per slot. The median gap seeds the period, a circular mean seeds the phase, and up to
 * two least-squares passes refine both. Each slot then takes its strongest nearby line or, failing
 * that, the fitted position. Where the evidence is too thin at any stage, the input lines come
 * back unchanged.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "grid/numeric.hpp"
#include "grid/stitch/stitch_count.hpp"
#include "grid/text.hpp"

namespace tavrin::ext::grid {

namespace {

void log_snap(const std::string& text) { WriteStitchCountLog("  SnapLinesToLattice: " + text); }

// Floor to int32 for slot numbers (saturating).
int32_t floor_int(double v) { return truncate_int(std::floor(v)); }

}  // namespace

// Lines must be in ascending order and valid indexes into scores: the gaps, the end slots and the
// early break in the slot search depend on it.
std::vector<int32_t> SnapLinesToLattice(const std::vector<double>& scores, const std::vector<int32_t>& lines,
                                        int32_t axisLength) {
  const std::size_t n = lines.size();
  if (n < 8) {
    log_snap("fewer than 8 lines -- too few to establish a trustworthy period, leaving lines untouched.");
    return lines;
  }
  std::vector<int32_t> gaps(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) gaps[i] = lines[i + 1] - lines[i];
  std::vector<int32_t> sorted = gaps;
  std::sort(sorted.begin(), sorted.end());
  const int32_t medianGap = sorted[(n - 1) / 2];
  int32_t inRange = 0;
  double gapSum = 0;
  for (int32_t g : gaps) {
    // Leaves out gaps widened by a missed line or narrowed by a false one. Gaps 9, 10, 10, 10, 10,
    // 11, 20 have median 10, and the 20 is not averaged.
    if (g >= 0.75 * medianGap && g <= 1.25 * medianGap) {
      ++inRange;
      gapSum += g;
    }
  }
  if (inRange < 4) {
    log_snap(strf("only %d in-range gap(s) -- no reliable period, leaving lines untouched.", inRange));
    return lines;
  }
  double period = gapSum / inRange;
  // Positions become angles on a circle of one period, so remainders on both sides of the wrap
  // average properly: 0 and 9 with period 10 give 9.5, not 4.5.
  double sinSum = 0, cosSum = 0;
  for (int32_t x : lines) {
    const double angle = 2 * std::numbers::pi * x / period;
    sinSum += std::sin(angle);
    cosSum += std::cos(angle);
  }
  double phase = std::atan2(sinSum, cosSum) * period / (2 * std::numbers::pi);
  while (phase < 0) phase += period;
  while (phase >= period) phase -= period;
  log_snap(strf("seed period=%f (from %d in-range gaps, medianGap=%d) seed phase=%f", period, inRange, medianGap, phase));

  for (int pass = 0; pass < 2; ++pass) {
    double count = 0, sm = 0, smm = 0, sx = 0, smx = 0;
    for (int32_t x : lines) {
      const double k = (x - phase) / period;
      const double m = std::floor(k + 0.5);
      // A line at 3.2 periods supports slot 3, while one at 3.4 is left out of the fit.
      if (std::fabs(k - m) <= 0.25) {
        count += 1;
        sm += m;
        smm += m * m;
        sx += x;
        smx += m * x;
      }
    }
    const auto inliers = static_cast<int32_t>(count);
    if (inliers < 4) {
      log_snap(strf("refine pass %d had only %d inlier(s) -- stopping refinement.", pass, inliers));
      break;
    }
    // Zero when all inliers share one slot, where no slope can be found. The breaks keep the last
    // period and phase.
    const double d = count * smm - sm * sm;
    if (std::fabs(d) < 1e-9) {
      log_snap(strf("refine pass %d degenerate (all inliers on one slot) -- stopping refinement.", pass));
      break;
    }
    // The slope and intercept of position over slot. Slots 0, 1, 2, 4 at 3, 13, 23, 43 give period
    // 10 and phase 3, so the missing slot 3 does no harm.
    period = (count * smx - sx * sm) / d;
    phase = (sx - sm * period) / count;
    log_snap(strf("refine pass %d inliers=%d -> period=%f phase=%f", pass, inliers, period, phase));
  }
  // Written as a negation so that NaN is caught too.
  if (!(period > 1)) {
    log_snap(strf("degenerate period after refinement (%f) -- leaving lines untouched.", period));
    return lines;
  }
  const int32_t first = floor_int((lines.front() - phase) / period + 0.5);
  const int32_t last = floor_int((lines.back() - phase) / period + 0.5);
  if (last <= first) {
    log_snap("lattice spans no slots -- leaving lines untouched.");
    return lines;
  }
  // Widened to 64 bits because the slot numbers can saturate at the int32 limits.
  const int64_t slots = int64_t(last) - first + 1;
  int64_t matched = 0, synthesized = 0;
  std::vector<int32_t> out;
  for (int64_t s = first; s <= last; ++s) {
    const double e = static_cast<double>(s) * period + phase;
    // Windows of a quarter period on each side leave gaps between neighbouring slots, so no line
    // can serve two of them.
    const double t = 0.25 * period;
    int32_t winner = -1;
    double best = 0;
    for (int32_t x : lines) {
      const double off = x - e;
      if (off < -t) continue;
      if (off > t) break;
      const double score = scores[static_cast<std::size_t>(x)];
      if (winner < 0 || score > best) {
        winner = x;
        best = score;
      }
    }
    // An unmatched slot 4 with period 10.2 and phase 3 is fitted at 43.8 and filled with 44; the
    // limits keep fitted positions on the axis.
    int32_t v = winner >= 0 ? winner : std::max(0, floor_int(e + 0.5));
    v = std::min(v, axisLength - 1);
    // Keeps the output strictly ascending. A slot clamped onto its predecessor is skipped, yet
    // still counts in slots and so lowers the coverage.
    if (out.empty() || v > out.back()) {
      out.push_back(v);
      if (winner >= 0) ++matched;
      else ++synthesized;
    }
  }
  const double coverage = static_cast<double>(matched) / static_cast<double>(slots);
  // Includes lines that lost their slot to a stronger neighbour.
  const int64_t dropped = static_cast<int64_t>(n) - matched;
  log_snap(strf("period=%f phase=%f slots=%lld matched=%lld synthesized=%lld dropped=%lld coverage=%f", period, phase,
                static_cast<long long>(slots), static_cast<long long>(matched), static_cast<long long>(synthesized),
                static_cast<long long>(dropped), coverage));
  if (dropped > 0) {
    log_snap(strf("NOTE -- %lld detected line(s) did not lie on the lattice. These are interior detections (symbol "
                  "strokes, backstitch, weave texture), not gridlines.",
                  static_cast<long long>(dropped)));
  }
  if (synthesized > 0) {
    log_snap(strf("NOTE -- %lld lattice slot(s) had no detection and were filled from the fit. A large number here "
                  "means gridlines are going undetected; the count is being carried by the lattice rather than by the "
                  "image.",
                  static_cast<long long>(synthesized)));
  }
  // Matching 18 of 30 slots is just enough; below that the synthesized positions are discarded
  // along with the rest.
  if (coverage < 0.6) {
    log_snap(strf("coverage below %f -- the fit explains too few of the detections to be a real grid. Rejecting the "
                  "lattice and leaving the raw lines untouched.",
                  0.6));
    return lines;
  }
  return out;
}

}  // namespace tavrin::ext::grid
