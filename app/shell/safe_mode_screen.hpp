#pragma once
// The safe-mode screen: what happened, the stored crash log with a Copy
// button, the update status and the Clear Error button.
#include <functional>
#include <string>
#include <vector>

#include "shell/controller.hpp"

namespace tavrin {

inline constexpr int kSafeModeMaxLines = 5;

// Breaks text into lines no wider than width (between any two characters),
// at most five; a longer text ends its fifth line with "...".
std::vector<std::string> wrap_error_log(const std::string& text, double width,
                                        const std::function<double(const std::string&)>& string_width);

// Draws the screen into the current view and handles its buttons.
void main_control_safe_mode(Controller& c);

}  // namespace tavrin
