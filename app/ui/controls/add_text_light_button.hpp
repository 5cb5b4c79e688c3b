#pragma once
// An option button of the Add Text dialog: its label on a rounded plate,
// darkened with a white label while the pointer is over it. A click is a
// press and a release over the same button (the press latch it shares with
// the push buttons).
#include <string>

namespace tavrin {

struct ColourSchemeState;

// One frame of the button named id, its label's top-left corner at (x, y)
// and the plate margin pixels around it (the dialog passes 10). True in the
// frame of the click.
bool show_message_box_add_text_light_button(const ColourSchemeState& schemes, int lightMode, std::string& pressedLatch,
                                            const std::string& id, double x, double y, const std::string& label,
                                            double margin, bool pressed, bool released);

}  // namespace tavrin
