/*
 * Checks the conversion between RGB and L*a*b* in both directions, and the lookup that reads
 * ready-made values from a table instead of computing them. The table used here is filled by
 * rgb_to_lab itself, so the lookup tests rely on the conversion that the earlier tests compare
 * with known colours.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lib/lab.hpp"
#include "rt/buffer.hpp"
#include "rt/error.hpp"
#include "rt/math.hpp"

using namespace tavrin;
using rt::make_colour_rgb;

namespace {

// The table as the thread colour set-up builds it: for every cell the scaled,
// rounded L*a*b* of its darkest colour, three signed 16-bit numbers.
rt::Buffer build_table() {
  rt::Buffer b = rt::buffer_create(kLabTableBytes, rt::buffer_fixed, 1);
  for (int r6 = 0; r6 < 64; ++r6)
    for (int g6 = 0; g6 < 64; ++g6)
      for (int b6 = 0; b6 < 64; ++b6) {
        Lab lab = rgb_to_lab(4 * r6, 4 * g6, 4 * b6);
        // Each channel keeps its upper six bits, and a cell takes 6 bytes. The last cell, 63 in
        // all three channels, has index 262143 and offset 1,572,858, so the table ends at
        // 1,572,864 bytes.
        int64_t at = 6 * ((r6 << 12) | (g6 << 6) | b6);
        for (int k = 0; k < 3; ++k) rt::buffer_poke(b, at + 2 * k, rt::buffer_s16, rt::round(lab[k] * 100));
      }
  return b;
}

}  // namespace

TEST(RgbToLab, KnownColours) {
  struct Case {
    double r, g, b, l, a, bb, tolerance;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, 1e-12},
      {255, 255, 255, 100, 0.0053, -0.0104, 1e-4},
      {255, 0, 0, 53.2329, 80.1093, 67.2201, 1e-4},
  };
  for (const Case& c : cases) {
    Lab lab = rgb_to_lab(c.r, c.g, c.b);
    EXPECT_NEAR(lab[0], c.l, c.tolerance) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(lab[1], c.a, c.tolerance);
    EXPECT_NEAR(lab[2], c.bb, c.tolerance);
  }
  // The extremes of a* and b* fit the table's signed 16-bit numbers when scaled.
  EXPECT_NEAR(rgb_to_lab(0, 255, 0)[1], -86.2, 0.1);
  EXPECT_NEAR(rgb_to_lab(255, 0, 255)[1], 98.3, 0.1);
  EXPECT_NEAR(rgb_to_lab(0, 0, 255)[2], -107.9, 0.1);
  EXPECT_NEAR(rgb_to_lab(255, 255, 0)[2], 94.5, 0.1);
}

TEST(LabToRgb, KnownValuesAndSaturation) {
  struct Case {
    double l, a, b;
    int r, g, bl;
  };
  // Values outside the RGB range are clamped per channel: an a* of 200 drives red to 255 and green
  // to 0, and a lightness of -50 or 200 ends at black or white.
  const Case cases[] = {
      {100, 0, 0, 255, 255, 255}, {0, 0, 0, 0, 0, 0},     {50, 0, 0, 119, 119, 119},
      {50, 200, 0, 255, 0, 130},  {-50, 0, 0, 0, 0, 0},   {200, 0, 0, 255, 255, 255},
  };
  for (const Case& c : cases) EXPECT_EQ(image_lab_to_rgb(c.l, c.a, c.b), make_colour_rgb(c.r, c.g, c.bl)) << c.l << "," << c.a << "," << c.b;
}

TEST(LabToRgb, RoundTripOfEveryCellColour) {
  for (int r = 0; r < 256; r += 4)
    for (int g = 0; g < 256; g += 4)
      for (int b = 0; b < 256; b += 4) {
        Lab lab = rgb_to_lab(r, g, b);
        // An ASSERT stops at the first mismatch; otherwise a broken conversion could report up to
        // 262,144 failures.
        ASSERT_EQ(image_lab_to_rgb(lab[0], lab[1], lab[2]), make_colour_rgb(r, g, b)) << r << "," << g << "," << b;
      }
  // These add colours whose channels are not multiples of 4, which the loop above skips.
  for (auto [r, g, b] : {std::array<int, 3>{12, 200, 99}, {255, 0, 0}, {1, 2, 3}, {255, 255, 255}, {3, 254, 127}}) {
    Lab lab = rgb_to_lab(r, g, b);
    EXPECT_EQ(image_lab_to_rgb(lab[0], lab[1], lab[2]), make_colour_rgb(r, g, b)) << r << "," << g << "," << b;
  }
}

TEST(LabLookup, ReadsTheCellOfTheDarkestColour) {
  rt::Buffer table = build_table();
  struct Case {
    double r, g, b;
    Lab scaled;
  };
  // The result belongs to the cell and not to the exact colour. Red 255 and 253.9 both fall in
  // cell 63, whose darkest red is 252, so both read 5261 where exact red would scale to about
  // 5323.
  const Case cases[] = {
      {0, 0, 0, {0, 0, 0}},          {3, 3, 3, {0, 0, 0}},        {4, 4, 4, {110, 0, 0}},
      {255, 255, 255, {9896, 1, -1}}, {255, 0, 0, {5261, 7939, 6662}}, {253.9, 2.5, 0.2, {5261, 7939, 6662}},
  };
  // The odd position set here must survive the lookups, which shows that they read without moving
  // the buffer's own position.
  rt::buffer_seek(table, rt::buffer_seek_start, 5);
  for (const Case& c : cases) EXPECT_EQ(image_lab_lookup(table, c.r, c.g, c.b), c.scaled) << c.r << "," << c.g << "," << c.b;
  EXPECT_EQ(rt::buffer_tell(table), 5);
  // Entry 4161 at offset 24,966 holds (4, 4, 4).
  EXPECT_EQ(rt::as_number(rt::buffer_peek(table, 24966, rt::buffer_s16)), 110);
  rt::buffer_delete(table);
}

TEST(LabLookup, AMissingTableOrAChannelOutsideIsAClearError) {
  EXPECT_THROW(image_lab_lookup(rt::Buffer::none(), 1, 2, 3), rt::Error);
  // 600 bytes hold only the first 100 cells, so white's entry lies far behind the end.
  rt::Buffer small = rt::buffer_create(600, rt::buffer_fixed, 1);
  EXPECT_THROW(image_lab_lookup(small, 255, 255, 255), rt::Error);
  rt::buffer_delete(small);
  rt::Buffer table = rt::buffer_create(kLabTableBytes, rt::buffer_fixed, 1);
  // 256 would be cell 64, one past the last, and NaN has no cell at all.
  for (double c : {-1.0, 256.0, std::nan("")}) EXPECT_THROW(image_lab_lookup(table, c, 0, 0), rt::Error) << c;
  rt::buffer_delete(table);
}
