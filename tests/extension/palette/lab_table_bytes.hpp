#pragma once
// The Lab lookup table file as the program writes it, built in memory (shared
// by the palette tests and the palette benchmark).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "api/colour.h"

namespace tavrin::test {

// The Lab lookup table as the program writes it: the sample colour (4r, 4g, 4b)
// of every cell through the program's sRGB-to-Lab conversion, times 100,
// rounded half to even, three little-endian int16 per cell.
inline const std::vector<uint8_t>& LabTableBytes() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> out(TAVRIN_COLOUR_LAB_TABLE_SIZE);
    double lin[64];
    for (int i = 0; i < 64; ++i) {
      const double c = 4.0 * i / 255.0;
      lin[i] = c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
    }
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    for (int r = 0; r < 64; ++r)
      for (int g = 0; g < 64; ++g)
        for (int b = 0; b < 64; ++b) {
          const double R = lin[r], G = lin[g], B = lin[b];
          const double X = (0.4124 * R + 0.3576 * G + 0.1805 * B) / 0.95047;
          const double Y = 0.2126 * R + 0.7152 * G + 0.0722 * B;
          const double Z = (0.0193 * R + 0.1192 * G + 0.9505 * B) / 1.08883;
          const int16_t v[3] = {static_cast<int16_t>(std::nearbyint((116.0 * f(Y) - 16.0) * 100.0)),
                                static_cast<int16_t>(std::nearbyint(500.0 * (f(X) - f(Y)) * 100.0)),
                                static_cast<int16_t>(std::nearbyint(200.0 * (f(Y) - f(Z)) * 100.0))};
          std::memcpy(out.data() + 6 * ((r << 12) | (g << 6) | b), v, sizeof v);
        }
    return out;
  }();
  return bytes;
}

}  // namespace tavrin::test
