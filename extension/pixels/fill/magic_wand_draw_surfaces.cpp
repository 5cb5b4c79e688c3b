// Draws a grid of selected cells at display scale: a fill picture with every
// selected cell a solid block, and an outline picture with a 2-pixel white
// band along every side of a selected cell that faces an unselected cell or
// the grid's edge.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "api/fill.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "core/parallel.hpp"
#include "pixels/fill/region.hpp"

using namespace tavrin::ext;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int64_t kBand = 2;

struct Surfaces {
  const uint8_t* grid;
  int32_t gridWidth, gridHeight;
  double cellScale;
  int64_t outWidth, outHeight;
  uint8_t* fillOut;
  uint8_t* outlineOut;
  uint32_t colour;

  bool selected(int64_t j, int64_t i) const noexcept {
    if (j < 0 || i < 0 || j >= gridWidth || i >= gridHeight) return false;
    return grid[static_cast<uint64_t>(i) * static_cast<uint64_t>(gridWidth) + static_cast<uint64_t>(j)] == 1;
  }

  // floor(n * cellScale), held where the conversion to an integer is exact
  // and far beyond any output size.
  int64_t edge(int64_t n) const noexcept {
    const double v = std::floor(static_cast<double>(n) * cellScale);
    return static_cast<int64_t>(std::min(v, 4e9));
  }

  // Fills columns [x0, x1) and rows [y0, y1) of `out`, cut to the output.
  void rect(uint8_t* out, int64_t x0, int64_t x1, int64_t y0, int64_t y1, uint32_t value) const noexcept {
    x0 = std::max<int64_t>(x0, 0);
    y0 = std::max<int64_t>(y0, 0);
    x1 = std::min(x1, outWidth);
    y1 = std::min(y1, outHeight);
    for (int64_t y = y0; y < y1; ++y) {
      for (int64_t x = x0; x < x1; ++x) {
        fill::store_pixel(out, static_cast<uint64_t>(y) * static_cast<uint64_t>(outWidth) + static_cast<uint64_t>(x),
                          value);
      }
    }
  }

  void cell(int64_t j, int64_t i) const noexcept {
    const int64_t x0 = edge(j), x1 = edge(j + 1), y0 = edge(i), y1 = edge(i + 1);
    rect(fillOut, x0, x1, y0, y1, colour);
    if (!selected(j - 1, i)) rect(outlineOut, x0, std::min(x0 + kBand, x1), y0, y1, kWhite);
    if (!selected(j, i - 1)) rect(outlineOut, x0, x1, y0, std::min(y0 + kBand, y1), kWhite);
    if (!selected(j + 1, i)) rect(outlineOut, std::max(x1 - kBand, x0), x1, y0, y1, kWhite);
    if (!selected(j, i + 1)) rect(outlineOut, x0, x1, std::max(y1 - kBand, y0), y1, kWhite);
  }
};

}  // namespace

// MagicWandDrawSurfacesParams: see api/fill.h.
TAVRIN_EXPORT double MagicWandDrawSurfaces(void* params, void* grid, void* fillOut, void* outlineOut) {
  return guarded(-1, [&]() -> double {
    const Block block(params);
    if (block.null() || grid == nullptr || fillOut == nullptr || outlineOut == nullptr) return -1;
    const int32_t gridWidth = block.i32(TAVRIN_FILL_SURFACES_GRID_WIDTH), gridHeight = block.i32(TAVRIN_FILL_SURFACES_GRID_HEIGHT);
    const double cellScale = block.f64(TAVRIN_FILL_SURFACES_CELL_SCALE);
    const int32_t outWidth = block.i32(TAVRIN_FILL_SURFACES_OUT_WIDTH), outHeight = block.i32(TAVRIN_FILL_SURFACES_OUT_HEIGHT);
    if (!picture_size_ok(gridWidth, gridHeight) || !picture_size_ok(outWidth, outHeight)) return -1;
    if (!(cellScale > 0) || !std::isfinite(cellScale)) return -1;

    const Surfaces s{static_cast<const uint8_t*>(grid), gridWidth, gridHeight, cellScale, outWidth, outHeight,
                     static_cast<uint8_t*>(fillOut), static_cast<uint8_t*>(outlineOut),
                     fill::rgba(block.u8(TAVRIN_FILL_SURFACES_RED), block.u8(TAVRIN_FILL_SURFACES_GREEN), block.u8(TAVRIN_FILL_SURFACES_BLUE), 255)};
    const uint64_t bytes = static_cast<uint64_t>(outWidth) * static_cast<uint64_t>(outHeight) * 4;
    ParallelFill(fillOut, 0, bytes);
    ParallelFill(outlineOut, 0, bytes);

    std::atomic<uint64_t> total{0};
    ParallelFor(static_cast<int64_t>(gridHeight), FanOut::AllThreads, [&](uint32_t, int64_t begin, int64_t end) {
      uint64_t cells = 0;
      for (int64_t i = begin; i < end; ++i) {
        for (int64_t j = 0; j < gridWidth; ++j) {
          if (!s.selected(j, i)) continue;
          ++cells;
          s.cell(j, i);
        }
      }
      total.fetch_add(cells, std::memory_order_relaxed);
    });
    return static_cast<double>(total.load());
  });
}
