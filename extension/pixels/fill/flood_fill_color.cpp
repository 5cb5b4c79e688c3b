// The bucket tool: repaints the 4-connected region of the seed pixel's colour
// (or of transparent pixels, for a transparent seed) in a new opaque colour.
#include "api/fill.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "pixels/fill/mask.hpp"
#include "pixels/fill/region.hpp"

using namespace tavrin::ext;

// FloodFillColorParams: see api/fill.h.
TAVRIN_EXPORT double FloodFillColor(void* params, void* pixels) {
  return guarded(-1, [&]() -> double {
    const Block block(params);
    if (block.null() || pixels == nullptr) return -1;
    const int32_t width = block.i32(TAVRIN_FILL_COLOR_WIDTH), height = block.i32(TAVRIN_FILL_COLOR_HEIGHT);
    const int32_t seedX = block.i32(TAVRIN_FILL_COLOR_SEED_X), seedY = block.i32(TAVRIN_FILL_COLOR_SEED_Y);
    if (!picture_size_ok(width, height) || seedX < 0 || seedX >= width || seedY < 0 || seedY >= height) return -1;
    auto* base = static_cast<uint8_t*>(pixels);
    const uint32_t seedPixel = fill::load_pixel(base, static_cast<uint64_t>(seedY) * width + seedX);
    if (!fill::SeedMatch::usable(seedPixel)) return -1;
    const fill::SeedMatch match(seedPixel);

    const uint32_t colour = fill::rgba(block.u8(TAVRIN_FILL_COLOR_RED), block.u8(TAVRIN_FILL_COLOR_GREEN),
                                       block.u8(TAVRIN_FILL_COLOR_BLUE), 255);
    // The region is found first and painted after, so that a failure while
    // finding it (out of memory) leaves the picture as it was.
    fill::Region region(width, height);
    fill::fill_rows(region, base, seedX, seedY, 0, match.pixel_match());
    fill::store_region(region, base, colour);
    return static_cast<double>(region.count());
  });
}
