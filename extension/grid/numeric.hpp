#pragma once
// The number rules of the grid and stitch detection: rounding halves away
// from zero, upper medians and truncation toward zero, each by name so that
// no computation falls back on round-to-even.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace tavrin::ext::grid {

// Nearest integer, halves away from zero; NaN gives 0 and values beyond the
// int32 range saturate.
inline int32_t round_half_away(double v) noexcept {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);  // std::round rounds halves away from zero
  if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(r);
}

// std::lround (halves away from zero) for |v| < 2^52, inline: the whole part
// toward zero and the exact remainder.
inline int64_t lround_inline(double v) noexcept {
  const auto whole = static_cast<int64_t>(v);
  const double rest = v - static_cast<double>(whole);
  return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
}

// Toward zero, saturating like round_half_away.
inline int32_t truncate_int(double v) noexcept {
  if (std::isnan(v)) return 0;
  const double t = std::trunc(v);
  if (t <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  if (t >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(t);
}

// The element at index n / 2 of the values sorted ascending (never an
// average); T{} for no values. Takes a copy so the caller's order stays.
template <class T>
T upper_median(std::vector<T> values) {
  if (values.empty()) return T{};
  const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), mid, values.end());
  return *mid;
}

// Mirrors an index about the first and last position of an axis of n
// positions without repeating them, then clamps it into 0 .. n - 1.
inline int32_t reflect_index(int32_t i, int32_t n) noexcept {
  if (i < 0) i = -i;
  else if (i >= n) i = 2 * n - 2 - i;
  return std::clamp(i, 0, n - 1);
}

// Squared RGB distance of two pixels (4-byte RGBA).
inline int32_t rgb_distance2(const uint8_t* a, const uint8_t* b) noexcept {
  const int32_t dr = int32_t(a[0]) - b[0], dg = int32_t(a[1]) - b[1], db = int32_t(a[2]) - b[2];
  return dr * dr + dg * dg + db * db;
}

}  // namespace tavrin::ext::grid
