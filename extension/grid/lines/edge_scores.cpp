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

// Luma rows of one worker, kept in a few slots by row number so that each
// row is converted about once while the window of rows k either side of the
// current one slides down; a slot that holds another row is refilled.
class LumaRows {
 public:
  LumaRows(const Picture& src, int32_t k)
      : src_(src), slots_(static_cast<std::size_t>(std::min<int64_t>(2 * int64_t(k) + 3, 33))),
        rows_(slots_.size(), -1) {}
  const double* row(int32_t y) {
    const std::size_t slot = static_cast<std::size_t>(y) % slots_.size();
    if (rows_[slot] != y) {
      slots_[slot].resize(static_cast<std::size_t>(src_.width));
      const uint8_t* p = src_.at(0, y);
      for (int32_t x = 0; x < src_.width; ++x) slots_[slot][static_cast<std::size_t>(x)] = luma(p + 4 * x);
      rows_[slot] = y;
    }
    return slots_[slot].data();
  }

 private:
  const Picture& src_;
  std::vector<std::vector<double>> slots_;
  std::vector<int32_t> rows_;
};

}  // namespace

std::vector<double> ComputeRowEdgeScores(const Picture& src, int32_t k) {
  std::vector<double> scores(static_cast<std::size_t>(src.height), 0.0);
  ParallelFor(src.height, FanOut::AllThreads, [&](uint32_t, int64_t begin, int64_t end) {
    if (begin >= end) return;
    LumaRows luma_rows(src, k);
    for (int64_t yy = begin; yy < end; ++yy) {
      const auto y = static_cast<int32_t>(yy);
      const double* above = luma_rows.row(reflect_index(y - k, src.height));
      const double* below = luma_rows.row(reflect_index(y + k, src.height));
      const double* row = luma_rows.row(y);
      double sum = 0;
      for (int32_t x = 0; x < src.width; ++x) sum += contribution(row[x], above[x], below[x]);
      scores[static_cast<std::size_t>(y)] = sum / src.width;
    }
  });
  return scores;
}

std::vector<double> ComputeColumnEdgeScores(const Picture& src, int32_t k) {
  std::vector<double> scores(static_cast<std::size_t>(src.width), 0.0);
  // Each worker owns a block of columns and walks the picture row by row,
  // converting only the span of columns its block compares; every column
  // still sums its rows top to bottom.
  ParallelFor(src.width, FanOut::AllThreads, [&](uint32_t, int64_t begin, int64_t end) {
    if (begin >= end) return;
    const std::size_t n = static_cast<std::size_t>(end - begin);
    std::vector<int32_t> left(n), right(n);
    int32_t lo = static_cast<int32_t>(begin), hi = static_cast<int32_t>(end - 1);
    for (std::size_t i = 0; i < n; ++i) {
      const int32_t x = static_cast<int32_t>(begin) + static_cast<int32_t>(i);
      left[i] = reflect_index(x - k, src.width);
      right[i] = reflect_index(x + k, src.width);
      lo = std::min({lo, left[i], right[i]});
      hi = std::max({hi, left[i], right[i]});
    }
    std::vector<double> span(static_cast<std::size_t>(hi - lo + 1)), sums(n, 0.0);
    for (int32_t y = 0; y < src.height; ++y) {
      const uint8_t* p = src.at(lo, y);
      for (std::size_t i = 0; i < span.size(); ++i) span[i] = luma(p + 4 * i);
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t x = static_cast<std::size_t>(begin - lo) + i;
        sums[i] += contribution(span[x], span[static_cast<std::size_t>(left[i] - lo)],
                                span[static_cast<std::size_t>(right[i] - lo)]);
      }
    }
    for (std::size_t i = 0; i < n; ++i) scores[static_cast<std::size_t>(begin) + i] = sums[i] / src.height;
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
