#pragma once
// Pixel helpers shared by the colour operations.
#include <cstdint>

namespace tavrin::ext::colour {

inline constexpr uint8_t kOpaque = 255;

// A computed channel value as a byte: below 0 gives 0, above 255 gives 255,
// anything else is truncated toward zero. A NaN compares false both ways and
// comes out 0.
inline uint8_t clamp_truncate(double v) noexcept {
  if (v < 0.0) return 0;
  if (v > 255.0) return 255;
  if (v != v) return 0;
  return static_cast<uint8_t>(v);
}

// The colour key R * 65536 + G * 256 + B of the RGBA pixel at p.
inline uint32_t colour_key(const uint8_t* p) noexcept {
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[2]};
}

}  // namespace tavrin::ext::colour
