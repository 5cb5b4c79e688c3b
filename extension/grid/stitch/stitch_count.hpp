#pragma once
// The steps of the stitch-count estimate: darkness profiles of a region, their
// robust statistics and line spacing, the line peak pipeline, the lattice snap
// and the per-axis line estimate. Each step reads its inputs only and reports
// to the stitch-count log.
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::ext::grid {

// Appends "[hh:mm:ss.mmm] message" to the stitch-count log under its lock;
// a line that cannot be written is dropped.
void WriteStitchCountLog(const std::string& message);

// A region of a picture: top-left pixel, row pitch in pixels, size.
struct Region {
  const uint8_t* topLeft;
  int32_t stride, width, height;
};

// Row and column darkness: how far each line lies below the mean of the lines
// four pixels either side, averaged along it (luma 0..255 scale).
void ComputeDarknessScores(const Region& region, std::vector<double>& rowScores, std::vector<double>& colScores);

// Upper median and 1.4826 x the median absolute deviation; values not empty.
void ComputeMedianMAD(const std::vector<double>& values, double& median, double& scaledMad);

// The line spacing from the profile's autocorrelation over minLag..maxLag.
int32_t EstimateFundamentalSpacing(const std::vector<double>& profile, int32_t minLag, int32_t maxLag);

std::vector<int32_t> FindCandidatePeaks(const std::vector<double>& profile, int32_t localWindow);
std::vector<int32_t> SuppressPeaks(const std::vector<double>& profile, const std::vector<int32_t>& candidates,
                                   int32_t minSpacing);
std::vector<int32_t> MergeCloseLines(const std::vector<double>& profile, std::vector<int32_t> lines);

// One line per slot of an evenly spaced lattice fitted to the lines, or the
// lines unchanged when they cannot support one.
std::vector<int32_t> SnapLinesToLattice(const std::vector<double>& scores, const std::vector<int32_t>& lines,
                                        int32_t axisLength);

// The grid lines of one axis and a confidence 0..1; fewer than 2 lines and
// confidence 0 when the axis fails.
void EstimateAxisLines(const std::vector<double>& profile, int32_t axisLength, std::vector<int32_t>& lines,
                       double& confidence);

// The counts and confidences of both axes, before and after the cross-axis
// check.
struct StitchEstimate {
  int32_t width, height;
  double widthConfidence, heightConfidence;
};

// Square cells: a trusted axis re-derives the other; otherwise a cell size
// ratio near 2 is taken as a harmonic and corrected, any other disagreement
// lowers both confidences. width and height are the region's pixels.
void CrossAxisCheck(int32_t width, int32_t height, StitchEstimate& est);

// One axis as its lines were found: the darkness profile, the lines and the
// axis length in pixels.
struct AxisReading {
  const std::vector<double>& profile;
  const std::vector<int32_t>& lines;
  int32_t length;
};

// Whether the profile also peaks at the 1/factor points between the lines:
// the finer cell is drawn there too.
bool FinerCellShown(const std::vector<double>& profile, const std::vector<int32_t>& lines, int32_t factor);

// When the two axes' own lines imply cells differing by a whole factor (2 or
// 3) and the coarser axis's profile shows the finer cell between its lines,
// the count of the finer cell on both axes (square cells). Runs after the
// cross-axis check and replaces its counts only then.
void ResolveWholeFactor(const AxisReading& across, const AxisReading& down, StitchEstimate& est);

// Square cells: where the axes' cells still differ by more than 1.4 times
// (and at most 3.5), and the finer axis's lines meet an even lattice of the
// coarser cell at 85 % of its points or more, its lines there no weaker than
// those between (symbol strokes read as rules), the finer axis is counted at
// the coarser cell. Runs after the whole-factor check.
void TakeCoarseLatticeAcross(const AxisReading& across, const AxisReading& down, StitchEstimate& est);

// The analysed crop inside its picture (RGBA, row pitch = imageWidth).
struct CropOfPicture {
  const uint8_t* image;
  int32_t imageWidth, imageHeight;
  int32_t x, y, width, height;
};

// Where the crop's rules (read as the border estimate reads them: thin dark
// or light lines, an even lattice on each axis) make square cells spanning
// the crop, the cells between their outer lines replace counts that differ.
// Runs last; leaves the confidences.
void SettleOnGridLattice(const CropOfPicture& crop, StitchEstimate& est);

}  // namespace tavrin::ext::grid
