// Colour helpers on 0-255 scales.
#include <algorithm>
#include <cmath>

#include "rt/gfx_colour.hpp"

namespace rt {

namespace {
// NaN is tested first because clamp would pass it through to lround, which has no defined result
// for it. Halves round away from zero.
int byte(double v) { return std::isnan(v) ? 0 : static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); }
double scale255(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 255.0); }
}  // namespace

Colour make_colour_hsv(double hue, double saturation, double value) {
  // Hue 255 becomes 360 degrees and wraps to 0, so 0 and 255 both give red.
  double h = std::fmod(scale255(hue) / 255.0 * 360.0, 360.0);
  double s = scale255(saturation) / 255.0, v = scale255(value);
  // c is the gap between the largest and smallest channel, m the smallest, and x the channel in
  // between, before m is added.
  double c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.0, 2.0) - 1)), m = v - c;
  // Red, green and blue (before adding m) in each sixth of the hue circle.
  const double sextant[6][3] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
  const double* k = sextant[std::min(static_cast<int>(h / 60.0), 5)];
  return make_colour_rgb(byte(k[0] + m), byte(k[1] + m), byte(k[2] + m));
}

double colour_get_value(Colour c) {
  return std::max({colour_get_red(c), colour_get_green(c), colour_get_blue(c)});
}

double colour_get_saturation(Colour c) {
  int mx = std::max({colour_get_red(c), colour_get_green(c), colour_get_blue(c)});
  int mn = std::min({colour_get_red(c), colour_get_green(c), colour_get_blue(c)});
  // Black returns early, avoiding a division by zero. Channels 200, 100, 100 give 127.5, so 128.
  return mx == 0 ? 0 : byte(255.0 * (mx - mn) / mx);
}

double colour_get_hue(Colour c) {
  double r = colour_get_red(c), g = colour_get_green(c), b = colour_get_blue(c);
  double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  // Greys have no hue, and d divides below.
  if (d == 0) return 0;
  double h;
  // h counts sixths of the circle. Adding 6 keeps reds that lean to blue positive: (255, 0, 128)
  // gives about 5.498, so 234.
  if (mx == r)
    h = std::fmod((g - b) / d + 6.0, 6.0);
  else if (mx == g)
    h = (b - r) / d + 2.0;
  else
    h = (r - g) / d + 4.0;
  int out = byte(h / 6.0 * 255.0);
  // Rounding can reach 255, which is the same hue as 0: (255, 0, 1) gives about 254.8.
  return out == 255 ? 0 : out;
}

}  // namespace rt
