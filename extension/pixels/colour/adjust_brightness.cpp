// Scales the colour channels of every pixel by a factor.
#include <array>

#include "api/colour.h"
#include "core/export.hpp"
#include "pixels/colour/channel.hpp"
#include "pixels/colour/passes.hpp"

using namespace tavrin::ext;

TAVRIN_EXPORT double AdjustBrightness(void* pixels, double pixelCount, double factor) {
  return guarded(-1, [&] {
    // A channel's new value depends on its old value only: one table of 256.
    std::array<uint8_t, 256> scaled{};
    for (int v = 0; v < 256; ++v) scaled[v] = colour::clamp_truncate(v * factor);
    return colour::for_each_pixel(pixels, pixelCount, [&scaled](uint8_t* p) {
      for (int c = 0; c < 3; ++c) p[c] = scaled[p[c]];
    });
  });
}
