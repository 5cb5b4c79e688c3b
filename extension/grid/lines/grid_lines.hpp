#pragma once
// Grid-line detection of the grid estimate: edge-score profiles, the two
// picking passes and the detection log; the bands of the lines, the grid
// overlay, the back-stitch exclusion zone and the gridline colour.
#include <cstdint>
#include <string>
#include <vector>

#include "grid/estimate/grid_types.hpp"

namespace tavrin::ext::grid {

// Per row (or column): how much it looks like a thin drawn line, compared with
// the rows k pixels either side; 0 .. 24.
std::vector<double> ComputeRowEdgeScores(const Picture& src, int32_t k);
std::vector<double> ComputeColumnEdgeScores(const Picture& src, int32_t k);

struct ProfileSummary {
  double smallest = 0, largest = 0, mean = 0, median = 0;
};
ProfileSummary SummariseProfile(const std::vector<double>& profile);

struct GridAxisDiagnostics {
  int32_t fellBack = 0, pinned = 0;
  double largestDeviation = 0, meanDeviation = 0;
  int32_t largestDeviationLine = -1;
  int32_t smallestGap = 0, largestGap = 0;
  double meanGap = 0;
  double slope = 0, intercept = 0, largestResidual = 0;
  std::vector<std::string> worthALook;
};

inline constexpr std::size_t kWorthALookMax = 40;

// Pass 1: one line per expected position j x cellSize, the best score within
// half a cell, at least minSeparation from the previous pick.
std::vector<int32_t> PickGridLines(const std::vector<double>& profile, int32_t count, int32_t minSeparation,
                                   double cellSize, GridAxisDiagnostics* diagnostics);

// Pass 2: every line re-picked near the least-squares lattice of pass 1.
std::vector<int32_t> RefitGridLines(const std::vector<double>& profile, const std::vector<int32_t>& pass1,
                                    double cellSize);

void LogGridAxisDetection(GridLog& log, const char* axisName, const GridAxisDiagnostics& d, int32_t count,
                          double cellSize, int32_t minSeparation, const ProfileSummary& summary);

// Band measurement of one axis (horizontal: rows of the picture).
struct BandReport {
  int32_t clamped = 0, medianThickness = 0, clampLimit = 0;
};
BandReport MeasureGridLineBands(const Picture& src, bool horizontal, AxisLines& axis, double cellSize,
                                int32_t bandFloor);
void LogGridLineBands(GridLog& log, const char* axisWord, const AxisLines& axis, const BandReport& report);

// Paints every band pixel of the grid overlay blue (30, 90, 255, 255).
void PaintGridOverlay(const Mask& overlay, const AxisLines& horizontal, const AxisLines& vertical);

// 255 where a pixel lies within Chebyshev distance r of a marked mask pixel.
std::vector<uint8_t> BuildMaskExclusionZone(const Picture& mask, int32_t r);

struct Rgb8 {
  uint8_t r = 0, g = 0, b = 0;
};
// The most common 15-bit colour bin along the band middles, outside the
// exclusion zone (empty: none), averaged within its bin.
Rgb8 EstimateGridlineColour(const Picture& src, const AxisLines& horizontal, const AxisLines& vertical,
                            const std::vector<uint8_t>& zone);

}  // namespace tavrin::ext::grid
