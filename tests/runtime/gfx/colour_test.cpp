/*
 * Checks colour conversion both ways between packed RGB and hue, saturation and value on a 0-255
 * scale, including inputs outside it.
 */
#include <cmath>

#include "gfx_fixture.hpp"

using namespace rt;

namespace {

struct HsvCase {
  Colour rgb;
  double h, s, v;
};

TEST(Colour, HsvOnTheByteScale) {
  for (const HsvCase& c : std::vector<HsvCase>{{c_red, 0, 255, 255},
                                               {c_lime, 85, 255, 255},
                                               {c_blue, 170, 255, 255},
                                               {c_white, 0, 0, 255},
                                               {c_black, 0, 0, 0},
                                               {make_colour_rgb(128, 64, 64), 0, 128, 128}}) {
    EXPECT_EQ(colour_get_hue(c.rgb), c.h) << c.rgb.bgr;
    EXPECT_EQ(colour_get_saturation(c.rgb), c.s) << c.rgb.bgr;
    EXPECT_EQ(colour_get_value(c.rgb), c.v) << c.rgb.bgr;
    // The way back must restore the exact colour. For (128, 64, 64) the saturation is 64 / 128 *
    // 255 = 127.5, held as 128, and 128 * (1 - 128 / 255) = 63.75 rounds to 64 again.
    EXPECT_EQ(make_colour_hsv(c.h, c.s, c.v), c.rgb) << c.rgb.bgr;
  }
  // Hue runs the whole circle over 0-255, saturation 0 is grey at the value.
  EXPECT_EQ(make_colour_hsv(255, 255, 255), c_red);
  EXPECT_EQ(make_colour_hsv(40, 0, 200), make_colour_rgb(200, 200, 200));
  // Out of range and not-a-number inputs are held to the scale.
  EXPECT_EQ(make_colour_hsv(-10, 300, 255), c_red);
  EXPECT_EQ(make_colour_hsv(std::nan(""), std::nan(""), std::nan("")), c_black);
}

TEST(Colour, RgbPartsAndClamping) {
  Colour c = make_colour_rgb(1, 2, 3);
  EXPECT_EQ(c.bgr, 0x030201u);
  EXPECT_EQ(colour_get_red(c), 1);
  EXPECT_EQ(colour_get_green(c), 2);
  EXPECT_EQ(colour_get_blue(c), 3);
  // Each channel is clamped by itself; masking to a byte would turn 300 into 44.
  EXPECT_EQ(make_colour_rgb(-5, 300, 0), make_colour_rgb(0, 255, 0));
}

}  // namespace
