#pragma once
// The cells of the grid estimate: interiors painted into the cell overlay and
// the capture cell index buffers, masked pixels marked -2, one colour voted
// per cell from the ring along its inside, and the colour outlier report.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "grid/estimate/grid_types.hpp"
#include "grid/lines/grid_lines.hpp"
#include "grid/numeric.hpp"

namespace tavrin::ext::grid {

struct CellGrid {
  int32_t columns = 0, rows = 0;
  const std::vector<int32_t>* x = nullptr;  // columns + 1 vertical lines
  const std::vector<int32_t>* y = nullptr;  // rows + 1 horizontal lines
};

// Every pixel of a cell whose grid overlay alpha is 0 gets its cell indices
// and a red cell overlay pixel. Fans out over cell rows.
void PaintCellInteriors(const CellGrid& grid, const Picture& gridOverlay, const Mask& cellOverlay,
                        const CellIndex& index);

struct MaskedMarking {
  uint64_t marked = 0, previouslyNegative = 0;
};
// Sets both indices of every marked mask pixel to -2.
MaskedMarking MarkMaskedCellIndices(const Picture& mask, const CellIndex& index);

struct CellVoteRecord {
  uint8_t r = 0, g = 0, b = 0;
  double winningCount = 0;
  int32_t eligible = 0;
  int32_t area = 0;
};

struct VoteResult {
  bool resolved = false, averaged = false;
  uint8_t r = 0, g = 0, b = 0;
  double winningCount = 0, winningShare = 0;
};

// A pool of interior edge band pixels: exact-colour keys and channels.
struct VotePool {
  std::vector<uint32_t> keys;
  std::vector<uint8_t> r, g, b;
  void clear() {
    keys.clear();
    r.clear();
    g.clear();
    b.clear();
  }
  void add(const uint8_t* p) {
    keys.push_back((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
    r.push_back(p[0]);
    g.push_back(p[1]);
    b.push_back(p[2]);
  }
  void reserve(std::size_t n) {
    keys.reserve(n);
    r.reserve(n);
    g.reserve(n);
    b.reserve(n);
  }
};

// The exact colour that wins by at least 10 % and alone, else the mean of the
// pixels within 40 of the per-channel medians (the medians when none is).
// Reorders the pool's keys and channels.
VoteResult VoteCellColour(VotePool& pool);

uint8_t ChannelMedian(std::vector<uint8_t>& values);

struct RunCounters {
  std::atomic<uint64_t> sampled{0}, gridline{0}, masked{0};
  std::atomic<int32_t> fewest{2147483647};
  std::atomic<uint64_t> noSample{0}, noSampleMasked{0}, averaged{0}, stripped{0}, white{0}, black{0};
};

// Working memory of the vote, taken before any output is written: one pool
// per worker sized for the largest cell, and the records.
struct VoteWorkspace {
  std::vector<VotePool> pools;
  std::vector<CellVoteRecord> records;
  void reserve(std::size_t cells, std::size_t workers, std::size_t maxCellArea);
};

// How far one axis's rules lie from the middle strip's across the page: the
// offset at distance t along the lines is slope (t - middle). On a tilted
// page the rules are also read as an even lattice, origin + i pitch at the
// middle.
struct LineDrift {
  bool valid = false, tilted = false;
  double slope = 0, middle = 0;
  double origin = 0, pitch = 0;
  int32_t band = 1;  // pixels either side of a rule left out of the vote
  int32_t at(double t) const noexcept { return round_half_away(slope * (t - middle)); }
  int32_t line(int32_t i) const noexcept { return round_half_away(origin + i * pitch); }
};

// The drift of the vertical lines (x offsets down the page) and of the
// horizontal ones (y offsets across it).
struct GridDrift {
  LineDrift vertical, horizontal;
  // A clean tilt of both axes that moves the grid's far cells a pixel or more.
  bool moves_cells() const noexcept;
};

// Follows the rules of the grid X x Y through strips of the picture.
GridDrift MeasureGridDrift(const Picture& src, const std::vector<int32_t>& X, const std::vector<int32_t>& Y);

// Samples every cell and writes its destination pixel and vote record. With
// a drift, each cell is read between the lattice's rules where they run
// past its centre, leaving out the pixels within a band of them (the grid
// bands' median half widths).
void SampleCells(const CellGrid& grid, const Picture& src, const Picture& gridOverlay, const Picture* mask,
                 uint8_t* dstPixels, VoteWorkspace& ws, RunCounters& counters, const GridDrift* drift = nullptr);

// The paper's colour of a tinted scan: the lightest cells' colour when the
// vote averaged most cells (no exact colour repeats on a scan) and that
// colour is a near-white tint rather than white. found is false otherwise.
struct PaperTint {
  bool found = false;
  Rgb8 paper;
};
PaperTint FindPaperTint(const uint8_t* dstPixels, int64_t cells, const RunCounters& counters);

// A near-white colour (every channel 200 or more, within 40 of each other)
// that is not white (some channel under 250): a scanned paper's tint.
bool IsPaperTint(const Rgb8& colour);

// Divides the paper's tint out of every resolved cell (each channel times
// 255 / paper, at most 255).
void DividePaperTint(uint8_t* dstPixels, int64_t cells, const Rgb8& paper);
// The same on every pixel of an RGB picture.
void DividePaperTintRgb(uint8_t* rgb, int64_t pixels, const Rgb8& paper);

std::string FormatCellSamplingLog(const RunCounters& counters, int64_t cells, const Rgb8& gridlineColour);

std::string FormatCellVoteLine(int32_t column, int32_t row, const CellVoteRecord& record);

// Cells that disagree (RGB distance over 60) with every one of their more
// than four neighbours, as one log entry.
std::string FormatColourOutlierReport(const CellGrid& grid, const uint8_t* dstPixels,
                                      const std::vector<CellVoteRecord>& records);

}  // namespace tavrin::ext::grid
