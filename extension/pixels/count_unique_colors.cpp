// Counts the distinct opaque colours of up to 8 pictures and of their union.
#include "core/args.hpp"
#include "core/export.hpp"
#include "pixels/colour/channel.hpp"
#include "pixels/colour/key_set.hpp"

using namespace tavrin::ext;

// CountUniqueColorsParams: int32 n @0; per picture k: uint64 address
// @8 + 16k, int32 pixel count @16 + 16k, int32 result (written) @20 + 16k.
TAVRIN_EXPORT double CountUniqueColors(void* params) {
  return guarded(-1, [&]() -> double {
    Block block(params);
    if (block.null()) return -1;
    const int32_t n = block.i32(0);
    if (n < 1 || n > 8) return -1;
    colour::ColourKeySet unionSet;
    colour::ColourKeySet pictureSet;
    uint64_t unionCount = 0;
    for (int32_t k = 0; k < n; ++k) {
      const std::size_t entry = 8 + 16 * static_cast<std::size_t>(k);
      const auto* pixels = block.ptr<const uint8_t>(entry);
      const int32_t pixelCount = block.i32(entry + 8);
      if (pixels == nullptr || pixelCount < 1) {
        block.set_i32(entry + 12, -1);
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
      block.set_i32(entry + 12, count);
    }
    return static_cast<double>(unionCount);
  });
}
