// Clears the 4-connected non-empty part of the capture mask around a pixel.
#include "api/fill.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "pixels/fill/mask.hpp"
#include "pixels/fill/region.hpp"

using namespace tavrin::ext;

// FloodFillMaskEraseParams: see api/fill.h.
TAVRIN_EXPORT double FloodFillMaskErase(void* params, void* mask) {
  return guarded(-1, [&]() -> double {
    const Block block(params);
    if (block.null() || mask == nullptr) return -1;
    const int32_t width = block.i32(TAVRIN_FILL_ERASE_WIDTH), height = block.i32(TAVRIN_FILL_ERASE_HEIGHT);
    const int32_t seedX = block.i32(TAVRIN_FILL_ERASE_SEED_X), seedY = block.i32(TAVRIN_FILL_ERASE_SEED_Y);
    if (!picture_size_ok(width, height) || seedX < 0 || seedX >= width || seedY < 0 || seedY >= height) return -1;
    auto* base = static_cast<uint8_t*>(mask);
    // The seed must sit on a non-empty mask pixel, judged by its alpha byte: with width 10, seed
    // (3, 2) is pixel 23 and its alpha is byte 95.
    if (base[(static_cast<uint64_t>(seedY) * width + seedX) * 4 + 3] == 0) return -1;

    fill::Region region(width, height);
    // Alpha alone decides, so touching marked (255) and traced (254) pixels belong to one region
    // and are erased together.
    fill::fill4(region, seedX, seedY, [&](uint64_t i) { return base[i * 4 + 3] != 0; });
    // Clearing starts only once the region is complete, because the fill's test reads the same
    // alpha bytes that this loop zeroes.
    region.for_each([&](int32_t x, int32_t y) {
      fill::store_pixel(base, static_cast<uint64_t>(y) * static_cast<uint64_t>(width) + static_cast<uint64_t>(x),
                        fill::kMaskClear);
    });
    return static_cast<double>(region.count());
  });
}
