/*
 * Finds the run a double click selects by stepping outwards from one character while its
 * neighbours are of the same kind, space or not.
 */
#include "addtext/word_bounds.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "rt/strings.hpp"

namespace tavrin {

std::array<double, 2> show_message_box_add_text_word_bounds(const std::string& text, double position) {
  // Code points, so that positions count characters.
  std::vector<int64_t> cps;
  const auto off = rt::utf8_offsets(text);
  cps.reserve(off.size());
  for (size_t i = 0; i + 1 < off.size(); ++i) cps.push_back(rt::ord(text.substr(off[i], off[i + 1] - off[i])));
  const auto n = static_cast<int64_t>(cps.size());
  // ch(k) is character k, counted from 1.
  const auto ch = [&](int64_t k) { return cps[static_cast<size_t>(k - 1)]; };
  // NaN counts as 0, since it cannot be clamped or cast.
  const double clamped = std::clamp(std::isnan(position) ? 0.0 : position, 0.0, static_cast<double>(n));
  auto p = static_cast<int64_t>(clamped);
  // At a line's end the character before is used; if that is a break too, the line is empty.
  if (p >= n || ch(p + 1) == '\n') p = std::max<int64_t>(0, p - 1);
  if (n == 0 || ch(p + 1) == '\n') return {position, position};
  const bool spaces = ch(p + 1) == ' ';
  // In "ab  cd" from position 3, the run of spaces gives 2 and 4.
  int64_t start = p, end = p + 1;
  while (start > 0 && ch(start) != '\n' && (ch(start) == ' ') == spaces) --start;
  while (end < n && ch(end + 1) != '\n' && (ch(end + 1) == ' ') == spaces) ++end;
  return {static_cast<double>(start), static_cast<double>(end)};
}

}  // namespace tavrin
