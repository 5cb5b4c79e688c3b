/*
 * Turns the picked grid lines into per-pixel cell numbers, then overwrites those under the mask
 * with -2. Painting has to run before marking, since it would write cell indices back over the -2
 * values.
 */
#include "core/parallel.hpp"
#include "grid/cells/cells.hpp"

namespace tavrin::ext::grid {

void PaintCellInteriors(const CellGrid& grid, const Picture& gridOverlay, const Mask& cellOverlay,
                        const CellIndex& index) {
  const std::vector<int32_t>& X = *grid.x;
  const std::vector<int32_t>& Y = *grid.y;
  // Workers take whole cell rows, and ascending lines give each row its own pixels, so no two
  // workers write the same one. Nothing is clipped here, so the lines must lie within the buffers.
  ParallelFor(grid.rows, FanOut::AllThreads, [&](uint32_t, int64_t first, int64_t end) {
    for (int64_t r = first; r < end; ++r)
      for (int32_t c = 0; c < grid.columns; ++c)
        for (int64_t y = Y[static_cast<std::size_t>(r)]; y < Y[static_cast<std::size_t>(r) + 1]; ++y)
          for (int64_t x = X[static_cast<std::size_t>(c)]; x < X[static_cast<std::size_t>(c) + 1]; ++x) {
            if (gridOverlay.at(x, y)[3] != 0) continue;
            const uint64_t i = gridOverlay.index(x, y);
            index.x[i] = c;
            index.y[i] = static_cast<int32_t>(r);
            uint8_t* p = cellOverlay.at(x, y);
            p[0] = 255;
            p[1] = p[2] = 0;
            p[3] = 255;
          }
  });
}

MaskedMarking MarkMaskedCellIndices(const Picture& mask, const CellIndex& index) {
  // One slot per worker keeps the counting free of locks; the slots are summed at the end.
  std::vector<MaskedMarking> slots(ParallelWorkerCount(mask.height));
  ParallelFor(mask.height, FanOut::CallingThread, [&](uint32_t k, int64_t begin, int64_t end) {
    for (int64_t y = begin; y < end; ++y)
      for (int32_t x = 0; x < mask.width; ++x) {
        if (mask.at(x, y)[3] == 0) continue;
        const uint64_t i = mask.index(x, y);
        // Tested before the -2 goes in, or every marked pixel would count as negative.
        if (index.x[i] < 0 || index.y[i] < 0) ++slots[k].previouslyNegative;
        index.x[i] = index.y[i] = -2;
        ++slots[k].marked;
      }
  });
  MaskedMarking total;
  for (const MaskedMarking& s : slots) {
    total.marked += s.marked;
    total.previouslyNegative += s.previouslyNegative;
  }
  return total;
}

}  // namespace tavrin::ext::grid
