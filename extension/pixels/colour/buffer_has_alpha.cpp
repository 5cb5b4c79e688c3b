// Tells whether any pixel of a buffer reaches an alpha threshold.
#include "api/colour.h"
#include "core/args.hpp"
#include "core/export.hpp"

using namespace tavrin::ext;

// BufferHasAlphaParams: see api/colour.h.
TAVRIN_EXPORT double BufferHasAlpha(void* params) {
  return guarded(-1, [&]() -> double {
    const Block block(params);
    if (block.null()) return -1;
    const auto* pixels = block.ptr<const uint8_t>(TAVRIN_COLOUR_HAS_ALPHA_PIXELS);
    const uint64_t size = block.u64(TAVRIN_COLOUR_HAS_ALPHA_BYTES);
    const uint32_t threshold = block.u32(TAVRIN_COLOUR_HAS_ALPHA_THRESHOLD);
    // Rounds down, so trailing bytes short of a pixel are ignored: 10 bytes give 2 pixels.
    const uint64_t count = size / 4;
    if (pixels == nullptr || size < 4 || threshold > 255 || count > kMaxPixels) return -1;
    // Any alpha is at least 0, so no scan is needed; the checks above still come first, so a null
    // buffer gives -1.
    if (threshold == 0) return 1;
    for (uint64_t i = 0; i < count; ++i) {
      // Alpha is the fourth byte; the first match ends the scan.
      if (pixels[i * 4 + 3] >= threshold) return 1;
    }
    return 0;
  });
}
