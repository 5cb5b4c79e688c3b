#pragma once
// Locale-independent number texts for the back-stitch log: the default
// stream form (up to six significant digits), fixed decimals, integers.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>

namespace tavrin::ext::grid::bs {

// Up to six significant digits, as a default-formatted stream prints them.
inline std::string num(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

// Fixed notation with the given digits after the point.
inline std::string fixed(double v, int digits) {
  if (!std::isfinite(v)) return num(v);
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
  return std::string(buf, r.ptr);
}

template <class Int>
  requires std::is_integral_v<Int>
inline std::string num(Int v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace tavrin::ext::grid::bs
