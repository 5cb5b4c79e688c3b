#pragma once
// Pixel values of the capture mask and the seed rule of the colour fills.
#include <cstdint>

#include "pixels/fill/region.hpp"

namespace tavrin::ext::fill {

// A pixel marked by the region fills.
inline constexpr uint32_t kMaskMarkColour = rgba(255, 235, 30, 255);
// A pixel of a traced line.
inline constexpr uint32_t kMaskTraceColour = rgba(255, 235, 30, 254);
inline constexpr uint32_t kMaskClear = 0;
inline constexpr uint8_t kTraceAlpha = 254;

// What a colour fill matches, decided by the seed pixel: an opaque seed
// matches opaque pixels of exactly its colour, a transparent seed every
// transparent pixel whatever its colour bytes. Other seed alphas match
// nothing: the fills refuse them.
struct SeedMatch {
  uint32_t seed;
  bool transparentMode;

  static bool usable(uint32_t seedPixel) noexcept {
    return alpha_of(seedPixel) == 255 || alpha_of(seedPixel) == 0;
  }
  explicit SeedMatch(uint32_t seedPixel) noexcept : seed(seedPixel), transparentMode(alpha_of(seedPixel) == 0) {}

  bool operator()(uint32_t pixel) const noexcept {
    return transparentMode ? alpha_of(pixel) == 0 : pixel == seed;
  }
  // The same test as a value match.
  PixelMatch pixel_match() const noexcept {
    return transparentMode ? PixelMatch{0xFF000000u, 0} : PixelMatch{~uint32_t{0}, seed};
  }
};

// True when |a - b| <= tolerance in each of R, G and B.
inline bool within_tolerance(uint32_t a, uint32_t b, int32_t tolerance) noexcept {
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t d = static_cast<int32_t>((a >> shift) & 0xFF) - static_cast<int32_t>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

// Width and height of the whole-picture mask passes.
inline bool mask_pass_size_ok(int32_t width, int32_t height) noexcept {
  return width >= 1 && width <= 20000 && height >= 1 && height <= 20000;
}

}  // namespace tavrin::ext::fill
