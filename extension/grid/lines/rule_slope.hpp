#pragma once
// The slope of a picture's long straight rules, from points on them: the
// slope at which the points gather most sharply on sloped rows.
#include <cstdint>
#include <limits>
#include <vector>

#include "grid/numeric.hpp"

namespace tavrin::ext {
class WorkerPool;
}

namespace tavrin::ext::grid {

struct RulePoint {
  int32_t x, y;
  int32_t length = 1;  // the run's length across the rule
};

// Rounding y - i slope and y + i slope (halves away from zero) for whole y
// and i, as the grid lines' reading sheares rows and columns: the nearest
// integer to i slope, kept for each i below n, is what a point at i moves.
// Where i slope lies within 1e-6 of a half the rounding error of the sum
// could tip it (below 2.5e-7 for any coordinates under 2^31), so there, and
// for i outside 0 .. n - 1, each value is rounded as it is.
class SlopeShifts {
 public:
  SlopeShifts(double slope, int32_t n);
  int64_t minus(int32_t y, int32_t i) const noexcept {
    const int32_t k = at(i);
    return k != kTie ? int64_t{y} - k : lround_inline(y - i * slope_);
  }
  int64_t plus(int32_t y, int32_t i) const noexcept {
    const int32_t k = at(i);
    return k != kTie ? int64_t{y} + k : lround_inline(y + i * slope_);
  }
  // The whole shift at i into k; false at a tie.
  bool shift(int32_t i, int32_t& k) const noexcept {
    k = at(i);
    return k != kTie;
  }

 private:
  static constexpr int32_t kTie = std::numeric_limits<int32_t>::min();
  int32_t at(int32_t i) const noexcept {
    return i >= 0 && static_cast<size_t>(i) < shift_.size() ? shift_[static_cast<size_t>(i)] : kTie;
  }
  double slope_;
  std::vector<int32_t> shift_;
};

// Degrees (positive: rows fall to the right) within +-maxDegrees, to a
// hundredth; 0 without points. width and height bound the points.
double SlopeOfRules(const std::vector<RulePoint>& points, int32_t width, int32_t height, double maxDegrees);
// The same over the points of several lists, each step's angles scored on a
// worker pool's threads when there is one.
double SlopeOfRules(const std::vector<const std::vector<RulePoint>*>& sets, int32_t width, int32_t height,
                    double maxDegrees, WorkerPool* pool);

// The centres (and lengths) of the runs of at most maxThickness marked pixels
// down every step-th column of a width x height mask (1 = marked).
std::vector<RulePoint> ThinRunCentres(const std::vector<uint8_t>& mask, int32_t width, int32_t height,
                                      int32_t maxThickness, int32_t step);

}  // namespace tavrin::ext::grid
