#pragma once
// One option of a radio group of the Add Text dialog: the marker and its
// label; a press on the marker (radius 9) is a click in the frame of the
// press. The group's setting is the caller's.
#include <string>

namespace tavrin {

struct ColourSchemeState;

// Game data: four frames, unselected and selected for scheme 0, then for
// scheme 1, origin at the centre.
inline constexpr const char* kSpriteAddTextRadio = "spr_radio";

// One frame of the option centred at (x, y); true when pressed over its
// marker while enabled.
bool show_message_box_add_text_radio_button(const ColourSchemeState& schemes, int lightMode, double x, double y,
                                            const std::string& label, bool selected, bool pressed,
                                            bool enabled = true);

}  // namespace tavrin
