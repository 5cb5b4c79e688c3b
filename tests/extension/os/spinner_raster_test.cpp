// The spinner picture against its geometry, worked out here independently by
// sampling each pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "overlay/spinner_raster.hpp"

namespace tavrin::test {
namespace {

using platform::overlay::bound_look;
using platform::overlay::kFrameSize;
using platform::overlay::SpinnerFrame;
using platform::overlay::SpinnerLook;
using platform::overlay::SpokeGeometry;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One flat-coloured layer of the picture. x runs across the spoke and y along it, both measured
// from the frame centre.
struct Rect {
  double x0, y0, x1, y1;  // in the spoke's own axes
  double angle;            // radians, clockwise on screen
  float grey;
};

// Coverage of pixel (px, py) by a rotated rectangle about the frame centre:
// exact for pixels well inside or outside, else 64 x 64 samples.
double coverage(const Rect& r, int px, int py) {
  // Turns the point back by the angle instead of turning the rectangle, so the test is a plain box
  // check. At 90 degrees v equals -dx, so a spoke reaches to the left.
  const double c = std::cos(r.angle), s = std::sin(r.angle);
  auto inside = [&](double x, double y, double margin) {
    const double dx = x - 128, dy = y - 128;
    const double u = dx * c + dy * s, v = -dx * s + dy * c;
    return u >= r.x0 + margin && u <= r.x1 - margin && v >= r.y0 + margin && v <= r.y1 - margin;
  };
  // 0.71 is just over half a pixel's diagonal (0.7071). A centre that far inside every edge means
  // the whole pixel is covered, and one that far outside the box means none of it is. The negative
  // margin below widens the box for that second check.
  if (inside(px + 0.5, py + 0.5, 0.71)) return 1;
  if (!inside(px + 0.5, py + 0.5, -0.71)) return 0;
  // Samples sit in the middle of a 64 by 64 grid of cells, so coverage comes in steps of 1/4096.
  constexpr int n = 64;
  int hits = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) hits += inside(px + (i + 0.5) / n, py + (j + 0.5) / n, 0);
  return static_cast<double>(hits) / (n * n);
}

// Lists the layers from bottom to top. Each outline precedes its own white, and each spoke follows
// the one before, so where spokes overlap a later outline hides earlier white.
std::vector<Rect> spokes(const SpokeGeometry& g, double angleDegrees) {
  std::vector<Rect> out;
  for (int64_t i = 0; i < g.count; ++i) {
    const double a = (static_cast<double>(i) * 360.0 / static_cast<double>(g.count) + angleDegrees) *
                     std::numbers::pi / 180.0;
    if (g.outline > 0) {
      // Width 6 with outline 2 gives h = 5, a box from -5 to 5 around white from -3 to 3. With
      // inner radius 0 the outline begins at -2, past the centre.
      const double h = (g.width + 2 * g.outline) / 2;
      out.push_back({-h, g.inner - g.outline, h, g.inner + g.length + g.outline, a, 0.0f});
    }
    out.push_back({-g.width / 2, g.inner, g.width / 2, g.inner + g.length, a, 1.0f});
  }
  return out;
}

// Values from 0 to 1, stored row by row. The grey is premultiplied, like the frame's own pixels.
struct Expected {
  std::vector<double> alpha, grey;
};

// Begins with a fully transparent frame and lays each rectangle over it, so the order from
// spokes() decides the result.
Expected expected_frame(const SpokeGeometry& g, double angle) {
  Expected e{std::vector<double>(kFrameSize * kFrameSize), std::vector<double>(kFrameSize * kFrameSize)};
  for (const Rect& r : spokes(g, angle)) {
    for (int y = 0; y < kFrameSize; ++y) {
      for (int x = 0; x < kFrameSize; ++x) {
        const double cov = coverage(r, x, y);
        if (cov == 0) continue;
        const size_t i = static_cast<size_t>(y) * kFrameSize + x;
        // Source-over blending: half coverage over an alpha of 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
        // White at half coverage over opaque black gives grey 0.5.
        e.alpha[i] = cov + e.alpha[i] * (1 - cov);
        e.grey[i] = r.grey * cov + e.grey[i] * (1 - cov);
      }
    }
  }
  return e;
}

TEST(SpinnerRaster, LookIsBoundedWhenDrawn) {
  struct Case {
    const char* name;
    SpinnerLook look;
    SpokeGeometry want;
  } cases[] = {
      {"initial look", {8, 6, 24, 2, 0}, {8, 6, 24, 2, 0}},
      {"start-up look", {8, 6, 40, 1, 50}, {8, 6, 40, 1, 50}},
      {"too small", {1, 0, 0, -3, -5}, {2, 1, 1, 0, 0}},
      {"count rounds half away", {2.5, 1, 1, 0, 0}, {3, 1, 1, 0, 0}},
      {"count rounds down", {7.49, 1, 1, 0, 0}, {7, 1, 1, 0, 0}},
      {"NaN takes the bound", {kNaN, kNaN, kNaN, kNaN, kNaN}, {2, 1, 1, 0, 0}},
      {"huge values capped", {1e300, 1e300, 1e300, 1e300, 1e300}, {2147483647, 4096, 4096, 4096, 4096}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The results are compared exactly, so values within the bounds must come through unchanged,
    // fractions included, while only the count is rounded.
    const SpokeGeometry g = bound_look(c.look);
    EXPECT_EQ(g.count, c.want.count);
    EXPECT_EQ(g.width, c.want.width);
    EXPECT_EQ(g.length, c.want.length);
    EXPECT_EQ(g.outline, c.want.outline);
    EXPECT_EQ(g.inner, c.want.inner);
  }
}

TEST(SpinnerRaster, MatchesSampledGeometry) {
  struct Case {
    const char* name;
    SpinnerLook look;
    double angle;
  } cases[] = {
      {"initial look, spokes overlap at the centre", {8, 6, 24, 2, 0}, 0},
      {"start-up look turned", {8, 6, 40, 1, 50}, 33.3},
      {"three rotated spokes with fractional outline", {3, 5, 40, 1.5, 30}, 17},
      {"negative angle", {5, 2.5, 60, 0, 10}, -100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SpokeGeometry g = bound_look(c.look);
    SpinnerFrame frame;
    frame.draw(g, c.angle);
    const Expected e = expected_frame(g, c.angle);
    // Both loops stop after five mismatches, so a wholly wrong frame does not report all its 65536
    // pixels.
    int bad = 0;
    for (int y = 0; y < kFrameSize && bad < 5; ++y) {
      for (int x = 0; x < kFrameSize && bad < 5; ++x) {
        const uint32_t p = frame.pixel(x, y);
        const size_t i = static_cast<size_t>(y) * kFrameSize + x;
        const double a = (p >> 24) / 255.0, grey = (p & 0xff) / 255.0;
        // Premultiplied grey: every channel equal and never above alpha.
        EXPECT_EQ((p >> 16) & 0xff, p & 0xff);
        EXPECT_EQ((p >> 8) & 0xff, p & 0xff);
        // 0.04 is about 10 of 255 levels, which leaves room for 8-bit rounding and for the
        // sampling error along slanted edges.
        if (std::fabs(a - e.alpha[i]) > 0.04 || std::fabs(grey - e.grey[i]) > 0.04) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << "): alpha " << a << " grey " << grey << ", expected "
                        << e.alpha[i] << " / " << e.grey[i];
          ++bad;
        }
      }
    }
  }
}

TEST(SpinnerRaster, CoveredAreaIsExact) {
  // Spokes far enough apart not to overlap: the white covers n W L pixels and
  // the outlines n (W + 2 O)(L + 2 O) in all.
  struct Case {
    const char* name;
    SpinnerLook look;
    double angle;
  } cases[] = {
      {"three spokes", {3, 5, 40, 1.5, 30}, 17},
      {"two thin spokes", {2, 1.25, 70.5, 0.75, 5}, 71},
      {"six spokes", {6, 3, 30, 2, 40}, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SpokeGeometry g = bound_look(c.look);
    SpinnerFrame frame;
    frame.draw(g, c.angle);
    // Summing the coverage of all pixels gives an area in pixels, whatever the angle, so slanted
    // edges need no sampling here.
    double alphaSum = 0, greySum = 0;
    for (int y = 0; y < kFrameSize; ++y)
      for (int x = 0; x < kFrameSize; ++x) {
        alphaSum += (frame.pixel(x, y) >> 24) / 255.0;
        greySum += (frame.pixel(x, y) & 0xff) / 255.0;
      }
    const double n = static_cast<double>(g.count);
    // For the first case the white area is 3 * 5 * 40 = 600 and the outlined area 3 * 8 * 43 =
    // 1032. Black outlines add nothing to the grey sum.
    EXPECT_NEAR(greySum, n * g.width * g.length, 1.0);
    EXPECT_NEAR(alphaSum, n * (g.width + 2 * g.outline) * (g.length + 2 * g.outline), 1.0);
  }
}

TEST(SpinnerRaster, AxisAlignedSpokesFillWholePixels) {
  struct Case {
    const char* name;
    double angle;
    // Pixel box [x0, x1) x [y0, y1) of the first spoke; the second is its
    // mirror through the centre.
    int x0, y0, x1, y1;
  } cases[] = {
      {"angle 0 points down", 0, 126, 148, 130, 178},
      {"angle 90 turns clockwise to the left", 90, 78, 126, 108, 130},
      {"angle 450 is angle 90", 450, 78, 126, 108, 130},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpinnerFrame frame;
    // Width 4 and inner radius 20 put every edge on a pixel border: at angle 0 the first spoke
    // spans x 126 to 130 and y 148 to 178. No pixel is partly covered, so exact values can be
    // required.
    frame.draw(bound_look({2, 4, 30, 0, 20}), c.angle);
    for (int y = 0; y < kFrameSize; ++y) {
      for (int x = 0; x < kFrameSize; ++x) {
        const bool first = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
        // A half-open box [a, b) mirrors to [256 - b, 256 - a), so rows 148 to 178 become 78 to
        // 108.
        const bool second = x >= 256 - c.x1 && x < 256 - c.x0 && y >= 256 - c.y1 && y < 256 - c.y0;
        ASSERT_EQ(frame.pixel(x, y), first || second ? 0xffffffffu : 0u) << x << ", " << y;
      }
    }
  }
}

TEST(SpinnerRaster, SmallestSpokesTouchTheCentre) {
  // Count 1, width 0, length 0, outline -3, inner radius -5: two 1 x 1
  // spokes without outline, each half over two pixels next to the centre.
  SpinnerFrame frame;
  frame.draw(bound_look({1, 0, 0, -3, -5}), 0);
  for (int y = 0; y < kFrameSize; ++y) {
    for (int x = 0; x < kFrameSize; ++x) {
      // The first spoke spans x 127.5 to 128.5 and y 128 to 129, half of each of two pixels, and
      // the second does the same above the centre. Half of 255 rounds up to 128, or 0x80, in all
      // four channels.
      const bool half = (x == 127 || x == 128) && (y == 127 || y == 128);
      ASSERT_EQ(frame.pixel(x, y), half ? 0x80808080u : 0u) << x << ", " << y;
    }
  }
}

TEST(SpinnerRaster, OutlineUnderWhiteIsBlack) {
  // Initial look at angle 0: the spoke pointing down is white in the middle
  // and opaque black in its 2-pixel border.
  SpinnerFrame frame;
  frame.draw(bound_look({8, 6, 24, 2, 0}), 0);
  // White spans x 125 to 131 and y 128 to 152, and the outline reaches 2 pixels further on each
  // side. At row 140 the neighbouring spokes, 45 degrees away, are too far off to cover these
  // pixels.
  EXPECT_EQ(frame.pixel(128, 140), 0xffffffffu);
  EXPECT_EQ(frame.pixel(131, 140), 0xff000000u);
  EXPECT_EQ(frame.pixel(124, 140), 0xff000000u);
  // The outline ends at y = 154, so row 153 is its last one and row 154 is already clear.
  EXPECT_EQ(frame.pixel(128, 153), 0xff000000u);
  EXPECT_EQ(frame.pixel(128, 154), 0u);
  EXPECT_EQ(frame.pixel(0, 0), 0u);
}

}  // namespace
}  // namespace tavrin::test
