#include "grid/lines/rule_slope.hpp"

#include <cmath>

namespace tavrin::ext::grid {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The sum of squared counts of the rows sloped by degrees.
double gathering(const std::vector<RulePoint>& points, int32_t width, int32_t height, double degrees) {
  const double slope = std::tan(degrees * kPi / 180.0);
  const int32_t offset = static_cast<int32_t>(std::ceil(std::fabs(slope) * width)) + 1;
  std::vector<int32_t> bins(static_cast<size_t>(height) + 2 * static_cast<size_t>(offset), 0);
  for (const RulePoint& p : points) {
    const int64_t row = std::lround(p.y - p.x * slope) + offset;
    if (row >= 0 && row < static_cast<int64_t>(bins.size())) ++bins[static_cast<size_t>(row)];
  }
  double sum = 0;
  for (int32_t n : bins) sum += static_cast<double>(n) * n;
  return sum;
}

}  // namespace

double SlopeOfRules(const std::vector<RulePoint>& points, int32_t width, int32_t height, double maxDegrees) {
  if (points.empty() || width < 1 || height < 1) return 0;
  double best = 0, bestScore = gathering(points, width, height, 0);
  auto search = [&](double from, double to, double step) {
    for (int32_t i = 0; from + i * step <= to + step / 2; ++i) {
      const double d = from + i * step;
      const double score = gathering(points, width, height, d);
      if (score > bestScore) bestScore = score, best = d;
    }
  };
  search(-maxDegrees, maxDegrees, 0.1);
  const double coarse = best;
  search(coarse - 0.1, coarse + 0.1, 0.01);
  return std::round(best * 100) / 100;
}

std::vector<RulePoint> ThinRunCentres(const std::vector<uint8_t>& mask, int32_t width, int32_t height,
                                      int32_t maxThickness, int32_t step) {
  std::vector<RulePoint> points;
  for (int32_t x = 0; x < width; x += step) {
    int32_t start = -1;
    for (int32_t y = 0; y <= height; ++y) {
      const bool on = y < height && mask[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      if (on && start < 0) start = y;
      if (!on && start >= 0) {
        if (y - start <= maxThickness) points.push_back({x, (start + y - 1) / 2, y - start});
        start = -1;
      }
    }
  }
  return points;
}

}  // namespace tavrin::ext::grid
