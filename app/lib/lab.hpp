#pragma once
// CIE L*a*b* (sRGB primaries, D65 white) of colours, exactly or through the
// 64 x 64 x 64 table of scaled values loaded at start-up.
#include <array>

#include "api/colour.h"
#include "lib/colour.hpp"
#include "rt/buffer.hpp"

namespace tavrin {

using Lab = std::array<double, 3>;

// Exact [L*, a*, b*] of red, green, blue 0-255.
Lab rgb_to_lab(double red, double green, double blue);
// The colour of L*, a*, b*, each channel rounded to even and clamped to 0-255.
Colour image_lab_to_rgb(double l, double a, double b);

// Bytes of the table: 262,144 entries of three signed 16-bit numbers.
inline constexpr int64_t kLabTableBytes = TAVRIN_COLOUR_LAB_TABLE_SIZE;
// [100 L*, 100 a*, 100 b*] of the darkest colour of the cell of red, green,
// blue (the two lowest bits of each cleared), read from the table. A table
// that is not loaded or too small, or a channel outside 0-255, raises
// rt::Error.
Lab image_lab_lookup(rt::Buffer table, double red, double green, double blue);

}  // namespace tavrin
