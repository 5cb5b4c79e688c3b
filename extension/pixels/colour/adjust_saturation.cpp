// Moves the colour channels of every pixel toward (factor below 1) or away
// from (factor above 1) the pixel's luma.
#include "api/colour.h"
#include "core/export.hpp"
#include "pixels/colour/channel.hpp"
#include "pixels/colour/passes.hpp"

using namespace tavrin::ext;

TAVRIN_EXPORT double AdjustSaturation(void* pixels, double pixelCount, double factor) {
  return guarded(-1, [&] {
    return colour::for_each_pixel(pixels, pixelCount, [factor](uint8_t* p) {
      const double luma = 0.587 * p[1] + 0.299 * p[0] + 0.114 * p[2];
      for (int c = 0; c < 3; ++c) p[c] = colour::clamp_truncate((p[c] - luma) * factor + luma);
    });
  });
}
