/*
 * Reconciles the stitch counts of the two axes on the assumption that a cell is about square. The
 * functions edit one StitchEstimate in place: CrossAxisCheck changes counts and confidences, the
 * other two change counts only. ResolveWholeFactor moves towards the finer cell and works from
 * each axis' own lines, whereas TakeCoarseLatticeAcross moves towards the coarser cell and starts
 * from the counts already in the estimate. Both look for evidence in the profile before they
 * replace a count.
 */
#include <algorithm>
#include <cmath>

#include "grid/numeric.hpp"
#include "grid/stitch/stitch_count.hpp"
#include "grid/text.hpp"

namespace tavrin::ext::grid {

namespace {

const char* flag(bool v) { return v ? "true" : "false"; }

// Replaces an axis' count by the nearest integer to its pixels over the other
// axis' cell size, with the other confidence times factor; a count below 1
// changes nothing.
void derive(int32_t corrected, int32_t& count, double& confidence, double fromConfidence, double factor) {
  if (corrected < 1) return;
  count = corrected;
  confidence = fromConfidence * factor;
}

}  // namespace

void CrossAxisCheck(int32_t width, int32_t height, StitchEstimate& est) {
  const double w = width, h = height;
  const bool widthTrusted = est.widthConfidence >= 0.9, heightTrusted = est.heightConfidence >= 0.9;
  WriteStitchCountLog(strf("  cross-axis check: widthTrustworthy=%s heightTrustworthy=%s", flag(widthTrusted),
                           flag(heightTrusted)));
  // With 800 x 600 pixels, 80 columns at confidence 0.95 and a weak height, the cell is 10, the
  // height becomes 60 and its confidence 0.855.
  if (widthTrusted && !heightTrusted) {
    const double cell = w / est.width;
    const int32_t corrected = round_half_away(h / cell);
    WriteStitchCountLog(strf("  correcting height from trusted width axis: trustedCellSize=%f correctedHeight=%d", cell,
                             corrected));
    derive(corrected, est.height, est.heightConfidence, est.widthConfidence, 0.9);
  } else if (heightTrusted && !widthTrusted) {
    const double cell = h / est.height;
    const int32_t corrected = round_half_away(w / cell);
    WriteStitchCountLog(strf("  correcting width from trusted height axis: trustedCellSize=%f correctedWidth=%d", cell,
                             corrected));
    derive(corrected, est.width, est.widthConfidence, est.heightConfidence, 0.9);
  } else {
    // Reached when both axes are trusted as well as when neither is.
    const double cellW = w / est.width, cellH = h / est.height;
    const double smaller = std::min(cellW, cellH), larger = std::max(cellW, cellH);
    // Stays in place when the smaller cell is not positive; the ratio is then not harmonic and the
    // penalty falls to about 0.0014.
    double ratio = 999;
    bool harmonic = false;
    if (smaller > 0) {
      ratio = larger / smaller;
      // A ratio near 2 suggests that one axis was read at half or double its cell.
      harmonic = ratio >= 1.8 && ratio <= 2.2;
    }
    WriteStitchCountLog(strf("  neither axis clearly trustworthy: impliedCellWidth=%f impliedCellHeight=%f "
                             "cellSizeRatio=%f looksHarmonic=%s",
                             cellW, cellH, ratio, flag(harmonic)));
    // Equal confidences favour the width. On 400 x 400 pixels with counts 40 x 20 the cells are 10
    // and 20, so trusting the width makes the height 40, and trusting the height would make the
    // width 20.
    if (harmonic && est.widthConfidence >= est.heightConfidence) {
      const int32_t corrected = round_half_away(h / cellW);
      WriteStitchCountLog(strf("  harmonic correction: trusting width axis (widthConfidence=%f >= heightConfidence=%f), "
                               "correctedHeight=%d",
                               est.widthConfidence, est.heightConfidence, corrected));
      derive(corrected, est.height, est.heightConfidence, est.widthConfidence, 0.75);
    } else if (harmonic) {
      const int32_t corrected = round_half_away(w / cellH);
      WriteStitchCountLog(strf("  harmonic correction: trusting height axis (heightConfidence=%f > widthConfidence=%f), "
                               "correctedWidth=%d",
                               est.heightConfidence, est.widthConfidence, corrected));
      derive(corrected, est.width, est.widthConfidence, est.heightConfidence, 0.75);
    } else {
      // The factor is 1 up to a ratio of 1.4 and falls smoothly beyond it: 2.8 halves both
      // confidences. The counts stay as they are.
      const double penalty = ratio > 1.4 ? 1.4 / ratio : 1.0;
      WriteStitchCountLog(strf("  not a harmonic ratio -- symmetric penalty: crossAxisPenalty=%f", penalty));
      est.widthConfidence *= penalty;
      est.heightConfidence *= penalty;
    }
  }
}

}  // namespace tavrin::ext::grid

