// Clears every non-empty capture-mask pixel whose opaque picture pixel lies
// within a per-channel tolerance of the clicked picture pixel's colour.
#include "api/fill.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "pixels/fill/mask.hpp"
#include "pixels/fill/pass.hpp"

using namespace tavrin::ext;

// FloodFillMaskEraseAllParams: see api/fill.h.
TAVRIN_EXPORT double FloodFillMaskEraseAll(void* params, void* pixels, void* mask) {
  return guarded(-1, [&]() -> double {
    const Block block(params);
    if (block.null() || pixels == nullptr || mask == nullptr) return -1;
    const int32_t width = block.i32(TAVRIN_FILL_ERASE_ALL_WIDTH), height = block.i32(TAVRIN_FILL_ERASE_ALL_HEIGHT);
    const int32_t seedX = block.i32(TAVRIN_FILL_ERASE_ALL_SEED_X), seedY = block.i32(TAVRIN_FILL_ERASE_ALL_SEED_Y);
    const int32_t tolerance = block.i32(TAVRIN_FILL_ERASE_ALL_TOLERANCE);
    if (!fill::mask_pass_size_ok(width, height) || tolerance < 0 || seedX < 0 || seedX >= width || seedY < 0 ||
        seedY >= height) {
      return -1;
    }
    const auto* picture = static_cast<const uint8_t*>(pixels);
    auto* out = static_cast<uint8_t*>(mask);
    const uint32_t reference = fill::load_pixel(picture, static_cast<uint64_t>(seedY) * width + seedX);
    // The reference colour comes from the picture, so the clicked pixel may be empty in the mask.
    // It must be opaque, since only opaque picture pixels are compared with it.
    if (fill::alpha_of(reference) != 255) return -1;
    const uint64_t cleared = fill::count_over_pixels(
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height), [&](uint64_t i) {
          // Empty mask pixels drop out before the colour test, so the count covers only pixels
          // this call clears. Repeating the same call finds nothing left and returns -1.
          if (out[i * 4 + 3] == 0) return false;
          const uint32_t p = fill::load_pixel(picture, i);
          // The mask pixel's own alpha plays no further part, so traced pixels (254) are cleared
          // like marked ones. With tolerance 0 only the exact reference colour passes.
          if (fill::alpha_of(p) != 255 || !fill::within_tolerance(p, reference, tolerance)) return false;
          fill::store_pixel(out, i, fill::kMaskClear);
          return true;
        });
    return cleared == 0 ? -1 : static_cast<double>(cleared);
  });
}
