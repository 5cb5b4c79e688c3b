#pragma once
// Colour conversions. A colour is the runtime's 0xBBGGRR number (red in bits
// 0-7, green 8-15, blue 16-23), without alpha.
#include <cstdint>
#include <optional>
#include <string>

#include "rt/buffer.hpp"
#include "rt/gfx_colour.hpp"

namespace tavrin {

using Colour = rt::Colour;

// Grey of 0.2989 R + 0.597 G + 0.1041 B, truncated (51 pure greys come out
// one darker).
Colour get_black_and_white_color(Colour c);
// Grey of 0.299 R + 0.587 G + 0.114 B, rounded to even.
Colour image_get_grayscale(Colour c);

// One hex digit "0"-"9", "A"-"F" of 0-15; none for other numbers of 10 or
// more.
std::optional<std::string> get_hex_from_value(double v);
// Two upper-case hex digits of one channel 0-255 ("0A" for 10). A channel
// outside 0-255 or not whole raises rt::Error.
std::string get_hex_string_from_color(double v);
// The byte of the first two characters ("ff", "FF", "0a"). Text shorter than
// two characters or a character that is no hex digit raises rt::Error.
double get_value_from_hex(const std::string& s);

// Colour of a hue in degrees (any number), saturation and value 0-1 (a
// channel beyond 0-255 from values outside 0-1 is clamped).
Colour hsv_to_rgb(double h, double s, double v);

// Colour of the 4-byte pixel at (n * a + b) * 4 (row a, column b, rows of n
// pixels); leaves the read position after the pixel.
Colour get_color_from_buffer(rt::Buffer b, int64_t a, int64_t bcol, int64_t n);

// (value - in_min) * (out_max - out_min) / (in_max - in_min) + out_min,
// without clamping.
double map_range(double value, double in_min, double in_max, double out_min, double out_max);

}  // namespace tavrin