namespace tavrin::ext::grid {

namespace {

// The profile's highest value within 2 positions of at (clipped).
double peak_near(const std::vector<double>& profile, double at) {
  // Position 10.4 searches 8 to 12 and position 0 searches 0 to 2. A window wholly outside the
  // profile yields -1e300, so callers must pass positions on the axis.
  const int32_t n = static_cast<int32_t>(profile.size()), c = static_cast<int32_t>(std::lround(at));
  double best = -1e300;
  for (int32_t i = std::max(0, c - 2); i <= std::min(n - 1, c + 2); ++i) best = std::max(best, profile[static_cast<std::size_t>(i)]);
  return best;
}

}  // namespace

// Tests whether peaks also stand at the even subdivisions between the lines, as they would if the
// true cell were factor times smaller. Heights are taken above the profile's median, so a raised
// background does not count as a peak.
bool FinerCellShown(const std::vector<double>& profile, const std::vector<int32_t>& lines, int32_t factor) {
  if (lines.size() < 2 || factor < 2 || profile.empty()) return false;
  std::vector<double> sorted(profile);
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  double atLines = 0, between = 0;
  int32_t nLines = 0, nBetween = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    atLines += peak_near(profile, lines[i]) - median, ++nLines;
    if (i + 1 == lines.size()) break;
    const double step = (lines[i + 1] - lines[i]) / static_cast<double>(factor);
    for (int32_t j = 1; j < factor; ++j) between += peak_near(profile, lines[i] + j * step) - median, ++nBetween;
  }
  atLines /= nLines;
  between /= std::max(1, nBetween);
  WriteStitchCountLog(strf("  whole-factor check: profile above its median %f at the lines, %f between them (1/%d)",
                           atLines, between, factor));
  // With 4 at the lines, 1.4 between them is enough. The first condition matters because two
  // negative averages could otherwise pass: -0.5 is above 0.35 * -2.
  return atLines > 0 && between >= 0.35 * atLines;
}

void ResolveWholeFactor(const AxisReading& across, const AxisReading& down, StitchEstimate& est) {
  if (across.lines.size() < 2 || down.lines.size() < 2) return;
  // n lines bound n - 1 cells, so 41 lines over 400 pixels mean a cell of 10. The estimate's
  // counts are not used, since they may already have been derived from the other axis.
  const double cellW = static_cast<double>(across.length) / static_cast<double>(across.lines.size() - 1);
  const double cellH = static_cast<double>(down.length) / static_cast<double>(down.lines.size() - 1);
  const double ratio = std::max(cellW, cellH) / std::min(cellW, cellH);
  const int32_t factor = static_cast<int32_t>(std::lround(ratio));
  // Factor 2 accepts ratios of about 1.84 to 2.16, factor 3 about 2.76 to 3.24.
  if (factor < 2 || factor > 3 || std::fabs(ratio - factor) > 0.08 * factor) return;
  const bool acrossCoarse = cellW > cellH;
  const AxisReading& coarse = acrossCoarse ? across : down;
  const double fine = std::min(cellW, cellH);
  // Only the finer cell replaces the result: a coarser one is never proven
  // by peaks missing between the lines (a tilted or blurred picture loses
  // them too).
  if (!FinerCellShown(coarse.profile, coarse.lines, factor)) return;
  // The fine axis keeps the count of its own lines and the coarse axis is divided by the fine
  // cell. Over 400 x 400 pixels, 21 lines across and 41 down give 40 x 40.
  const int32_t width = acrossCoarse ? round_half_away(across.length / fine) : static_cast<int32_t>(across.lines.size()) - 1;
  const int32_t height = acrossCoarse ? static_cast<int32_t>(down.lines.size()) - 1 : round_half_away(down.length / fine);
  if (width < 1 || height < 1 || (width == est.width && height == est.height)) return;
  WriteStitchCountLog(strf("  whole-factor check: axes' own cells %f x %f differ %dx -- the consistent count is %d x %d "
                           "(cross-axis check gave %d x %d)",
                           cellW, cellH, factor, width, height, est.width, est.height));
  est.width = width;
  est.height = height;
}

