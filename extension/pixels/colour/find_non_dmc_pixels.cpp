// Finds the first opaque pixel whose colour is not in a list of catalogue
// colours (3 bytes each: red, green, blue).
#include "api/colour.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "pixels/colour/channel.hpp"
#include "pixels/colour/key_set.hpp"

using namespace tavrin::ext;

TAVRIN_EXPORT double FindNonDmcPixels(void* pixels, double pixelCount, void* colours, double colourCount) {
  return guarded(-1, [&]() -> double {
    const int32_t count = arg_int(pixelCount);
    const int32_t catalogueSize = arg_int(colourCount);
    if (pixels == nullptr || colours == nullptr || count < 1 || catalogueSize < 1) return -1;
    const auto* entry = static_cast<const uint8_t*>(colours);
    colour::ColourKeySet catalogue;
    for (int32_t i = 0; i < catalogueSize; ++i, entry += 3) catalogue.insert(colour::colour_key(entry));
    const auto* p = static_cast<const uint8_t*>(pixels);
    for (uint64_t i = 0; i < static_cast<uint64_t>(count); ++i, p += 4) {
      if (p[3] == colour::kOpaque && !catalogue.contains(colour::colour_key(p))) return static_cast<double>(i);
    }
    return -1;
  });
}
