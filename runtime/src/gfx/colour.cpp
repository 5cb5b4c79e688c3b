// Colour helpers on 0-255 scales.
#include <algorithm>
#include <cmath>

#include "rt/gfx_colour.hpp"

namespace rt {

namespace {
int byte(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); }
}  // namespace

Colour make_colour_hsv(double hue, double saturation, double value) {
  double h = std::fmod(std::clamp(hue, 0.0, 255.0) / 255.0 * 360.0, 360.0);
  double s = std::clamp(saturation, 0.0, 255.0) / 255.0, v = std::clamp(value, 0.0, 255.0);
  double c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.0, 2.0) - 1)), m = v - c;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h / 60.0)) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    default:
      r = c, b = x;
      break;
  }
  return make_colour_rgb(byte(r + m), byte(g + m), byte(b + m));
}

double colour_get_value(Colour c) {
  return std::max({colour_get_red(c), colour_get_green(c), colour_get_blue(c)});
}

double colour_get_saturation(Colour c) {
  int mx = std::max({colour_get_red(c), colour_get_green(c), colour_get_blue(c)});
  int mn = std::min({colour_get_red(c), colour_get_green(c), colour_get_blue(c)});
  return mx == 0 ? 0 : byte(255.0 * (mx - mn) / mx);
}

double colour_get_hue(Colour c) {
  double r = colour_get_red(c), g = colour_get_green(c), b = colour_get_blue(c);
  double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  if (d == 0) return 0;
  double h;
  if (mx == r)
    h = std::fmod((g - b) / d + 6.0, 6.0);
  else if (mx == g)
    h = (b - r) / d + 2.0;
  else
    h = (r - g) / d + 4.0;
  int out = byte(h / 6.0 * 255.0);
  return out == 255 ? 0 : out;
}

}  // namespace rt
