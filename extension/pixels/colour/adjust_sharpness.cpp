// Sharpens a picture with a 3 x 3 unsharp mask: each inner pixel's channel
// moves away from the mean of its neighbourhood by `amount`.
#include "api/colour.h"
#include "core/export.hpp"
#include "pixels/colour/channel.hpp"
#include "pixels/colour/passes.hpp"

using namespace tavrin::ext;

TAVRIN_EXPORT double AdjustSharpness(void* pixels, double width, double pixelCount, double amount) {
  return guarded(-1, [&] {
    return colour::for_each_inner_row(
        pixels, width, pixelCount, [amount](const uint8_t* src, uint8_t* dst, uint64_t w, uint64_t y) {
          const uint64_t stride = w * 4;
          // Needs y >= 1, as y is unsigned and y - 1 would wrap.
          const uint8_t* above = src + (y - 1) * stride;
          const uint8_t* row = src + y * stride;
          const uint8_t* below = src + (y + 1) * stride;
          uint8_t* out = dst + y * stride;
          // Skips the first and last pixel of the row, so that c - 4 and c + 4 stay inside it.
          for (uint64_t o = 4; o < stride - 4; o += 4) {
            // Three channels only: the alpha byte is not written here.
            for (uint64_t c = o; c < o + 3; ++c) {
              const int sum = above[c - 4] + above[c] + above[c + 4] + row[c - 4] + row[c] + row[c + 4] +
                              below[c - 4] + below[c] + below[c + 4];
              const double mean = sum / 9.0;
              // A centre of 100 among eight neighbours of 91 has mean 828 / 9 = 92; amount 0.5
              // gives 8 * 0.5 + 100 = 104.
              out[c] = colour::clamp_truncate((row[c] - mean) * amount + row[c]);
            }
          }
        });
  });
}
