#pragma once
// The back-stitch mask inside the grid estimate: the probe that reports what
// it holds, the cell cleanup (three-corner rule), the thin-pixel shave and the
// report of both. Marks are told by alpha alone: 254 traced (never cleared),
// 255 fill, any other non-zero alpha a mark as well.
#include <cstdint>
#include <string>
#include <vector>

#include "grid/estimate/grid_types.hpp"

namespace tavrin::ext::grid {

inline constexpr uint8_t kTracedAlpha = 254;
inline constexpr uint8_t kFillAlpha = 255;

// Writes the probe's census and diagnosis of the mask as one log entry.
void ProbeBackStitchMask(GridLog& log, const Picture& mask);

// Working memory of the cell cleanup, taken before any output is written:
// per-worker partial statistics and the per-cell maps of the blob search,
// sized for the largest cell.
struct CleanupWorkspace {
  struct Stats {
    std::vector<uint32_t> interior, marked;
    std::vector<int32_t> minX, maxX, minY, maxY;
    void reset(std::size_t n);
  };
  std::vector<Stats> partial;
  Stats total;
  std::vector<uint8_t> candidate, clear;
  std::vector<uint8_t> local, visited, blob;
  std::vector<int32_t> stack, blobPixels;
  std::vector<uint8_t> snapshot;  // the shave's

  // cells = columns x rows, workers = ParallelWorkerCount(height),
  // maxCellArea bounds every interior box.
  void reserve(std::size_t cells, std::size_t workers, std::size_t maxCellArea, uint64_t pixels);
};

struct CleanupCounts {
  uint64_t cellsCleared = 0, pixelsCleared = 0, cellsSpared = 0;
};

// Clears the fill pixels of cells at least half marked whose one connected
// blob of marks reaches three of the four corners.
void CleanBackStitchMaskCells(GridLog& log, const Mask& mask, const CellIndex& index, int32_t columns, int32_t rows,
                              CleanupWorkspace& ws, CleanupCounts& counts);

// "TL,TR,BL,BR" of the set flags, "none" for none.
std::string FormatCornerList(bool topLeft, bool topRight, bool bottomLeft, bool bottomRight);

// Removes every marked pixel outside a fully marked 2 x 2 block of the
// snapshot, traced pixels excepted.
void ShaveThinMaskPixels(const Mask& mask, std::vector<uint8_t>& snapshot, uint64_t& shaved);

std::string FormatMaskCleanupReport(const CleanupCounts& counts, uint64_t shaved);

}  // namespace tavrin::ext::grid
