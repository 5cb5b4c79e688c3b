// Marks in the capture mask every opaque picture pixel whose colour lies
// within a per-channel tolerance of a target colour, connected or not. Traced
// pixels keep their trace colour.
#include "api/fill.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "pixels/fill/mask.hpp"
#include "pixels/fill/pass.hpp"

using namespace tavrin::ext;

// FloodFillMaskAllParams: see api/fill.h.
TAVRIN_EXPORT double FloodFillMaskAll(void* params, void* pixels, void* mask) {
  return guarded(-1, [&]() -> double {
    const Block block(params);
    if (block.null() || pixels == nullptr || mask == nullptr) return -1;
    const int32_t width = block.i32(TAVRIN_FILL_MASK_ALL_WIDTH), height = block.i32(TAVRIN_FILL_MASK_ALL_HEIGHT);
    const int32_t r = block.i32(TAVRIN_FILL_MASK_ALL_RED), g = block.i32(TAVRIN_FILL_MASK_ALL_GREEN), b = block.i32(TAVRIN_FILL_MASK_ALL_BLUE);
    const int32_t tolerance = block.i32(TAVRIN_FILL_MASK_ALL_TOLERANCE);
    const auto channel_ok = [](int32_t v) { return v >= 0 && v <= 255; };
    // Channels arrive as int32 and are range-checked before they are narrowed to uint8_t below;
    // without this a red of 256 would wrap to 0 and match the wrong colour.
    if (!fill::mask_pass_size_ok(width, height) || tolerance < 0 || !channel_ok(r) || !channel_ok(g) ||
        !channel_ok(b)) {
      return -1;
    }
    const auto* picture = static_cast<const uint8_t*>(pixels);
    auto* out = static_cast<uint8_t*>(mask);
    const uint32_t target = fill::rgba(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255);
    const uint64_t marked = fill::count_over_pixels(
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height), [&](uint64_t i) {
          const uint32_t p = fill::load_pixel(picture, i);
          // The tolerance is inclusive on both sides: a target red of 100 with tolerance 10
          // accepts 90 to 110. Alpha needs its own test because within_tolerance compares only R,
          // G and B.
          if (fill::alpha_of(p) != 255 || !fill::within_tolerance(p, target, tolerance)) return false;
          // This looks at the mask, not the picture. A pixel that is already marked is stored
          // again and still counted, so the result is the number of matches, not of changes.
          if (out[i * 4 + 3] == fill::kTraceAlpha) return false;
          fill::store_pixel(out, i, fill::kMaskMarkColour);
          return true;
        });
    // No match gives -1, the same value as refused input.
    return marked == 0 ? -1 : static_cast<double>(marked);
  });
}
