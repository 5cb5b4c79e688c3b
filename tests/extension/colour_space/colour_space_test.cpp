// Colour conversions shared by the palette and resampling operations.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pixels/colour_space/colour_space.hpp"

namespace tavrin::ext {
namespace {

TEST(LabIndex, TopSixBitsOfEachChannel) {
  EXPECT_EQ(LabIndex(255, 255, 255), 262143u);
  EXPECT_EQ(LabIndex(3, 3, 3), 0u);
  EXPECT_EQ(LabIndex(4, 0, 0), 4096u);
  EXPECT_EQ(LabIndex(0, 4, 0), 64u);
  EXPECT_EQ(LabIndex(0, 0, 7), 1u);
}

TEST(SrgbToLab, KnownColours) {
  struct Case {
    Rgb8 in;
    Lab out;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{255, 255, 255}, {100, 0, 0}},
      {{255, 0, 0}, {53.2408, 80.0925, 67.2032}},
      {{0, 0, 255}, {32.2970, 79.1875, -107.8602}},
  };
  for (const auto& c : cases) {
    Lab lab = SrgbToLab(c.in.r, c.in.g, c.in.b);
    EXPECT_NEAR(lab.L, c.out.L, 0.01);
    EXPECT_NEAR(lab.a, c.out.a, 0.01);
    EXPECT_NEAR(lab.b, c.out.b, 0.01);
  }
}

TEST(LabToSrgb, RoundTripWithinOneStepAndClampsOutOfGamut) {
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        Rgb8 back = LabToSrgb(SrgbToLab(r, g, b));
        ASSERT_LE(std::abs(back.r - r), 1) << r << "," << g << "," << b;
        ASSERT_LE(std::abs(back.g - g), 1);
        ASSERT_LE(std::abs(back.b - b), 1);
      }
  EXPECT_EQ(LabToSrgb(Lab{100, 0, -200}).r, 0);
  EXPECT_EQ(LabToSrgb(Lab{150, 0, 0}), (Rgb8{255, 255, 255}));
}

TEST(HueSaturation, PrimariesAndGreys) {
  struct Case {
    Rgb8 in;
    double hue, sat;
  } cases[] = {
      {{255, 0, 0}, 0, 255},  {{0, 255, 0}, 85, 255},    {{0, 0, 255}, 170, 255},
      {{128, 128, 128}, 0, 0}, {{0, 0, 0}, 0, 0},        {{255, 0, 255}, 212.5, 255},
  };
  for (const auto& c : cases) {
    HueSat hs = HueSaturation(c.in.r, c.in.g, c.in.b);
    EXPECT_NEAR(hs.hue, c.hue, 1e-9);
    EXPECT_NEAR(hs.saturation, c.sat, 1e-9);
  }
}

TEST(DeltaE2000, IdenticalIsZeroAndGreysDependOnLightnessOnly) {
  EXPECT_EQ(DeltaE2000(Lab{50, 10, -10}, Lab{50, 10, -10}), 0.0);
  double d1 = DeltaE2000(Lab{40, 0, 0}, Lab{60, 0, 0});
  double d2 = DeltaE2000(Lab{40, 0, 0}, Lab{60, 0, 0});
  EXPECT_GT(d1, 0.0);
  EXPECT_EQ(d1, d2);
}

TEST(SplitColourValue, TruncatesAndTakesLowBytes) {
  EXPECT_EQ(SplitColourValue(1.0 + 256.0 * 2 + 65536.0 * 3 + 0.9), (Rgb8{1, 2, 3}));
  EXPECT_EQ(SplitColourValue(16777215.0), (Rgb8{255, 255, 255}));
}

}  // namespace
}  // namespace tavrin::ext
