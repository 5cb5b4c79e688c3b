/*
 * Checks the colour helpers against tables of exact results: two grey conversions, hex text to
 * byte and back, HSV to RGB, a pixel read from a buffer, and a linear range mapping. Colours are
 * compared as "r,g,b" text where a readable failure helps, and as colour values elsewhere. Many
 * rows sit on rounding or range limits, so a change in the order of arithmetic or in the rounding
 * shows up here.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lib/colour.hpp"
#include "rt/buffer.hpp"
#include "rt/error.hpp"

using namespace tavrin;
using rt::make_colour_rgb;

namespace {

// Splits the colour through the runtime's channel getters, so the expected text does not depend on
// how the channels are packed.
std::string rgb(Colour c) {
  return std::to_string(rt::colour_get_red(c)) + "," + std::to_string(rt::colour_get_green(c)) + "," +
         std::to_string(rt::colour_get_blue(c));
}

}  // namespace

TEST(Greys, TheTwoWeightingsDiffer) {
  struct Case {
    int r, g, b;
    const char* black_and_white;
    const char* grayscale;
  };
  // Both give 76 for pure red, but green and blue differ. The black-and-white results also lose
  // one level on some greys, 128 giving 127 and 1 giving 0, which the grayscale ones do not.
  const Case cases[] = {
      {255, 255, 255, "255,255,255", "255,255,255"}, {1, 1, 1, "0,0,0", "1,1,1"},
      {128, 128, 128, "127,127,127", "128,128,128"}, {255, 0, 0, "76,76,76", "76,76,76"},
      {0, 255, 0, "152,152,152", "150,150,150"},     {0, 0, 255, "26,26,26", "29,29,29"},
      {0, 0, 0, "0,0,0", "0,0,0"},
  };
  for (const Case& c : cases) {
    Colour colour = make_colour_rgb(c.r, c.g, c.b);
    EXPECT_EQ(rgb(get_black_and_white_color(colour)), c.black_and_white) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(rgb(image_get_grayscale(colour)), c.grayscale) << c.r << "," << c.g << "," << c.b;
  }
}

TEST(Greys, GrayscaleKeepsEveryPureGreyAndTruncationDropsFiftyOne) {
  int darker = 0;
  for (int v = 0; v < 256; ++v) {
    Colour grey = make_colour_rgb(v, v, v);
    EXPECT_EQ(image_get_grayscale(grey), grey) << v;
    if (get_black_and_white_color(grey) != grey) ++darker;
  }
  // The count is exact on purpose: 1 and 128 from the table above are two of the 51 greys that
  // come out changed, and another order of the same sums could give a different number.
  EXPECT_EQ(darker, 51);
}

TEST(Hex, DigitsAndBytes) {
  struct Case {
    double value;
    const char* text;
  };
  // Two upper-case digits in both directions, padded with a zero: 171 is 10 * 16 + 11, so "AB".
  const Case bytes[] = {{0, "00"}, {10, "0A"}, {15, "0F"}, {16, "10"}, {171, "AB"}, {205, "CD"}, {255, "FF"}};
  for (const Case& c : bytes) {
    EXPECT_EQ(get_hex_string_from_color(c.value), c.text) << c.value;
    EXPECT_EQ(get_value_from_hex(c.text), c.value) << c.text;
  }
  EXPECT_EQ(get_hex_string_from_color(171) + get_hex_string_from_color(205) + get_hex_string_from_color(239), "ABCDEF");
  EXPECT_EQ(get_hex_from_value(9), std::optional<std::string>("9"));
  EXPECT_EQ(get_hex_from_value(14), std::optional<std::string>("E"));
  // A single digit covers whole numbers up to 15; anything else gives an empty optional here,
  // whereas the two-digit function throws.
  EXPECT_EQ(get_hex_from_value(16), std::nullopt);
  EXPECT_EQ(get_hex_from_value(10.5), std::nullopt);
}

TEST(Hex, TextToByteTakesBothCasesAndTheFirstTwoCharacters) {
  for (const char* t : {"ff", "FF", "fF", "Ff"}) EXPECT_EQ(get_value_from_hex(t), 255) << t;
  EXPECT_EQ(get_value_from_hex("0a"), 10);
  // Only "AB" is used, 10 * 16 + 11 = 171, and the rest is ignored without an error.
  EXPECT_EQ(get_value_from_hex("ABCDEF"), 171);
}

TEST(Hex, OutOfRangeInputIsAClearError) {
  for (double v : {-1.0, 256.0, 2.5, 1e300}) EXPECT_THROW(get_hex_string_from_color(v), rt::Error) << v;
  // "-1" and " 1" would pass a general number parser that accepts signs and spaces, so both
  // characters have to be checked as hex digits.
  for (const char* t : {"", "f", "g0", "0x", "-1", " 1"}) EXPECT_THROW(get_value_from_hex(t), rt::Error) << t;
}

TEST(Hsv, Sectors) {
  struct Case {
    double h, s, v;
    const char* rgb;
  };
  // Hue wraps in degrees, so -60 equals 300 and 720 equals 0. Halves round to the even number: 0.5
  // * 255 = 127.5 gives 128, while 255 / 102 = 2.5 gives 2. In the last row the largest channel is
  // 0.8 * 255 = 204, the smallest half of that, and 210 lies midway in its sector, giving 153
  // between them.
  const Case cases[] = {
      {0, 1, 1, "255,0,0"},       {120, 1, 1, "0,255,0"},     {240, 1, 1, "0,0,255"},
      {-60, 1, 1, "255,0,255"},   {300, 1, 1, "255,0,255"},   {360, 1, 1, "255,0,0"},
      {720, 1, 1, "255,0,0"},     {30, 1, 1, "255,128,0"},    {0, 0, 0.5, "128,128,128"},
      {0, 0, 1.0 / 102, "2,2,2"}, {60, 1, 1, "255,255,0"},    {180, 1, 1, "0,255,255"},
      {59.999995, 1, 1, "255,255,0"},  // within the tolerance of a bound: that bound's sector
      {210, 0.5, 0.8, "102,153,204"},
  };
  for (const Case& c : cases) EXPECT_EQ(rgb(hsv_to_rgb(c.h, c.s, c.v)), c.rgb) << c.h << " " << c.s << " " << c.v;
  EXPECT_EQ(hsv_to_rgb(0, 1, 1), rt::c_red);
  EXPECT_EQ(hsv_to_rgb(240, 1, 1), rt::c_blue);
}

TEST(BufferPixel, ReadsRowMajorAndLeavesTheSeekAfterThePixel) {
  rt::Buffer b = rt::buffer_create(10 * 3 * 4, rt::buffer_fixed, 1);
  // The row comes first in the call below: row 2, column 3 at width 10 is pixel 23, byte 92. The
  // bytes are 10, 20, 30, 40, and the first three are red, green and blue.
  for (int i = 0; i < 4; ++i) rt::buffer_poke(b, 92 + i, rt::buffer_u8, 10 * (i + 1));
  EXPECT_EQ(rgb(get_color_from_buffer(b, 2, 3, 10)), "10,20,30");
  EXPECT_EQ(rt::buffer_tell(b), 96);
  EXPECT_THROW(get_color_from_buffer(b, 3, 0, 10), rt::Error);  // past the end
  rt::buffer_delete(b);
}

TEST(MapRange, Linear) {
  struct Case {
    double value, in_min, in_max, out_min, out_max, result;
  };
  // The third row has a reversed input range: (5 - 10) / (0 - 10) = 0.5. The last shows that
  // results are not clamped, 150 of 100 giving 1.5.
  const Case cases[] = {{50, 0, 100, 0, 1, 0.5}, {25, 0, 100, 10, 20, 12.5}, {5, 10, 0, 0, 1, 0.5}, {150, 0, 100, 0, 1, 1.5}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(map_range(c.value, c.in_min, c.in_max, c.out_min, c.out_max), c.result);
}
