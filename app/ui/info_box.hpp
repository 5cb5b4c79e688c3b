#pragma once
// The info box: one or two lines of text in a small rounded box, the
// program's tooltip and toast line.
#include <string>

namespace tavrin {

struct Controller;

// Draws the box with the text's top-left corner at (x, y) in the current
// view; "#" starts a new line, an empty second line leaves it out. Colours
// come from the controller's palette.
void draw_info_box(Controller& c, double x, double y, const std::string& first, const std::string& second);

}  // namespace tavrin
