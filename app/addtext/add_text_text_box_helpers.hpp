#pragma once
// Helpers of the Add Text dialog's multi-line text box: the caret index under
// a pointer position, and the dialog's own key repeat for its editing keys.
#include <array>
#include <string>
#include <vector>

namespace tavrin {

// Key slots of the repeating keys: Backspace, Delete, Left and Right arrow.
inline constexpr std::array<int, 4> kAddTextRepeatKeys = {8, 46, 37, 39};

// The caret index (characters from the start of the whole text, a line break
// counting as one) at (x, y) pixels from the start of the first line,
// scroll included: the line under y (clamped to the lines), then the first
// character whose middle is not left of x. Widths are the current font's.
// lines holds at least one line; lineHeight is above 0.
double show_message_box_add_text_text_box_index(const std::vector<std::string>& lines, double x, double y,
                                                double lineHeight);

// One call per frame for each key: true in the frame the key goes down,
// then, while it is held, after 26 frames and every third frame from there.
// timers holds the dialog's four countdowns (addTextKeyTimer).
bool show_message_box_add_text_key_repeat(std::array<double, 4>& timers, int key, int slot);

}  // namespace tavrin
