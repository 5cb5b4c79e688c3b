// Finds the first pixel of a picture that is not fully opaque.
#include "api/colour.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "pixels/colour/channel.hpp"

using namespace tavrin::ext;

TAVRIN_EXPORT double FindTransparentPixels(void* pixels, double width, double height) {
  return guarded(-1, [&]() -> double {
    const int32_t w = arg_int(width);
    const int32_t h = arg_int(height);
    if (pixels == nullptr || !picture_size_ok(w, h)) return -1;
    const auto* p = static_cast<const uint8_t*>(pixels);
    const uint64_t count = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    for (uint64_t i = 0; i < count; ++i) {
      if (p[i * 4 + 3] != colour::kOpaque) return static_cast<double>(i);
    }
    return -1;
  });
}
