// Brightness, saturation and sharpening through the library's C interface.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "api/colour.h"
#include "extension/colour/pictures.hpp"

namespace tavrin::test {
namespace {

// Comparisons with NaN are false, so it can slip through a range check. As a factor it is accepted
// and gives black; as a pixel count or width it is refused.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using ColourAdjust = WorkerFixture;

// Saturation moves each channel away from the luma: luma + factor * (channel - luma). With the
// weights 0.299, 0.587 and 0.114, (200, 100, 50) has luma 124.2; factor 2 gives 275.8, 75.8 and
// -24.2, which are clamped and truncated to 255, 75 and 0. Alpha is kept, and pixels with alpha 0
// are still recoloured.
TEST_F(ColourAdjust, PerPixelChannelRules) {
  struct Case {
    const char* name;
    double (*fn)(void*, double, double);
    Rgba in;
    double factor;
    Rgba out;
  } cases[] = {
      {"brightness x1 keeps", AdjustBrightness, {10, 200, 255, 7}, 1, {10, 200, 255, 7}},
      {"brightness x0 black, alpha kept", AdjustBrightness, {10, 200, 255, 7}, 0, {0, 0, 0, 7}},
      {"brightness x2 clamps", AdjustBrightness, {200, 100, 0, 128}, 2, {255, 200, 0, 128}},
      {"brightness truncates", AdjustBrightness, {201, 3, 1, 255}, 0.5, {100, 1, 0, 255}},
      {"brightness negative", AdjustBrightness, {201, 3, 1, 255}, -1, {0, 0, 0, 255}},
      {"brightness NaN", AdjustBrightness, {201, 3, 1, 9}, kNaN, {0, 0, 0, 9}},
      {"brightness transparent pixel", AdjustBrightness, {100, 50, 20, 0}, 1.5, {150, 75, 30, 0}},
      {"saturation x0 to luma", AdjustSaturation, {255, 0, 0, 255}, 0, {76, 76, 76, 255}},
      {"saturation x2", AdjustSaturation, {200, 100, 50, 40}, 2, {255, 75, 0, 40}},
      {"saturation x1 keeps", AdjustSaturation, {13, 250, 77, 255}, 1, {13, 250, 77, 255}},
      {"saturation transparent pixel", AdjustSaturation, {255, 0, 0, 0}, 0, {76, 76, 76, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p(1, 1, c.in);
    EXPECT_EQ(c.fn(p.data(), 1, c.factor), 1);
    EXPECT_EQ(p.at(0), c.out);
  }
}

TEST_F(ColourAdjust, PixelCountIsTruncated) {
  // 3.9 pixels are 3: the fourth keeps its colour. Three pixels and sixteen
  // processors also leave most workers without pixels.
  Picture p(4, 1, {100, 100, 100, 255});
  EXPECT_EQ(AdjustBrightness(p.data(), 3.9, 2), 1);
  EXPECT_EQ(p.at(2), (Rgba{200, 200, 200, 255}));
  EXPECT_EQ(p.at(3), (Rgba{100, 100, 100, 255}));
}

// In each case just one argument is bad. The huge count must be refused before any pixel is
// touched, as the buffer holds only 9.
TEST_F(ColourAdjust, RefusedArgumentsChangeNothing) {
  struct Case {
    const char* name;
    bool nullPixels;
    double width;  // sharpness only
    double count;
  } cases[] = {
      {"null pixels", true, 3, 9}, {"zero count", false, 3, 0},  {"negative count", false, 3, -4},
      {"NaN count", false, 3, kNaN}, {"huge count", false, 3, 1e12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p = random_picture(3, 3, 7);
    const Picture before = p;
    void* addr = c.nullPixels ? nullptr : p.data();
    EXPECT_EQ(AdjustBrightness(addr, c.count, 2), -1);
    EXPECT_EQ(AdjustSaturation(addr, c.count, 2), -1);
    EXPECT_EQ(AdjustSharpness(addr, c.width, c.count, 2), -1);
    EXPECT_EQ(p.bytes, before.bytes);
  }
  // Only sharpening takes a width, and the count has to be a whole number of rows: 10 is not a
  // multiple of 3. The buffer has 12 pixels, so the refusal comes from the shape and not from the
  // size.
  struct Shape {
    double width, count;
  } shapes[] = {{3, 10}, {0, 9}, {-3, 9}, {kNaN, 9}};
  for (const auto& s : shapes) {
    SCOPED_TRACE(testing::Message() << "width " << s.width << " count " << s.count);
    Picture p = random_picture(3, 4, 8);
    const Picture before = p;
    EXPECT_EQ(AdjustSharpness(p.data(), s.width, s.count, 2), -1);
    EXPECT_EQ(p.bytes, before.bytes);
  }
}

// These calls succeed with 1 and still change nothing. Only pixels with all eight neighbours are
// sharpened, and a picture two wide or two high has none; in a flat picture each pixel equals its
// mean, so nothing is added.
TEST_F(ColourAdjust, SharpenLeavesFlatAndNarrowPicturesAlone) {
  struct Case {
    const char* name;
    Picture picture;
    double amount;
  } cases[] = {
      {"amount 0", random_picture(6, 5, 1), 0},
      {"one colour", Picture(6, 5, {40, 90, 200, 255}), 5},
      {"two wide", random_picture(2, 6, 2), 3},
      {"two high", random_picture(6, 2, 3), 3},
      {"single pixel", random_picture(1, 1, 4), 3},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture before = c.picture;
    EXPECT_EQ(AdjustSharpness(c.picture.data(), c.picture.width, c.picture.count(), c.amount), 1);
    EXPECT_EQ(c.picture.bytes, before.bytes);
  }
}

TEST_F(ColourAdjust, SharpenUsesTheUnchangedNeighbourhood) {
  // Centre (90, 9, 200, 17) among (0, 0, 255, 255) neighbours, amount 1:
  // R mean 10 -> 170; G mean 1 -> 17; B mean 248.89 -> 151.11 -> 151.
  Picture p(3, 3, {0, 0, 255, 255});
  p.set(1, 1, {90, 9, 200, 17});
  // The result is channel + amount * (channel - mean), with the mean taken over all nine pixels,
  // the centre included: for red 90 + (90 - 10) = 170. Alpha is not sharpened and stays 17.
  EXPECT_EQ(AdjustSharpness(p.data(), 3, 9, 1), 1);
  EXPECT_EQ(p.at(1, 1), (Rgba{170, 17, 151, 17}));
  for (int i = 0; i < 9; ++i) {
    // Index 4 is the centre, 1 * 3 + 1; the other eight are border pixels and must keep their
    // values.
    if (i != 4) {
      EXPECT_EQ(p.at(i), (Rgba{0, 0, 255, 255})) << i;
    }
  }

  // Two bright pixels side by side: each is computed from the original, not
  // from its already sharpened neighbour.
  Picture q(4, 3, {0, 0, 0, 255});
  q.set(1, 1, {90, 0, 0, 255});
  q.set(2, 1, {90, 0, 0, 255});
  EXPECT_EQ(AdjustSharpness(q.data(), 4, 12, 1), 1);
  EXPECT_EQ(q.at(1, 1).r, 160);  // mean 20: 70 + 90
  // Had the left pixel's new value 160 been read here, the mean would be 250 / 9 = 27.8 and the
  // result 152.
  EXPECT_EQ(q.at(2, 1).r, 160);
}

TEST(ColourAdjustFanOut, SameResultWithOneAndSixteenWorkers) {
  struct Op {
    const char* name;
    double (*run)(Picture&);
  } ops[] = {
      {"brightness", [](Picture& p) { return AdjustBrightness(p.data(), p.count(), 1.37); }},
      {"saturation", [](Picture& p) { return AdjustSaturation(p.data(), p.count(), 1.8); }},
      {"sharpness", [](Picture& p) { return AdjustSharpness(p.data(), p.width, p.count(), 2.5); }},
  };
  for (const auto& op : ops) {
    SCOPED_TRACE(op.name);
    // Only inner rows are sharpened, so heights 3 and 4 have one and two rows of work for sixteen
    // workers; 37 has 35, which do not divide evenly.
    for (int height : {3, 4, 37}) {
      SCOPED_TRACE(height);
      expect_same_with_1_and_16_workers(random_picture(29, height, 11, 256, true), op.run);
    }
  }
}

}  // namespace
}  // namespace tavrin::test