// Handles the case where the axis with more cells picked up extra lines between its real ones. The
// other axis' cell becomes the pitch, and the count is lowered only if that pitch explains the
// fine axis' lines well.
void TakeCoarseLatticeAcross(const AxisReading& across, const AxisReading& down, StitchEstimate& est) {
  if (est.width < 1 || est.height < 1) return;
  const double cellW = static_cast<double>(across.length) / est.width;
  const double cellH = static_cast<double>(down.length) / est.height;
  const double ratio = std::max(cellW, cellH) / std::min(cellW, cellH);
  if (ratio <= 1.4 || ratio > 3.5) return;
  const bool acrossFine = cellW < cellH;
  const AxisReading& fine = acrossFine ? across : down;
  const double pitch = std::max(cellW, cellH), tol = std::max(2.0, 0.1 * pitch);
  if (fine.lines.size() < 2 || fine.profile.empty()) return;
  // The phase of the coarse pitch that meets the most of the fine axis's
  // lines: each line tried as a lattice point.
  const auto near_line = [&](double at) {
    // The binary search requires the lines in ascending order.
    const auto it = std::lower_bound(fine.lines.begin(), fine.lines.end(), static_cast<int32_t>(std::floor(at - tol)));
    return it != fine.lines.end() && std::fabs(*it - at) <= tol;
  };
  // Starting at -1 of 1 lets the first phase win even without a match. Cross-multiplying compares
  // the matched shares without division, and on a tie the earlier phase stays.
  int32_t bestMatched = -1, bestSlots = 1;
  double bestPhase = 0;
  for (const int32_t l : fine.lines) {
    const double phase = std::fmod(static_cast<double>(l), pitch);
    int32_t matched = 0, slots = 0;
    // The end is extended by tol because a point just past the last pixel can still meet a line at
    // the edge.
    for (double at = phase; at <= fine.length - 1 + tol; at += pitch, ++slots) matched += near_line(at) ? 1 : 0;
    if (slots > 0 && matched * bestSlots > bestMatched * slots) bestMatched = matched, bestSlots = slots, bestPhase = phase;
  }
  const double coverage = static_cast<double>(bestMatched) / bestSlots;
  // The lines on that lattice against those between its points, by the
  // profile's height there: rules cross the whole crop, strokes do not.
  double on = 0, off = 0;
  int32_t nOn = 0, nOff = 0;
  for (const int32_t l : fine.lines) {
    // Each line goes to its nearest lattice point and counts as on the lattice when it lies within
    // tol of it.
    const double k = std::round((l - bestPhase) / pitch);
    const double v = peak_near(fine.profile, l);
    if (std::fabs(l - (bestPhase + k * pitch)) <= tol) on += v, ++nOn;
    else off += v, ++nOff;
  }
  on /= std::max(1, nOn);
  off /= std::max(1, nOff);
  const int32_t count = round_half_away(fine.length / pitch);
  WriteStitchCountLog(strf("  coarse-lattice check: cells %f x %f, the %s lines on a %f pitch at phase %f meet %d of %d "
                           "points, profile %f on it and %f off it",
                           cellW, cellH, acrossFine ? "column" : "row", pitch, bestPhase, bestMatched, bestSlots, on,
                           off));
  // Meeting 17 of 20 points is just enough, 16 is not. Lines on the lattice must also be at least
  // as strong as those off it, otherwise the estimate stays unchanged.
  if (coverage < 0.85 || on < off || count < 1) return;
  WriteStitchCountLog(strf("  coarse-lattice check: the %s count is %d (was %d)", acrossFine ? "column" : "row", count,
                           acrossFine ? est.width : est.height));
  (acrossFine ? est.width : est.height) = count;
}

}  // namespace tavrin::ext::grid
