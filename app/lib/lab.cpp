/*
 * Converts colours between RGB and L*a*b* by way of linear light and white-scaled XYZ, and reads
 * precomputed values from a table. rgb_to_lab and image_lab_to_rgb run matching steps in opposite
 * order, so a change to a constant or curve in one needs its counterpart in the other. The table
 * lookup uses none of these formulas.
 */
#include "lib/lab.hpp"

#include <cmath>

#include "colour/lookup_table.hpp"
#include "rt/error.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"

namespace tavrin {

namespace {

constexpr double kXn = 0.95047, kYn = 1.0, kZn = 1.08883;

double linearise(double c) { return rt::gt(c, 0.04045) ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92; }

double f(double t) { return rt::gt(t, 0.008856) ? std::pow(t, 1.0 / 3.0) : 7.787 * t + 16.0 / 116.0; }

// Undoes f. The cube is what f took as its input, so it is tested against the same 0.008856 limit.
double invf(double t) {
  double cube = t * t * t;
  return rt::gt(cube, 0.008856) ? cube : (t - 16.0 / 116.0) / 7.787;
}

double gamma(double c) { return rt::gt(c, 0.0031308) ? 1.055 * std::pow(c, 1.0 / 2.4) - 0.055 : 12.92 * c; }

// Colours outside the RGB range arrive here below 0 or above 1 and are clamped; a negative value
// takes the straight branch of gamma, which keeps it out of std::pow.
int channel(double linear) { return rt::trunc_int32(rt::clamp(rt::round(gamma(linear) * 255), 0, 255)); }

}  // namespace

Lab rgb_to_lab(double red, double green, double blue) {
  double r = linearise(red / 255), g = linearise(green / 255), b = linearise(blue / 255);
  double x = ((0.4124 * r + 0.3576 * g) + 0.1805 * b) / kXn;
  double y = ((0.2126 * r + 0.7152 * g) + 0.0722 * b) / kYn;
  double z = ((0.0193 * r + 0.1192 * g) + 0.9505 * b) / kZn;
  double fx = f(x), fy = f(y), fz = f(z);
  // White has fy = 1, so L* is 116 - 16 = 100; black has fy = 16 / 116, so L* is 0.
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

Colour image_lab_to_rgb(double l, double a, double b) {
  double fy = (l + 16) / 116;
  double fx = a / 500 + fy;
  double fz = fy - b / 200;
  double x = kXn * invf(fx), y = invf(fy), z = kZn * invf(fz);
  double r = (3.2406 * x - 1.5372 * y) - 0.4986 * z;
  double g = (-0.9689 * x + 1.8758 * y) + 0.0415 * z;
  double bl = (0.0557 * x - 0.204 * y) + 1.057 * z;
  return rt::make_colour_rgb(channel(r), channel(g), channel(bl));
}

Lab image_lab_lookup(rt::Buffer table, double red, double green, double blue) {
  // The negated test also rejects NaN; 255.5 passes and is cut to 255 below.
  for (double c : {red, green, blue})
    if (!(c >= 0 && c < 256)) rt::raise("image_lab_lookup: channel " + rt::string(c) + " outside 0-255");
  if (!rt::buffer_exists(table) || rt::buffer_get_size(table) < kLabTableBytes)
    rt::raise("image_lab_lookup: the CIE L*a*b* table is not loaded");
  const auto entry = ::tavrin::colour::lab_table_entry(
      static_cast<const uint8_t*>(rt::buffer_get_address(table)),
      ::tavrin::colour::table_index(static_cast<uint32_t>(rt::trunc_int(red)), static_cast<uint32_t>(rt::trunc_int(green)),
                          static_cast<uint32_t>(rt::trunc_int(blue))));
  return {static_cast<double>(entry[0]), static_cast<double>(entry[1]), static_cast<double>(entry[2])};
}

}  // namespace tavrin
