#pragma once
// The search for the grid in which a PDF's chart pages were printed.
#include <cstdint>
#include <vector>

#include "pdf/import/chart_tiles.hpp"

namespace tavrin::ext::pdf {

struct TileLineProfile {
  std::vector<int32_t> h_centres, h_thickness, v_centres, v_thickness;
  std::vector<int32_t> major_h, major_v;
};

struct ChartArrangement {
  int32_t rows = 0, columns = 0;
  double balance = 0, coverage = 0, worst_seam = 1.0;
  bool kept = false, coverage_ok = false;
};

inline constexpr double kMinCoverage = 0.97;
inline constexpr double kMinWorstSeam = 0.8;
inline constexpr int32_t kSeamTolerance = 3;
inline constexpr int32_t kMaxStrays = 2;

// Share of the lines of A and B that have a partner within 3 pixels.
double MatchLinePositions(const std::vector<int32_t>& a, const std::vector<int32_t>& b);

// The lines of one tile (major lines are marked by MarkMajorLines).
TileLineProfile ProfileTile(const ChartTile& tile);
void MarkMajorLines(std::vector<TileLineProfile>& profiles, ExtractLog* log);

// Every rows x columns grid of the tiles at order, scored.
std::vector<ChartArrangement> Arrangements(const std::vector<ChartTile>& tiles,
                                           const std::vector<TileLineProfile>& profiles,
                                           const std::vector<int32_t>& order);

// Share of the lines along a seam whose colour carries across it: first's
// last columns against second's first columns (sideBySide), or first's last
// rows against second's first rows, a few pixels in from the cut.
double SeamContinuity(const ChartTile& first, const ChartTile& second, bool sideBySide);

// Share of the cells along a seam that are like the cell across it: the
// same colour and the same symbol, read as the mean colours of a 3 x 3
// split of each cell's inside (each within 48). Cells of a chart come in
// areas of one thread, so most cells next to a seam where the pages met are
// like their neighbour, and few where they did not.
double SeamCellAgreement(const ChartTile& first, const ChartTile& second, bool sideBySide, double pitch);

// The share of the cells along a tile's last column and last row that are
// like their neighbour inside the tile: high for a design of areas of one
// thread, low for a pattern that changes from cell to cell, across whose
// seams likeness says nothing.
double NeighbourCellAgreement(const ChartTile& tile, double pitch);
inline constexpr double kMinNeighbourAgreement = 0.5;

// The mean continuity of every seam of a rows x columns grid of the tiles at
// order: the cells' agreement when the tiles' pitch is known and their cells
// are like their neighbours (kMinNeighbourAgreement on the mean), else the
// strips' colours.
double ArrangementContinuity(const std::vector<ChartTile>& tiles, const std::vector<int32_t>& order, int32_t rows,
                             int32_t columns);

// Whether the tiles of each column of the grid are as wide, and those of each
// row as tall, as one another (within a size class): pages of one column of
// a chart hold the same columns of cells.
bool ArrangementShapesFit(const std::vector<ChartTile>& tiles, const std::vector<int32_t>& order, int32_t rows,
                          int32_t columns);

// An arrangement whose seams carry the cells across by this much more than
// the first one written goes first (every grid of pages of one layout lines
// its rules up alike), and so does the one that carries them best when the
// first one's shapes do not fit.
inline constexpr double kContinuityMargin = 0.1;

// Writes a stitched image for every passing grid (leaving out up to two
// strays, written alone), or the best grid when none passes. Returns the
// number of images written.
int32_t SearchChartArrangements(ExtractionRun& run, const std::vector<ChartTile>& tiles);

}  // namespace tavrin::ext::pdf
