#pragma once
// One check box of the Add Text dialog: the box in its checked or unchecked
// look and the label to its right; a press on the box (not the label) is a
// click in the frame of the press. The option is the caller's.
#include <string>

namespace tavrin {

struct ColourSchemeState;

// Game data: four frames of one size, unchecked and checked for scheme 0,
// then for scheme 1, drawn from the top-left corner.
inline constexpr const char* kSpriteAddTextCheckBox = "spr_check_box";

// One frame of the box at (x, y); returns pressed when the enabled box is
// under the pointer, else false.
bool show_message_box_add_text_checkbox(const ColourSchemeState& schemes, int lightMode, double x, double y, const std::string& label,
                                        bool checked, bool pressed, bool enabled = true);

}  // namespace tavrin
