/*
 * Turns a darkness profile into line positions in three stages, each handing on indices into that
 * profile. Local maxima at or above a robust threshold become candidates, a greedy pass by
 * strength thins them to a minimum spacing, and a last pass joins neighbours much closer than the
 * usual gap. The thinning returns its lines in ascending order, which the joining depends on
 * because it subtracts neighbours.
 */
#include <algorithm>

#include "grid/numeric.hpp"
#include "grid/stitch/stitch_count.hpp"
#include "grid/text.hpp"

namespace tavrin::ext::grid {

std::vector<int32_t> FindCandidatePeaks(const std::vector<double>& profile, int32_t localWindow) {
  double median = 0, mad = 0;
  ComputeMedianMAD(profile, median, mad);
  const double threshold = median + mad;
  const auto n = static_cast<int32_t>(profile.size());
  std::vector<int32_t> out;
  for (int32_t i = 0; i < n; ++i) {
    const double v = profile[static_cast<std::size_t>(i)];
    if (v < threshold) continue;
    const int32_t lo = std::max(0, i - localWindow), hi = std::min(n - 1, i + localWindow);
    bool peak = true;
    // Only a strictly higher neighbour disqualifies, so equal points of a flat top all stay
    // candidates; thinning them is left to SuppressPeaks.
    for (int32_t j = lo; j <= hi && peak; ++j) peak = !(profile[static_cast<std::size_t>(j)] > v);
    if (peak) out.push_back(i);
  }
  WriteStitchCountLog(strf("  FindCandidatePeaks: localWindow=%d threshold=%f candidates found=%zu", localWindow,
                           threshold, out.size()));
  return out;
}

std::vector<int32_t> SuppressPeaks(const std::vector<double>& profile, const std::vector<int32_t>& candidates,
                                   int32_t minSpacing) {
  // Strongest first; equally strong candidates in ascending position.
  std::vector<int32_t> order = candidates;
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return profile[static_cast<std::size_t>(a)] > profile[static_cast<std::size_t>(b)];
  });
  std::vector<int32_t> accepted;
  for (int32_t c : order) {
    bool ok = true;
    for (int32_t a : accepted) {
      // Strict, so lines exactly minSpacing apart both stay: with minSpacing 6 and strengths 5, 9,
      // 7 at 10, 14, 20, first 14 is accepted, then 20, and 10 is dropped.
      if (std::abs(int64_t(c) - a) < minSpacing) {
        ok = false;
        break;
      }
    }
    if (ok) accepted.push_back(c);
  }
  std::sort(accepted.begin(), accepted.end());
  WriteStitchCountLog(strf("  SuppressPeaks: minSpacing=%d candidates in=%zu accepted out=%zu", minSpacing,
                           candidates.size(), accepted.size()));
  return accepted;
}

std::vector<int32_t> MergeCloseLines(const std::vector<double>& profile, std::vector<int32_t> lines) {
  if (lines.size() < 3) return lines;
  int merges = 0;
  while (lines.size() >= 3) {
    std::vector<int32_t> gaps(lines.size() - 1);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) gaps[i] = lines[i + 1] - lines[i];
    const int32_t medianGap = upper_median(gaps);
    const int32_t threshold = std::max(1, truncate_int(medianGap * 0.4));
    std::size_t i = 0;
    while (i < gaps.size() && gaps[i] >= threshold) ++i;
    if (i == gaps.size()) break;
    const int32_t a = lines[i], b = lines[i + 1];
    const int32_t kept = profile[static_cast<std::size_t>(a)] >= profile[static_cast<std::size_t>(b)] ? a : b;
    lines[i] = kept;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    WriteStitchCountLog(strf("  MergeCloseLines: merging %d and %d (gap=%d < threshold=%d) -- keeping %d", a, b,
                             gaps[i], threshold, kept));
    ++merges;
  }
  WriteStitchCountLog(strf("  MergeCloseLines: total merges=%d lines remaining=%zu", merges, lines.size()));
  return lines;
}

}  // namespace tavrin::ext::grid
