#pragma once
// The slope of a picture's long straight rules, from points on them: the
// slope at which the points gather most sharply on sloped rows.
#include <cstdint>
#include <vector>

namespace tavrin::ext::grid {

struct RulePoint {
  int32_t x, y;
  int32_t length = 1;  // the run's length across the rule
};

// Degrees (positive: rows fall to the right) within +-maxDegrees, to a
// hundredth; 0 without points. width and height bound the points.
double SlopeOfRules(const std::vector<RulePoint>& points, int32_t width, int32_t height, double maxDegrees);

// The centres (and lengths) of the runs of at most maxThickness marked pixels
// down every step-th column of a width x height mask (1 = marked).
std::vector<RulePoint> ThinRunCentres(const std::vector<uint8_t>& mask, int32_t width, int32_t height,
                                      int32_t maxThickness, int32_t step);

}  // namespace tavrin::ext::grid
