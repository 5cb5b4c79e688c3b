#pragma once
// Numbers as the program's scripts use them: doubles compared with a small
// tolerance, rounding halves to even, truncation toward zero wherever a whole
// number is needed, angles in degrees with y pointing down, and one seeded
// deterministic random generator.
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace rt {

// Two numbers whose difference is at most this are equal.
inline constexpr double math_epsilon = 0.00001;

bool eq(double a, double b);  // |a - b| <= epsilon
bool ne(double a, double b);
bool lt(double a, double b);  // a < b and not eq
bool le(double a, double b);  // a < b or eq
bool gt(double a, double b);
bool ge(double a, double b);

// The truth rule: a number is true when it is greater than 0.5.
bool truth(double x);

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double round(double x);
double floor(double x);
double ceil(double x);
double frac(double x);  // x minus its whole part, keeping the sign
double sign(double x);  // -1, 0 or 1
double abs(double x);
double sqrt(double x);
double power(double base, double exponent);
double ln(double x);
double clamp(double x, double lo, double hi);
double lerp(double a, double b, double t);
double min(std::initializer_list<double> values);
double max(std::initializer_list<double> values);
inline double min(double a, double b) { return min({a, b}); }
inline double max(double a, double b) { return max({a, b}); }
template <class... More>
double min(double a, double b, double c, More... more) {
  return min({a, b, c, static_cast<double>(more)...});
}
template <class... More>
double max(double a, double b, double c, More... more) {
  return max({a, b, c, static_cast<double>(more)...});
}
// Remainder with the sign of the dividend (-7 mod 3 is -1).
double mod(double a, double b);
// Quotient truncated toward zero (-7 div 2 is -3). Division by 0 raises.
double div(double a, double b);

// Whole number for integer use: truncation toward zero. NaN gives 0 and values
// beyond the int64 range saturate.
int64_t trunc_int(double x);
// The same, narrowed to int32 (saturating).
int32_t trunc_int32(double x);

double degtorad(double deg);
double radtodeg(double rad);
double dsin(double deg);
double dcos(double deg);

double point_distance(double x1, double y1, double x2, double y2);
// Direction from (x1, y1) to (x2, y2) in degrees, 0 to the right, 90 up
// (y grows downward), in [0, 360).
double point_direction(double x1, double y1, double x2, double y2);
double lengthdir_x(double len, double dir);
double lengthdir_y(double len, double dir);
// Edges included.
bool point_in_rectangle(double px, double py, double x1, double y1, double x2, double y2);

// Random numbers from one generator (64-bit Mersenne twister, so a seed gives
// the same sequence everywhere).
void random_set_seed(uint64_t seed);
uint64_t random_get_seed();
// Seeds the generator from the system's entropy source; returns the seed.
uint64_t randomize();
double random(double n);                 // uniform in [0, n)
double random_range(double a, double b);  // uniform in [a, b)
int64_t irandom(double n);               // whole number in [0, trunc(n)]
int64_t irandom_range(double a, double b);  // whole number between the two, both included
// Index in [0, count) for choose; count must be positive.
std::size_t random_index(std::size_t count);

template <class T>
T choose(std::initializer_list<T> options) {
  return *(options.begin() + random_index(options.size()));
}

}  // namespace rt
