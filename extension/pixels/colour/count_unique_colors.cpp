// Counts the distinct opaque colours of up to 8 pictures and of their union.
#include "api/colour.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "pixels/colour/channel.hpp"
#include "pixels/colour/key_set.hpp"

using namespace tavrin::ext;

// CountUniqueColorsParams: see api/colour.h.
TAVRIN_EXPORT double CountUniqueColors(void* params) {
  return guarded(-1, [&]() -> double {
    Block block(params);
    if (block.null()) return -1;
    const int32_t n = block.i32(TAVRIN_COLOUR_UNIQUE_COUNT);
    if (n < 1 || n > TAVRIN_COLOUR_UNIQUE_MAX_PICTURES) return -1;
    colour::ColourKeySet unionSet;
    colour::ColourKeySet pictureSet;
    uint64_t unionCount = 0;
    for (int32_t k = 0; k < n; ++k) {
      const std::size_t entry = TAVRIN_COLOUR_UNIQUE_FIRST + TAVRIN_COLOUR_UNIQUE_ENTRY_SIZE * static_cast<std::size_t>(k);
      const auto* pixels = block.ptr<const uint8_t>(entry + TAVRIN_COLOUR_UNIQUE_ENTRY_PIXELS);
      const int32_t pixelCount = block.i32(entry + TAVRIN_COLOUR_UNIQUE_ENTRY_PIXEL_COUNT);
      if (pixels == nullptr || pixelCount < 1) {
        block.set_i32(entry + TAVRIN_COLOUR_UNIQUE_ENTRY_RESULT, -1);
        continue;
      }
      pictureSet.clear();
      int32_t count = 0;
      const uint8_t* end = pixels + static_cast<uint64_t>(pixelCount) * 4;
      for (const uint8_t* p = pixels; p != end; p += 4) {
        if (p[3] != colour::kOpaque) continue;
        const uint32_t key = colour::colour_key(p);
        if (pictureSet.insert(key)) {
          ++count;
          unionCount += unionSet.insert(key) ? 1 : 0;
        }
      }
      block.set_i32(entry + TAVRIN_COLOUR_UNIQUE_ENTRY_RESULT, count);
    }
    return static_cast<double>(unionCount);
  });
}
