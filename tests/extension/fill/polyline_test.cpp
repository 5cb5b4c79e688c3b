// Polyline painting into the capture mask through the C interface.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "extension/fill/art.hpp"
#include "extension/fill/exports.hpp"

namespace tavrin::test {
namespace {

using Points = std::vector<std::pair<int32_t, int32_t>>;

// Sends the points as flat x, y pairs while the header counts points, not numbers: two points give
// four int32 values and a count of 2. The header order is width, height, point count, radius. The
// result is the number of pixels the call changed to traced, or -1 when it refuses.
double paint(Picture& mask, const Points& points, int radius) {
  std::vector<int32_t> flat;
  for (const auto& [x, y] : points) {
    flat.push_back(x);
    flat.push_back(y);
  }
  auto block = int_block({mask.width, mask.height, static_cast<int32_t>(points.size()), radius});
  return PaintPolylineToMask(block.data(), flat.data(), mask.data());
}

// Collects row by row, x running fastest. The tests compare these lists element by element, so
// expected lists and reference_stroke must keep the same order.
std::vector<std::pair<int, int>> traced(const Picture& mask) {
  std::vector<std::pair<int, int>> at;
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x)
      if (mask.at(x, y) == kTrace) at.emplace_back(x, y);
  return at;
}

TEST(PaintPolylineToMask, ZeroLengthSegmentPaintsTheFourNearestPixels) {
  Picture mask(20, 20, kClear);
  EXPECT_EQ(paint(mask, {{10, 10}, {10, 10}}, 1), 4);
  // Pixel centres sit at half coordinates. From (10, 10), the centre of pixel (9, 9) at (9.5, 9.5)
  // is 0.71 away and within radius 1; the next one out, at (8.5, 9.5), is 1.58 away.
  EXPECT_EQ(traced(mask), (std::vector<std::pair<int, int>>{{9, 9}, {10, 9}, {9, 10}, {10, 10}}));
}

TEST(PaintPolylineToMask, HorizontalSegmentIncludesThePixelPastItsEnd) {
  Picture mask(20, 10, kClear);
  // Rows 4 and 5 have their centres 0.5 from the line. Column 10's centre lies 0.5 past the end,
  // 0.71 from the end point, so it is painted; column 11's lies 1.5 past and is not. That makes 11
  // columns x 2 rows = 22.
  EXPECT_EQ(paint(mask, {{0, 5}, {10, 5}}, 1), 22);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(mask.at(x, y) == kTrace, (y == 4 || y == 5) && x <= 10) << x << "," << y;
}

TEST(PaintPolylineToMask, SecondPaintChangesNothing) {
  Picture mask(30, 30, kClear);
  // The path closes on its start, so strokes overlap at all three corners and a count taken per
  // segment would exceed the number of traced pixels.
  const Points path = {{3, 3}, {25, 8}, {12, 27}, {3, 3}};
  const double first = paint(mask, path, 3);
  EXPECT_GT(first, 0);
  EXPECT_EQ(static_cast<double>(traced(mask).size()), first) << "pixels under two segments count once";
  EXPECT_EQ(paint(mask, path, 3), 0);
}

TEST(PaintPolylineToMask, MarkedAndOtherPixelsBecomeTracedAndCount) {
  Picture mask = mask_from({"MxT.", "...."});
  // Row 0 is within reach, row 1 with centres 1.5 away is not. The T is already traced and adds
  // nothing, which leaves 3 of the 4 pixels in the count.
  EXPECT_EQ(paint(mask, {{0, 0}, {3, 0}}, 1), 3);
  EXPECT_EQ(mask_art(mask), (std::vector<std::string>{"TTTT", "...."}));
}

TEST(PaintPolylineToMask, SegmentsCrossingTheEdgesAreClipped) {
  Picture mask(20, 5, kClear);
  // Rows 1 and 2 across the full width of 20 give 40, the same as for a segment that ends at the
  // edges.
  EXPECT_EQ(paint(mask, {{-5, 2}, {30, 2}}, 1), 40);
  Picture outside(20, 5, kClear);
  EXPECT_EQ(paint(outside, {{-50, -50}, {-10, -40}, {-3, -30}}, 4), 0);
  EXPECT_EQ(outside.bytes, Picture(20, 5, kClear).bytes);
  Picture far(20, 5, kClear);
  // The ends are 4,000,000,000 apart, more than an int32 holds, so the difference has to be taken
  // in a wider type.
  EXPECT_EQ(paint(far, {{-2000000000, 2}, {2000000000, 2}}, 1), 40);
}

// Every pixel whose centre lies within the radius of some segment, computed
// over the whole mask.
std::vector<std::pair<int, int>> reference_stroke(int w, int h, const Points& path, int r) {
  std::vector<std::pair<int, int>> at;
  for (int py = 0; py < h; ++py) {
    for (int px = 0; px < w; ++px) {
      const double cx = px + 0.5, cy = py + 0.5;
      bool in = false;
      for (std::size_t k = 0; k + 1 < path.size() && !in; ++k) {
        const double x0 = path[k].first, y0 = path[k].second;
        const double dx = path[k + 1].first - x0, dy = path[k + 1].second - y0;
        const double l = dx * dx + dy * dy;
        // Projects the centre onto the segment as a fraction of its length. A zero-length segment
        // has l = 0 and takes t = 0, which avoids the division and measures the distance to the
        // point itself.
        double t = l > 0 ? ((cx - x0) * dx + (cy - y0) * dy) / l : 0;
        // Clamping gives the stroke round ends. For (0, 5) to (10, 5), the centre 10.5 projects to
        // t = 1.05, is pulled back to 1 and is measured from the end point.
        t = std::fmin(1.0, std::fmax(0.0, t));
        in = std::hypot(cx - (x0 + t * dx), cy - (y0 + t * dy)) <= r;
      }
      if (in) at.emplace_back(px, py);
    }
  }
  return at;
}

TEST(PaintPolylineToMask, MatchesTheStrokeOfEveryPixelCentre) {
  std::mt19937 rng(11);
  // Coordinates run past both sides of the 61 x 47 mask, so many trials also exercise clipping;
  // the unequal sides would expose swapped width and height.
  std::uniform_int_distribution<int> coord(-20, 80), radius(1, 9), count(2, 6);
  for (int trial = 0; trial < 30; ++trial) {
    Points path(static_cast<std::size_t>(count(rng)));
    for (auto& p : path) p = {coord(rng), coord(rng)};
    const int r = radius(rng);
    Picture mask(61, 47, kClear);
    const double got = paint(mask, path, r);
    const auto expected = reference_stroke(61, 47, path, r);
    EXPECT_EQ(got, static_cast<double>(expected.size())) << "trial " << trial;
    EXPECT_EQ(traced(mask), expected) << "trial " << trial;
  }
}

TEST(PaintPolylineToMask, RefusesOrSkipsBadInput) {
  struct Bad {
    const char* name;
    bool nullBlock, nullPoints, nullMask;
    int width, height, pointCount, radius;
    double result;
  };
  // The oversized cases still pass a 4 x 4 mask and two points, so the call must refuse from the
  // header before it touches pixels or points. The last three expect 0, not -1: with fewer than
  // two points or a zero radius there is nothing to draw, and null points are then no failure.
  const Bad cases[] = {{"null block", true, false, false, 4, 4, 2, 1, -1},
                       {"null mask", false, false, true, 4, 4, 2, 1, -1},
                       {"null points with a segment", false, true, false, 4, 4, 2, 1, -1},
                       {"width 0", false, false, false, 0, 4, 2, 1, -1},
                       {"width 20001", false, false, false, 20001, 4, 2, 1, -1},
                       {"height 20001", false, false, false, 4, 20001, 2, 1, -1},
                       {"point count -1", false, false, false, 4, 4, -1, 1, -1},
                       {"point count 100001", false, false, false, 4, 4, 100001, 1, -1},
                       {"radius -1", false, false, false, 4, 4, 2, -1, -1},
                       {"radius 501", false, false, false, 4, 4, 2, 501, -1},
                       {"one point, null points", false, true, false, 4, 4, 1, 1, 0},
                       {"no points", false, false, false, 4, 4, 0, 1, 0},
                       {"radius 0, null points", false, true, false, 4, 4, 2, 0, 0}};
  for (const Bad& c : cases) {
    int32_t points[4] = {0, 0, 3, 3};
    Picture mask(4, 4, kClear);
    auto block = int_block({c.width, c.height, c.pointCount, c.radius});
    EXPECT_EQ(PaintPolylineToMask(c.nullBlock ? nullptr : block.data(), c.nullPoints ? nullptr : points,
                                  c.nullMask ? nullptr : mask.data()),
              c.result)
        << c.name;
    EXPECT_EQ(mask.bytes, Picture(4, 4, kClear).bytes) << c.name;
  }
}

}  // namespace
}  // namespace tavrin::test
