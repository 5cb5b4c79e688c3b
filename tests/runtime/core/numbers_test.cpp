/*
 * These tests fix the numeric rules of the runtime: rounding, division, conversion to integers,
 * tolerant comparison, geometry and random numbers. Many are tables of inputs and expected
 * results, with the input added to the message so that a failing row can be found. The random
 * tests share one generator, so they set its seed before drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "rt/error.hpp"
#include "rt/math.hpp"

namespace {

struct Unary {
  double in, out;
};

TEST(Numbers, RoundHalvesGoToEven) {
  // A tie goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. A double still holds 1e15 +
  // 0.5 exactly, which makes the last row a true tie.
  const Unary cases[] = {{0.5, 0},  {1.5, 2},  {2.5, 2},   {3.5, 4},  {-0.5, 0}, {-1.5, -2},
                         {-2.5, -2}, {2.4, 2}, {2.6, 3},   {-2.6, -3}, {7, 7},   {1e15 + 0.5, 1e15}};
  for (const auto& c : cases) EXPECT_EQ(rt::round(c.in), c.out) << c.in;
  // Negative zero equals zero in a comparison, so only the sign bit shows whether a small negative
  // input left its sign behind.
  EXPECT_FALSE(std::signbit(rt::round(-0.4)));
}

TEST(Numbers, FracSignFloorCeil) {
  EXPECT_DOUBLE_EQ(rt::frac(2.75), 0.75);
  // The fraction keeps the sign of its input: -2.75 gives -0.75, not the 0.25 left after taking
  // the floor.
  EXPECT_DOUBLE_EQ(rt::frac(-2.75), -0.75);
  EXPECT_EQ(rt::sign(-3), -1);
  EXPECT_EQ(rt::sign(0), 0);
  EXPECT_EQ(rt::sign(0.1), 1);
  EXPECT_EQ(rt::floor(-1.5), -2);
  EXPECT_EQ(rt::ceil(-1.5), -1);
}

TEST(Numbers, ModKeepsDividendSignAndDivTruncates) {
  struct Case {
    double a, b, mod, div;
  };
  // The two results fit together: -7 is 3 times -2, plus -1. Note that -60 mod 360 stays -60, so
  // mod alone does not bring an angle into the range 0 to 360.
  const Case cases[] = {{7, 3, 1, 2}, {-7, 3, -1, -2}, {7, -3, 1, -2}, {-7, -3, -1, 2}, {7.5, 2, 1.5, 3}, {-60, 360, -60, 0}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(rt::mod(c.a, c.b), c.mod) << c.a << " mod " << c.b;
    EXPECT_DOUBLE_EQ(rt::div(c.a, c.b), c.div) << c.a << " div " << c.b;
  }
  // Division by zero raises instead of giving infinity or NaN.
  EXPECT_THROW(rt::mod(1, 0), rt::Error);
  EXPECT_THROW(rt::div(1, 0), rt::Error);
}

TEST(Numbers, TruncationTowardZero) {
  struct Case {
    double in;
    int64_t out;
  };
  // A plain C++ cast is undefined for NaN and for values outside the integer's range, so NaN maps
  // to 0 and large values stop at the nearest limit.
  const Case cases[] = {{2.9, 2},
                        {-2.9, -2},
                        {std::nan(""), 0},
                        {1e300, std::numeric_limits<int64_t>::max()},
                        {-1e300, std::numeric_limits<int64_t>::min()}};
  for (const auto& c : cases) EXPECT_EQ(rt::trunc_int(c.in), c.out) << c.in;
  EXPECT_EQ(rt::trunc_int32(1e12), std::numeric_limits<int32_t>::max());
}

TEST(Numbers, ToleranceComparisons) {
  struct Case {
    double a, b;
    bool eq, lt, le, gt, ge;
  };
  // In each row exactly one of eq, lt and gt holds. Within the tolerance 1.0 is not less than
  // 1.000005, although le and ge are both true.
  const Case cases[] = {
      {1.0, 1.000005, true, false, true, false, true},   // inside the tolerance
      {1.0, 1.0000099, true, false, true, false, true},  // just inside its edge
      {1.0, 1.0001, false, true, true, false, false},    // outside
      {2.0, 1.0, false, false, false, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rt::eq(c.a, c.b), c.eq) << c.a << " " << c.b;
    EXPECT_EQ(rt::ne(c.a, c.b), !c.eq);
    EXPECT_EQ(rt::lt(c.a, c.b), c.lt);
    EXPECT_EQ(rt::le(c.a, c.b), c.le);
    EXPECT_EQ(rt::gt(c.a, c.b), c.gt);
    EXPECT_EQ(rt::ge(c.a, c.b), c.ge);
  }
}

TEST(Numbers, TruthRule) {
  // The same rule as for values: a number must be above one half, so negative numbers are false
  // too.
  EXPECT_FALSE(rt::truth(0.5));
  EXPECT_TRUE(rt::truth(0.51));
  EXPECT_TRUE(rt::truth(2));
  EXPECT_FALSE(rt::truth(-1));
}

TEST(Numbers, ClampLerpMinMax) {
  EXPECT_EQ(rt::clamp(5, 0, 3), 3);
  EXPECT_EQ(rt::clamp(-1, 0, 3), 0);
  EXPECT_DOUBLE_EQ(rt::lerp(10, 20, 0.25), 12.5);
  EXPECT_EQ(rt::min({4, -2, 7}), -2);
  EXPECT_EQ(rt::max({4, -2, 7}), 7);
  // Mixing an int with a double must not cut the result to 1.
  EXPECT_EQ(rt::min(4, 1.5), 1.5);
  EXPECT_EQ(rt::max(4, -2, 7, 3), 7);
  EXPECT_THROW(rt::min({}), rt::Error);
}

TEST(Numbers, GeometryUsesDegreesWithYDown) {
  struct Case {
    double x2, y2, dir;
  };
  // Screen y grows downward, so the point (0, -1) lies above the origin and gives 90 degrees,
  // while (1, 1) lies below to the right and gives 315.
  const Case cases[] = {{1, 0, 0}, {0, -1, 90}, {-1, 0, 180}, {0, 1, 270}, {1, 1, 315}};
  for (const auto& c : cases) EXPECT_NEAR(rt::point_direction(0, 0, c.x2, c.y2), c.dir, 1e-9) << c.x2 << "," << c.y2;
  EXPECT_DOUBLE_EQ(rt::point_distance(1, 1, 4, 5), 5);
  EXPECT_NEAR(rt::lengthdir_x(2, 90), 0, 1e-12);
  // Moving up by 2 means y falls by 2, in line with the directions above.
  EXPECT_NEAR(rt::lengthdir_y(2, 90), -2, 1e-12);
  EXPECT_NEAR(rt::dsin(30), 0.5, 1e-12);
  EXPECT_NEAR(rt::degtorad(180), M_PI, 1e-12);
}

TEST(Numbers, PointInRectangleIncludesEdges) {
  struct Case {
    double x, y;
    bool in;
  };
  // The far corner (10, 5) is inside, so the right and bottom edges count as well.
  const Case cases[] = {{0, 0, true}, {10, 5, true}, {10.0001, 5, false}, {5, -0.1, false}, {3, 3, true}};
  for (const auto& c : cases) EXPECT_EQ(rt::point_in_rectangle(c.x, c.y, 0, 0, 10, 5), c.in) << c.x << "," << c.y;
}

TEST(Random, SeedGivesTheSameSequence) {
  rt::random_set_seed(1234);
  double a = rt::random(1);
  int64_t b = rt::irandom(100);
  rt::random_set_seed(1234);
  // The draws must be repeated in the same order, because both functions advance the same
  // generator.
  EXPECT_EQ(rt::random(1), a);
  EXPECT_EQ(rt::irandom(100), b);
  EXPECT_EQ(rt::random_get_seed(), 1234u);
}

TEST(Random, RangesAreRespected) {
  rt::random_set_seed(7);
  std::set<int64_t> seen;
  for (int i = 0; i < 2000; ++i) {
    double r = rt::random_range(-2, 3);
    // The lower bound may be drawn but the upper may not, unlike the integer range below.
    ASSERT_GE(r, -2);
    ASSERT_LT(r, 3);
    int64_t k = rt::irandom_range(5, 2);  // either order, both ends included
    ASSERT_GE(k, 2);
    ASSERT_LE(k, 5);
    seen.insert(k);
    int c = rt::choose({10, 20, 30});
    ASSERT_TRUE(c == 10 || c == 20 || c == 30);
  }
  // Over 2000 draws each of the four integers must turn up, which shows that both ends can be
  // reached.
  EXPECT_EQ(seen, (std::set<int64_t>{2, 3, 4, 5}));
  EXPECT_THROW(rt::choose(std::initializer_list<int>{}), rt::Error);
}

}  // namespace
