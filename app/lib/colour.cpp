/*
 * Converts colours between packed channels, greys, hex text, hue-based values and raw pixel bytes.
 * Both grey conversions end in one helper that drops fractions, and they differ in their weights
 * and in whether they round first. The hex writer and reader each work digit by digit and accept
 * only input that fits a single channel. The last function is plain linear interpolation on
 * numbers.
 */
#include "lib/colour.hpp"

#include "rt/error.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"

namespace tavrin {

namespace {

Colour grey(double v) {
  int level = rt::trunc_int32(v);
  return rt::make_colour_rgb(level, level, level);
}

}  // namespace

Colour get_black_and_white_color(Colour c) {
  // Pure green gives 0.597 * 255 = 152.235, hence 152, where image_get_grayscale rounds 149.685 up
  // to 150. Since the fraction is dropped, a sum landing just under a whole number loses a full
  // level.
  return grey((rt::colour_get_red(c) * 0.2989 + rt::colour_get_green(c) * 0.597) + rt::colour_get_blue(c) * 0.1041);
}

Colour image_get_grayscale(Colour c) {
  return grey(rt::round((0.299 * rt::colour_get_red(c) + 0.587 * rt::colour_get_green(c)) + 0.114 * rt::colour_get_blue(c)));
}

std::optional<std::string> get_hex_from_value(double v) {
  // Anything below 10 is simply turned into text, so a negative number is not refused here.
  if (v < 10) return rt::string(v);
  static const char* const kLetters[] = {"A", "B", "C", "D", "E", "F"};
  for (int d = 10; d <= 15; ++d)
    if (rt::eq(v, d)) return kLetters[d - 10];
  return std::nullopt;
}

std::string get_hex_string_from_color(double v) {
  // The negated range test also catches NaN. Past this check both halves are whole numbers from 0
  // to 15, which is why the optionals below can be dereferenced: 175 splits into 10 and 15, giving
  // "AF".
  if (!(v >= 0 && v <= 255) || rt::frac(v) != 0)
    rt::raise("get_hex_string_from_color: " + rt::string(v) + " is not a channel 0-255");
  return *get_hex_from_value(rt::floor(v / 16)) + *get_hex_from_value(rt::mod(v, 16));
}

namespace {

// Takes one character as c; the full text serves only the error message.
double hex_digit_value(const std::string& c, const std::string& text) {
  static const char* const kLetters = "abcdef";
  for (int d = 0; d < 6; ++d)
    if (c == std::string(1, kLetters[d]) || c == std::string(1, static_cast<char>(kLetters[d] - 'a' + 'A'))) return 10 + d;
  if (c.size() == 1 && c[0] >= '0' && c[0] <= '9') return c[0] - '0';
  rt::raise("get_value_from_hex: \"" + text + "\" does not start with two hex digits");
}

}  // namespace

double get_value_from_hex(const std::string& s) {
  // Characters after the second are ignored, so "1f" and "1f00" both give 1 * 16 + 15 = 31.
  return hex_digit_value(rt::string_char_at(s, 1), s) * 16 + hex_digit_value(rt::string_char_at(s, 2), s);
}

Colour hsv_to_rgb(double h, double s, double v) {
  h = rt::mod(h, 360);
  // A negative remainder is lifted by one turn, so -30 becomes 330 and the sector tests below need
  // no lower bound.
  if (h < 0) h += 360;
  // c is the spread between the strongest and weakest channel, x the middle channel and m the
  // amount added to all three. Hue 90 at full saturation and value gives c = 1, x = 0.5 and m = 0,
  // so the result is (128, 255, 0).
  double c = v * s;
  double x = c * (1 - rt::abs(rt::mod(h / 60, 2) - 1));
  double m = v - c;
  double r, g, b;
  if (rt::lt(h, 60)) {
    r = c, g = x, b = 0;
  } else if (rt::lt(h, 120)) {
    r = x, g = c, b = 0;
  } else if (rt::lt(h, 180)) {
    r = 0, g = c, b = x;
  } else if (rt::lt(h, 240)) {
    r = 0, g = x, b = c;
  } else if (rt::lt(h, 300)) {
    r = x, g = 0, b = c;
  } else {
    r = c, g = 0, b = x;
  }
  auto channel = [](double x) { return rt::trunc_int32(rt::round(x * 255)); };
  return rt::make_colour_rgb(channel(r + m), channel(g + m), channel(b + m));
}

Colour get_color_from_buffer(rt::Buffer b, int64_t a, int64_t bcol, int64_t n) {
  rt::buffer_seek(b, rt::buffer_seek_start, (n * a + bcol) * 4);
  int channels[4];
  for (int& c : channels) c = rt::trunc_int32(rt::as_number(rt::buffer_read(b, rt::buffer_u8)));
  return rt::make_colour_rgb(channels[0], channels[1], channels[2]);  // alpha is read, not used
}

double map_range(double value, double in_min, double in_max, double out_min, double out_max) {
  // The input bounds must differ, as their difference is the divisor. Reversed output bounds work:
  // 0.25 from 0-1 onto 100-0 gives 75.
  return ((value - in_min) * (out_max - out_min)) / (in_max - in_min) + out_min;
}

}  // namespace tavrin
