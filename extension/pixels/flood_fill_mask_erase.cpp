// Clears the 4-connected non-empty part of the capture mask around a pixel.
#include "core/args.hpp"
#include "core/export.hpp"
#include "pixels/fill/mask.hpp"
#include "pixels/fill/region.hpp"

using namespace tavrin::ext;

// FloodFillMaskEraseParams: int32 width @0, height @4, seedX @8, seedY @12.
TAVRIN_EXPORT double FloodFillMaskErase(void* params, void* mask) {
  return guarded(-1, [&]() -> double {
    const Block block(params);
    if (block.null() || mask == nullptr) return -1;
    const int32_t width = block.i32(0), height = block.i32(4);
    const int32_t seedX = block.i32(8), seedY = block.i32(12);
    if (!picture_size_ok(width, height) || seedX < 0 || seedX >= width || seedY < 0 || seedY >= height) return -1;
    auto* base = static_cast<uint8_t*>(mask);
    // The fill takes its seed untested, so an empty one must be refused here. With width 10, seed
    // (3, 2) is pixel 23 and its alpha is byte 95.
    if (base[(static_cast<uint64_t>(seedY) * width + seedX) * 4 + 3] == 0) return -1;

    fill::Region region(width, height);
    // Any non-zero alpha joins, whatever the colour. The mask is only read during this walk, so
    // running out of memory here leaves it unchanged.
    fill::fill4(region, seedX, seedY, [&](uint64_t i) { return base[i * 4 + 3] != 0; });
    region.for_each([&](int32_t, int32_t, uint64_t i) { fill::store_pixel(base, i, fill::kMaskClear); });
    return static_cast<double>(region.count());
  });
}
