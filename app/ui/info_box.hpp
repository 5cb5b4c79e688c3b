#pragma once
// The info box: one or two lines of text in a small rounded box, the
// program's tooltip and toast line.
#include <string>

namespace tavrin {

struct ColourSchemeState;
struct SettingsState;

// Draws the box with the text's top-left corner at (x, y) in the current
// view; "#" starts a new line, an empty second line leaves it out. Colours
// come from the scheme the settings select.
void draw_info_box(const ColourSchemeState& schemes, const SettingsState& settings, double x, double y, const std::string& first, const std::string& second);

}  // namespace tavrin
