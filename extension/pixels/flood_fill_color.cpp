// The bucket tool: repaints the 4-connected region of the seed pixel's colour
// (or of transparent pixels, for a transparent seed) in a new opaque colour.
#include "core/args.hpp"
#include "core/export.hpp"
#include "pixels/fill/mask.hpp"
#include "pixels/fill/region.hpp"

using namespace tavrin::ext;

// FloodFillColorParams: int32 width @0, height @4, seedX @8, seedY @12;
// uint8 new red @16, green @17, blue @18.
TAVRIN_EXPORT double FloodFillColor(void* params, void* pixels) {
  return guarded(-1, [&]() -> double {
    const Block block(params);
    if (block.null() || pixels == nullptr) return -1;
    const int32_t width = block.i32(0), height = block.i32(4);
    const int32_t seedX = block.i32(8), seedY = block.i32(12);
    if (!picture_size_ok(width, height) || seedX < 0 || seedX >= width || seedY < 0 || seedY >= height) return -1;
    auto* base = static_cast<uint8_t*>(pixels);
    const uint32_t seedPixel = fill::load_pixel(base, static_cast<uint64_t>(seedY) * width + seedX);
    if (!fill::SeedMatch::usable(seedPixel)) return -1;
    const fill::SeedMatch match(seedPixel);

    fill::Region region(width, height);
    fill::fill4(region, seedX, seedY, [&](uint64_t i) { return match(fill::load_pixel(base, i)); });
    const uint32_t colour = fill::rgba(block.u8(16), block.u8(17), block.u8(18), 255);
    region.for_each([&](int32_t, int32_t, uint64_t i) { fill::store_pixel(base, i, colour); });
    return static_cast<double>(region.count());
  });
}
