// Scales the colour channels of every pixel by a factor.
#include "core/export.hpp"
#include "pixels/colour/channel.hpp"
#include "pixels/colour/passes.hpp"

using namespace tavrin::ext;

TAVRIN_EXPORT double AdjustBrightness(void* pixels, double pixelCount, double factor) {
  return guarded(-1, [&] {
    return colour::for_each_pixel(pixels, pixelCount, [factor](uint8_t* p) {
      for (int c = 0; c < 3; ++c) p[c] = colour::clamp_truncate(p[c] * factor);
    });
  });
}
