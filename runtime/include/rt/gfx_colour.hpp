#pragma once
// Runtime colours: 0xBBGGRR (red in the low byte), and the colour helpers on
// 0-255 scales (red, green, blue, hue, saturation, value).
#include <cstdint>

namespace rt {

// A runtime colour value, 0xBBGGRR. Its own type, so it cannot be confused
// with other colour keys.
struct Colour {
  uint32_t bgr = 0;

  constexpr Colour() = default;
  constexpr explicit Colour(uint32_t value) : bgr(value & 0xFFFFFFu) {}
  constexpr bool operator==(const Colour&) const = default;
};

constexpr Colour make_colour_rgb(int red, int green, int blue) {
  auto clamp8 = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  return Colour(clamp8(red) | (clamp8(green) << 8) | (clamp8(blue) << 16));
}
constexpr int colour_get_red(Colour c) { return static_cast<int>(c.bgr & 0xFF); }
constexpr int colour_get_green(Colour c) { return static_cast<int>((c.bgr >> 8) & 0xFF); }
constexpr int colour_get_blue(Colour c) { return static_cast<int>((c.bgr >> 16) & 0xFF); }

// Hue, saturation and value all run from 0 to 255.
Colour make_colour_hsv(double hue, double saturation, double value);
double colour_get_hue(Colour c);
double colour_get_saturation(Colour c);
double colour_get_value(Colour c);
inline double color_get_hue(Colour c) { return colour_get_hue(c); }
inline double color_get_saturation(Colour c) { return colour_get_saturation(c); }

inline constexpr Colour c_aqua{0xFFFF00};
inline constexpr Colour c_black{0x000000};
inline constexpr Colour c_blue{0xFF0000};
inline constexpr Colour c_dkgray{0x404040};
inline constexpr Colour c_fuchsia{0xFF00FF};
inline constexpr Colour c_gray{0x808080};
inline constexpr Colour c_green{0x008000};
inline constexpr Colour c_lime{0x00FF00};
inline constexpr Colour c_ltgray{0xC0C0C0};
inline constexpr Colour c_maroon{0x000080};
inline constexpr Colour c_navy{0x800000};
inline constexpr Colour c_olive{0x008080};
inline constexpr Colour c_orange{0x40A0FF};
inline constexpr Colour c_purple{0x800080};
inline constexpr Colour c_red{0x0000FF};
inline constexpr Colour c_silver{0xC0C0C0};
inline constexpr Colour c_teal{0x808000};
inline constexpr Colour c_white{0xFFFFFF};
inline constexpr Colour c_yellow{0x00FFFF};

}  // namespace rt
