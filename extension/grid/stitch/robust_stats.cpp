/*
 * Finds a profile's centre and spread by medians, and its line spacing by correlating it with
 * shifted copies of itself. The two functions share no state and work only from the values passed
 * in.
 */
#include <algorithm>
#include <cmath>

#include "grid/numeric.hpp"
#include "grid/stitch/stitch_count.hpp"
#include "grid/text.hpp"

namespace tavrin::ext::grid {

void ComputeMedianMAD(const std::vector<double>& values, double& median, double& scaledMad) {
  median = upper_median(values);
  std::vector<double> deviations(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) deviations[i] = std::fabs(values[i] - median);
  // Values 1, 2, 3, 4, 100 give median 3 and deviations 2, 1, 0, 1, 97, whose median 1 scales to
  // 1.4826, so the outlier hardly counts. The factor makes the result comparable to a standard
  // deviation for normal data.
  scaledMad = upper_median(std::move(deviations)) * 1.4826;
  WriteStitchCountLog(strf("    ComputeMedianMAD: median=%f mad(scaled)=%f", median, scaledMad));
}

int32_t EstimateFundamentalSpacing(const std::vector<double>& profile, int32_t minLag, int32_t maxLag) {
  const auto n = static_cast<int64_t>(profile.size());
  double mean = 0;
  for (double v : profile) mean += v;
  mean /= static_cast<double>(n);
  std::vector<double> centred(profile.size());
  for (std::size_t i = 0; i < profile.size(); ++i) centred[i] = profile[i] - mean;
  std::vector<double> a(static_cast<std::size_t>(maxLag - minLag + 1), 0.0);
  double best = -1e18;
  for (int32_t lag = minLag; lag <= maxLag; ++lag) {
    const int64_t m = n - lag;
    double value = 0;
    if (m > 0) {
      double sum = 0;
      for (int64_t j = 0; j < m; ++j) sum += centred[static_cast<std::size_t>(j + lag)] * centred[static_cast<std::size_t>(j)];
      // Averaging over the overlapping pairs keeps long lags, which have fewer of them, comparable
      // with short ones.
      value = sum / static_cast<double>(m);
    }
    a[static_cast<std::size_t>(lag - minLag)] = value;
    best = std::max(best, value);
  }
  const auto at = [&](int32_t lag) { return a[static_cast<std::size_t>(lag - minLag)]; };
  int32_t result = minLag;
  bool localPeak = false;
  // Evenly spaced lines also correlate at multiples of their spacing, so the smallest strong peak
  // wins: scores of 8 at lag 10 and 9 at lag 20 give 10, since 8 exceeds half of 9.
  for (int32_t lag = minLag + 1; lag <= maxLag - 1; ++lag) {
    if (at(lag) >= 0.5 * best && at(lag) >= at(lag - 1) && at(lag) >= at(lag + 1)) {
      result = lag;
      localPeak = true;
      break;
    }
  }
  if (!localPeak) {
    for (int32_t lag = minLag; lag <= maxLag; ++lag) {
      if (at(lag) == best) {
        result = lag;
        break;
      }
    }
  }
  WriteStitchCountLog(strf("  EstimateFundamentalSpacing: minLag=%d maxLag=%d globalBestCorrelation=%f -> "
                           "fundamentalSpacing=%d%s",
                           minLag, maxLag, best, result,
                           localPeak ? " (first strong local peak)" : " (fallback: global best lag)"));
  return result;
}

}  // namespace tavrin::ext::grid
