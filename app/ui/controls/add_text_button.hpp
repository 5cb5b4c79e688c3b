#pragma once
// A push button of the Add Text dialog: its label, with a pill-shaped
// highlight behind it while the pointer is over it. A click is a press and a
// release over the same button (the dialog's press latch).
#include <string>

namespace tavrin {

struct ColourSchemeState;

// Game data: frames 5 and 6 are the highlight's left and right end caps,
// 6 pixels wide, drawn tinted; the height minus 2 is the highlight's.
inline constexpr const char* kSpriteAddTextButtonCap = "spr_add_text_button_cap";

// One frame of the button named id with the highlight's body from (x, y);
// pressedLatch is the dialog's press latch. True in the frame of the click.
bool show_message_box_add_text_button(const ColourSchemeState& schemes, int lightMode, std::string& pressedLatch, const std::string& id,
                                      double x, double y, const std::string& label, bool pressed, bool released,
                                      bool enabled = true);

}  // namespace tavrin
