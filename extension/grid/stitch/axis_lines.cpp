/*
 * Turns one axis' score profile into grid line positions and a confidence from 0 to 1. A first
 * pass with an estimated spacing finds rough lines, their median gap tunes a second pass, and the
 * survivors are merged and snapped to an even lattice. The caller receives the lattice lines,
 * while the confidence is measured on the lines before the snap. Each stage needs at least two
 * lines; otherwise the axis fails through fail_axis.
 */
#include <algorithm>
#include <cmath>

#include "grid/numeric.hpp"
#include "grid/stitch/stitch_count.hpp"
#include "grid/text.hpp"

namespace tavrin::ext::grid {

namespace {

void fail_axis(const char* text, std::vector<int32_t>& lines, double& confidence) {
  WriteStitchCountLog(text);
  lines.clear();
  confidence = 0;
}

std::string join(const std::vector<int32_t>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(values[i]);
  }
  return out;
}

int32_t median_gap(const std::vector<int32_t>& lines) {
  std::vector<int32_t> gaps;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) gaps.push_back(lines[i + 1] - lines[i]);
  return upper_median(std::move(gaps));
}

}  // namespace

void EstimateAxisLines(const std::vector<double>& profile, int32_t axisLength, std::vector<int32_t>& lines,
                       double& confidence) {
  WriteStitchCountLog(strf("EstimateAxisLines: axisLength=%d", axisLength));
  // The last argument stays above 5 even on axes shorter than 24 pixels, where a quarter of the
  // length would be too small.
  const int32_t spacing = EstimateFundamentalSpacing(profile, 5, std::max(6, axisLength / 4));

  std::vector<int32_t> candidates = FindCandidatePeaks(profile, std::max(1, spacing / 4));
  if (candidates.size() < 2)
    return fail_axis("  fewer than 2 rough candidates -- axis fails, confidence=0.", lines, confidence);
  // A spacing of 20 gives 5 to the peak search and 15 here; the lower limits of 1 and 2 keep both
  // usable when the spacing is tiny.
  const std::vector<int32_t> rough = SuppressPeaks(profile, candidates, std::max(2, truncate_int(spacing * 0.75)));
  if (rough.size() < 2)
    return fail_axis("  fewer than 2 rough lines after suppression -- axis fails, confidence=0.", lines, confidence);
  const int32_t gap = median_gap(rough);
  WriteStitchCountLog(strf("  pass 1: roughLines=%zu medianGap=%d", rough.size(), gap));

  // From here the gap measured between the rough lines replaces the estimated spacing.
  candidates = FindCandidatePeaks(profile, std::max(1, gap / 4));
  std::vector<int32_t> final = SuppressPeaks(profile, candidates, std::max(2, truncate_int(gap * 0.75)));
  final = MergeCloseLines(profile, final);
  if (final.size() < 2)
    return fail_axis("  fewer than 2 final lines after pass 2 + merge -- axis fails, confidence=0.", lines,
                     confidence);

  // Snapping can add positions taken from the fit, which would make the spacing look more even
  // than what was detected, so the confidence uses these lines.
  const std::vector<int32_t> raw = final;
  std::vector<int32_t> lattice = SnapLinesToLattice(profile, final, axisLength);
  WriteStitchCountLog(strf("  pass 3: rawLines=%zu -> latticeLines=%zu", raw.size(), lattice.size()));
  if (lattice.size() < 2)
    return fail_axis("  fewer than 2 lines after lattice snap -- axis fails, confidence=0.", lines, confidence);

  // Confidence from the raw lines: even spacing and peak height.
  const std::size_t gapCount = raw.size() - 1;
  double mean = 0;
  for (std::size_t i = 0; i < gapCount; ++i) mean += raw[i + 1] - raw[i];
  mean /= static_cast<double>(gapCount);
  double var = 0;
  for (std::size_t i = 0; i < gapCount; ++i) {
    const double d = (raw[i + 1] - raw[i]) - mean;
    var += d * d;
  }
  const double sigma = std::sqrt(var / static_cast<double>(gapCount));
  // Gaps 10, 10, 12, 8 have mean 10 and sigma 1.41, which gives 0.86; a spread as large as the
  // mean gives 0.
  const double spacingConsistency = mean > 0 ? std::clamp(1 - sigma / mean, 0.0, 1.0) : 0.0;
  double median = 0, mad = 0;
  ComputeMedianMAD(profile, median, mad);
  double avgZ = 0;
  // A zero MAD leaves avgZ at 0, so the confidence ends at 0 although the lines are still
  // returned.
  if (mad > 0) {
    for (int32_t x : raw) avgZ += (profile[static_cast<std::size_t>(x)] - median) / mad;
    avgZ /= static_cast<double>(raw.size());
  }
  // An average of 1 MAD above the median gives 0, 2 gives 0.5, and 3 or more gives 1.
  const double peakStrength = std::clamp((avgZ - 1) * 0.5, 0.0, 1.0);
  confidence = std::clamp(peakStrength * spacingConsistency, 0.0, 1.0);
  WriteStitchCountLog(strf("  pass 2: finalLines=%zu spacingConsistency=%f avgZScore=%f peakStrength=%f confidence=%f "
                           "(both factors measured on the pre-snap raw lines)",
                           lattice.size(), spacingConsistency, avgZ, peakStrength, confidence));
  std::vector<int32_t> gapsOut;
  for (std::size_t i = 0; i + 1 < lattice.size(); ++i) gapsOut.push_back(lattice[i + 1] - lattice[i]);
  WriteStitchCountLog("  pass 2: final line positions=[" + join(lattice) + "]");
  WriteStitchCountLog("  pass 2: final gap sequence=[" + join(gapsOut) + "]");
  lines = std::move(lattice);
}

}  // namespace tavrin::ext::grid
