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

// Samples every cell and writes its destination pixel and vote record.
void SampleCells(const CellGrid& grid, const Picture& src, const Picture& gridOverlay, const Picture* mask,
                 uint8_t* dstPixels, VoteWorkspace& ws, RunCounters& counters);

std::string FormatCellSamplingLog(const RunCounters& counters, int64_t cells, const Rgb8& gridlineColour);

std::string FormatCellVoteLine(int32_t column, int32_t row, const CellVoteRecord& record);

// Cells that disagree (RGB distance over 60) with every one of their more
// than four neighbours, as one log entry.
std::string FormatColourOutlierReport(const CellGrid& grid, const uint8_t* dstPixels,
                                      const std::vector<CellVoteRecord>& records);

}  // namespace tavrin::ext::grid
