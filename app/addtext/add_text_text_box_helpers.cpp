/*
 * Turns a pointer position into a caret index and paces held editing keys. Neither function keeps
 * state of its own: text widths depend on the font set by the caller, and the countdowns live in
 * the caller's array.
 */
#include "addtext/add_text_text_box_helpers.hpp"

#include <algorithm>
#include <cmath>

#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/strings.hpp"

namespace tavrin {

namespace {

constexpr double kFirstRepeat = 25, kNextRepeat = 2;

}  // namespace

double show_message_box_add_text_text_box_index(const std::vector<std::string>& lines, double x, double y,
                                                double lineHeight) {
  if (lines.empty() || !(lineHeight > 0)) return 0;
  const double last = static_cast<double>(lines.size() - 1);
  const double k = std::clamp(std::floor(y / lineHeight), 0.0, last);  // NaN stays out: clamp of a NaN is NaN
  const size_t row = k >= 0 && k <= last ? static_cast<size_t>(k) : 0;
  double start = 0;
  // The 1 stands for the line break: with lines "ab" and "cde", column 2 of row 1 is index 3 + 2 =
  // 5.
  for (size_t i = 0; i < row; ++i) start += static_cast<double>(rt::string_length(lines[i])) + 1;
  const std::string& line = lines[row];
  const int64_t length = rt::string_length(line);
  int64_t col = 0;
  while (col < length &&
         rt::string_width(rt::string_copy(line, 1, col)) + rt::string_width(rt::string_char_at(line, col + 1)) / 2 < x)
    ++col;
  return start + static_cast<double>(col);
}

bool show_message_box_add_text_key_repeat(std::array<double, 4>& timers, int key, int slot) {
  if (slot < 0 || slot >= static_cast<int>(timers.size())) return false;
  double& timer = timers[static_cast<size_t>(slot)];
  if (rt::keyboard_check_pressed(key)) {
    timer = kFirstRepeat;
    return true;
  }
  if (!rt::keyboard_check(key)) return false;
  // The frame that finds 0 fires and reloads 2, so two silent frames lie between repeats.
  if (timer > 0) {
    --timer;
    return false;
  }
  timer = kNextRepeat;
  return true;
}

}  // namespace tavrin
