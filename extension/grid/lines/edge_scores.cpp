#include <algorithm>
#include <cmath>

#include "core/parallel.hpp"
#include "grid/lines/grid_lines.hpp"
#include "grid/numeric.hpp"

namespace tavrin::ext::grid {

namespace {

inline double luma(const uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; }

// A line darker (or lighter) than both neighbours contributes the smaller
// difference, at most 24; a step edge contributes nothing.
inline double contribution(double c, double a, double b) {
  const double du = a - c, dd = b - c;
  if (du == 0 || dd == 0 || (du > 0) != (dd > 0)) return 0;
  return std::min({24.0, std::fabs(du), std::fabs(dd)});
}

}  // namespace

std::vector<double> ComputeRowEdgeScores(const Picture& src, int32_t k) {
  std::vector<double> scores(static_cast<std::size_t>(src.height), 0.0);
  ParallelFor(src.height, FanOut::AllThreads, [&](uint32_t, int64_t begin, int64_t end) {
    for (int64_t yy = begin; yy < end; ++yy) {
      const auto y = static_cast<int32_t>(yy);
      const uint8_t* row = src.at(0, y);
      const uint8_t* above = src.at(0, reflect_index(y - k, src.height));
      const uint8_t* below = src.at(0, reflect_index(y + k, src.height));
      double sum = 0;
      for (int32_t x = 0; x < src.width; ++x) sum += contribution(luma(row + 4 * x), luma(above + 4 * x), luma(below + 4 * x));
      scores[static_cast<std::size_t>(y)] = sum / src.width;
    }
  });
  return scores;
}

std::vector<double> ComputeColumnEdgeScores(const Picture& src, int32_t k) {
  std::vector<double> scores(static_cast<std::size_t>(src.width), 0.0);
  // Each worker owns a block of columns and walks the picture row by row, so
  // it reads whole rows; every column still sums its rows top to bottom.
  ParallelFor(src.width, FanOut::AllThreads, [&](uint32_t, int64_t begin, int64_t end) {
    if (begin >= end) return;
    std::vector<int32_t> left(static_cast<std::size_t>(end - begin)), right(left.size());
    for (int64_t x = begin; x < end; ++x) {
      left[static_cast<std::size_t>(x - begin)] = reflect_index(static_cast<int32_t>(x) - k, src.width);
      right[static_cast<std::size_t>(x - begin)] = reflect_index(static_cast<int32_t>(x) + k, src.width);
    }
    std::vector<double> sums(left.size(), 0.0);
    for (int32_t y = 0; y < src.height; ++y) {
      const uint8_t* row = src.at(0, y);
      for (std::size_t i = 0; i < sums.size(); ++i) {
        const int64_t x = begin + static_cast<int64_t>(i);
        sums[i] += contribution(luma(row + 4 * x), luma(row + 4 * left[i]), luma(row + 4 * right[i]));
      }
    }
    for (std::size_t i = 0; i < sums.size(); ++i) scores[static_cast<std::size_t>(begin) + i] = sums[i] / src.height;
  });
  return scores;
}

ProfileSummary SummariseProfile(const std::vector<double>& profile) {
  ProfileSummary s;
  if (profile.empty()) return s;
  s.smallest = *std::min_element(profile.begin(), profile.end());
  s.largest = *std::max_element(profile.begin(), profile.end());
  double sum = 0;
  for (double v : profile) sum += v;
  s.mean = sum / static_cast<double>(profile.size());
  s.median = upper_median(profile);
  return s;
}

}  // namespace tavrin::ext::grid
