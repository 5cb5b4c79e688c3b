/*
 * Numeric helpers on doubles: comparisons with a tolerance, rounding, saturating conversion to
 * integers, geometry in degrees and random numbers. The ordering tests build on eq, and the
 * integer random functions convert their bounds through trunc_int. The random functions draw from
 * one shared generator, so each draw advances the sequence that the next caller sees, and a
 * repeatable run needs the same seed and the same order of calls.
 */
#include "rt/math.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "rt/error.hpp"

namespace rt {

// Closeness does not carry over: a may equal b and b equal c while a and c differ. A NaN operand
// gives false here and true in ne.
bool eq(double a, double b) { return std::fabs(a - b) <= math_epsilon; }
bool ne(double a, double b) { return !eq(a, b); }
// Values within the tolerance are neither lt nor gt, so for finite numbers exactly one of lt, eq
// and gt holds.
bool lt(double a, double b) { return a < b && !eq(a, b); }
bool le(double a, double b) { return a < b || eq(a, b); }
bool gt(double a, double b) { return a > b && !eq(a, b); }
bool ge(double a, double b) { return a > b || eq(a, b); }

bool truth(double x) { return x > 0.5; }

double round(double x) {
  if (!std::isfinite(x)) return x;
  double r = std::round(x);  // halves away from zero
  // Exact halves go to the even neighbour: 2.5 gives 2 * round(1.25) = 2, and 3.5 gives 2 *
  // round(1.75) = 4.
  if (std::fabs(x - std::trunc(x)) == 0.5) r = 2.0 * std::round(x / 2.0);
  // Turns a negative zero, as from -0.3, into plain zero.
  return r == 0.0 ? 0.0 : r;
}

double floor(double x) { return std::floor(x); }
double ceil(double x) { return std::ceil(x); }
double frac(double x) { return x - std::trunc(x); }
double sign(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }
double abs(double x) { return std::fabs(x); }
double sqrt(double x) { return std::sqrt(x); }
double power(double base, double exponent) { return std::pow(base, exponent); }
double ln(double x) { return std::log(x); }
double clamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }
double lerp(double a, double b, double t) { return a + (b - a) * t; }

double min(std::initializer_list<double> values) {
  if (values.size() == 0) raise("min: no arguments");
  double m = *values.begin();
  for (double v : values) m = v < m ? v : m;
  return m;
}

double max(std::initializer_list<double> values) {
  if (values.size() == 0) raise("max: no arguments");
  double m = *values.begin();
  for (double v : values) m = v > m ? v : m;
  return m;
}

// The result takes the sign of a, matching div's truncation: for -7 and 3, div gives -2 and mod
// gives -1, and -2 * 3 - 1 is -7 again.
double mod(double a, double b) {
  if (b == 0) raise("mod: division by zero");
  return std::fmod(a, b);
}

double div(double a, double b) {
  if (b == 0) raise("div: division by zero");
  return std::trunc(a / b);
}

int64_t trunc_int(double x) {
  if (std::isnan(x)) return 0;
  // Casting a double outside the range is undefined, so such values saturate first. The upper test
  // uses 2^63 because the largest int64_t has no exact double.
  constexpr double lim = 9223372036854775808.0;  // 2^63
  if (x >= lim) return std::numeric_limits<int64_t>::max();
  if (x < -lim) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(x);
}

int32_t trunc_int32(double x) {
  int64_t v = trunc_int(x);
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

double degtorad(double deg) { return deg * std::numbers::pi / 180.0; }
double radtodeg(double rad) { return rad * 180.0 / std::numbers::pi; }
double dsin(double deg) { return std::sin(degtorad(deg)); }
double dcos(double deg) { return std::cos(degtorad(deg)); }

double point_distance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

double point_direction(double x1, double y1, double x2, double y2) {
  // y is negated because it grows downwards here: from (0, 0) to (0, 1) gives -90, then 270.
  double d = radtodeg(std::atan2(-(y2 - y1), x2 - x1));
  if (d < 0) d += 360.0;
  // A tiny negative angle plus 360 can round to 360 itself, which would leave the range [0, 360).
  return d >= 360.0 ? 0.0 : d;
}

double lengthdir_x(double len, double dir) { return len * std::cos(degtorad(dir)); }
double lengthdir_y(double len, double dir) { return -len * std::sin(degtorad(dir)); }

bool point_in_rectangle(double px, double py, double x1, double y1, double x2, double y2) {
  return px >= x1 && px <= x2 && py >= y1 && py <= y2;
}

namespace {

struct Generator {
  uint64_t seed = 0;
  std::mt19937_64 engine{0};
};

Generator& generator() {
  static Generator g;
  return g;
}

// Uniform in [0, 1) with 53 random bits.
double unit() { return static_cast<double>(generator().engine() >> 11) * 0x1.0p-53; }

// Uniform whole number in [0, span] without modulo bias.
uint64_t below_or_equal(uint64_t span) {
  // Here span + 1 would wrap to 0 and the modulo below would divide by zero.
  if (span == std::numeric_limits<uint64_t>::max()) return generator().engine();
  uint64_t range = span + 1;
  // The largest multiple of range that fits. For a range of 10 the top six values are drawn again,
  // as they would favour the remainders 0 to 5.
  uint64_t limit = std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % range;
  uint64_t v;
  do v = generator().engine();
  while (v >= limit);
  return v % range;
}

}  // namespace

void random_set_seed(uint64_t seed) {
  generator().seed = seed;
  generator().engine.seed(seed);
}

uint64_t random_get_seed() { return generator().seed; }

uint64_t randomize() {
  std::random_device rd;
  uint64_t seed = (static_cast<uint64_t>(rd()) << 32) ^ rd();
  random_set_seed(seed);
  return seed;
}

double random(double n) { return unit() * n; }
double random_range(double a, double b) { return a + unit() * (b - a); }

int64_t irandom(double n) { return irandom_range(0, n); }

int64_t irandom_range(double a, double b) {
  int64_t lo = trunc_int(a), hi = trunc_int(b);
  if (lo > hi) std::swap(lo, hi);
  // Unsigned arithmetic keeps the widest spans from overflowing: -3 to 5 gives 8, and adding the
  // draw to lo wraps back to a signed value. Both ends can be drawn.
  uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo);
  return static_cast<int64_t>(static_cast<uint64_t>(lo) + below_or_equal(span));
}

std::size_t random_index(std::size_t count) {
  if (count == 0) raise("choose: no options");
  return static_cast<std::size_t>(below_or_equal(count - 1));
}

}  // namespace rt
