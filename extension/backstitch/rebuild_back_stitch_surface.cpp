// One colour per cell of a grid laid over a picture, from the pixels a byte
// mask selects in the cell.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "api/backstitch.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "core/parallel.hpp"

using namespace tavrin::ext;

namespace {

// The source span [first, last) of cell i of n over size pixels.
void cell_span(int32_t size, int32_t n, int32_t i, int64_t& first, int64_t& last) {
  // Adjoining cells share the same rounded edge, so no pixel is left out: 10 pixels over 3 cells
  // give [0, 3), [3, 6) and [6, 10).
  first = static_cast<int64_t>(std::trunc(static_cast<double>(size) * i / n));
  const auto next = static_cast<int64_t>(std::trunc(static_cast<double>(size) * (i + 1.0) / n));
  // With more cells than pixels a span could be empty, so it gets at least one pixel and
  // neighbours may share it: 2 pixels over 4 cells give [0, 1) twice, then [1, 2) twice.
  last = std::min<int64_t>(size, std::max(next, first + 1));
}

// Six bits for each of three channels, 64 * 64 * 64 bins; it has to agree with bin_of().
constexpr uint32_t kBins = 1u << 18;

// Drops the low two bits of each channel, so close shades fall together: (255,128,7) gives 63 *
// 4096 + 32 * 64 + 1 = 260097.
inline uint32_t bin_of(const uint8_t* p) {
  return (uint32_t{p[0]} >> 2) * 4096 + (uint32_t{p[1]} >> 2) * 64 + (uint32_t{p[2]} >> 2);
}

// The colour bins of one worker, taken before the workers start so that no
// worker allocates: a table over every bin (pages stay untouched until used)
// and the list of the bins the current cell touched.
struct Bin {
  // The sums take the full channel values, so the mean is finer than the bin.
  uint64_t count, red, green, blue;
};
struct BinTable {
  std::unique_ptr<Bin, decltype(&std::free)> bins{nullptr, &std::free};
  std::unique_ptr<uint32_t, decltype(&std::free)> touched{nullptr, &std::free};
  // The bins must start zeroed, since a count of 0 marks a bin the cell has not touched yet. The
  // touched list can hold every key once, so it cannot run over.
  bool allocate() {
    bins.reset(static_cast<Bin*>(std::calloc(kBins, sizeof(Bin))));
    touched.reset(static_cast<uint32_t*>(std::calloc(kBins, sizeof(uint32_t))));
    return bins != nullptr && touched != nullptr;
  }
};

}  // namespace

TAVRIN_EXPORT double RebuildBackStitchSurface(void* params) {
  return guarded(-1, [&]() -> double {
    const Block block(params);
    if (block.null()) return -1;
    const int32_t sw = block.i32(TAVRIN_BS_REBUILD_SOURCE_WIDTH), sh = block.i32(TAVRIN_BS_REBUILD_SOURCE_HEIGHT);
    const int32_t columns = block.i32(TAVRIN_BS_REBUILD_COLUMNS), rows = block.i32(TAVRIN_BS_REBUILD_ROWS);
    const auto* source = block.ptr<const uint8_t>(TAVRIN_BS_REBUILD_SOURCE);
    const auto* mask = block.ptr<const uint8_t>(TAVRIN_BS_REBUILD_MASK);
    auto* output = block.ptr<uint8_t>(TAVRIN_BS_REBUILD_OUTPUT);
    if (source == nullptr || mask == nullptr || output == nullptr || !picture_size_ok(sw, sh) ||
        !picture_size_ok(columns, rows)) {
      return -1;
    }
    std::vector<BinTable> tables(static_cast<std::size_t>(ParallelWorkerCount(int64_t{rows})));
    for (BinTable& t : tables) {
      // Fails before the first output cell is written.
      if (!t.allocate()) return -1;
    }
    std::atomic<uint64_t> coloured{0};
    ParallelFor(int64_t{rows}, FanOut::AllThreads, [&](uint32_t worker, int64_t begin, int64_t end) {
      Bin* bins = tables[worker].bins.get();
      uint32_t* touched = tables[worker].touched.get();
      uint64_t count = 0;
      for (int64_t r = begin; r < end; ++r) {
        int64_t y0, y1;
        cell_span(sh, rows, static_cast<int32_t>(r), y0, y1);
        for (int32_t c = 0; c < columns; ++c) {
          int64_t x0, x1;
          cell_span(sw, columns, c, x0, x1);
          uint64_t selected = 0;
          uint32_t used = 0;
          for (int64_t y = y0; y < y1; ++y) {
            const std::size_t rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(sw);
            for (int64_t x = x0; x < x1; ++x) {
              const std::size_t i = rowStart + static_cast<std::size_t>(x);
              const uint8_t* p = source + i * 4;
              if (p[3] != 255 || mask[i] == 0) continue;
              const uint32_t key = bin_of(p);
              Bin& b = bins[key];
              // Listed on first touch only, so each key appears once per cell.
              if (b.count == 0) touched[used++] = key;
              ++b.count;
              b.red += p[0], b.green += p[1], b.blue += p[2];
              ++selected;
            }
          }
          // Of two bins with the same highest count the lower key wins.
          const Bin* best = nullptr;
          uint32_t bestKey = 0;
          for (uint32_t k = 0; k < used; ++k) {
            const Bin& b = bins[touched[k]];
            if (best == nullptr || b.count > best->count || (b.count == best->count && touched[k] < bestKey)) {
              best = &b, bestKey = touched[k];
            }
          }
          uint8_t* out = output + (static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + c) * 4;
          const auto area = static_cast<double>((x1 - x0) * (y1 - y0));
          // The share is of the whole cell, unselected pixels included: in a 4x4 cell 5 pixels
          // (0.3125) suffice and 4 (0.25) do not. At least one selected pixel also guarantees that
          // best is set.
          if (selected >= 1 && static_cast<double>(selected) / area >= 0.3) {
            // The mean of the winning bin alone, rounded down; other shades in the cell do not
            // tint it.
            out[0] = static_cast<uint8_t>(best->red / best->count);
            out[1] = static_cast<uint8_t>(best->green / best->count);
            out[2] = static_cast<uint8_t>(best->blue / best->count);
            out[3] = 255;
            ++count;
          } else {
            out[0] = out[1] = out[2] = out[3] = 0;
          }
          // Restores the zeroed table for the next cell by clearing only the touched bins instead
          // of all 262144.
          for (uint32_t k = 0; k < used; ++k) bins[touched[k]] = Bin{};
        }
      }
      coloured.fetch_add(count);
    });
    // The number of cells given a colour; 0 is a valid result, unlike the -1 of a failure.
    return static_cast<double>(coloured.load());
  });
}
