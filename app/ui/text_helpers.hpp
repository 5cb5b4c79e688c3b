#pragma once
// Link text, vertical text and the hover frame of two-state toggle sprites.
#include <functional>
#include <string>

#include "rt/gfx_colour.hpp"
#include "rt/handles.hpp"

namespace tavrin {

// A clickable link at (x, y) (left, top alignment): blue and underlined in
// blue while hovered, the hand cursor, and the url opened on the press (only
// http, https and mailto links open).
void draw_text_url(double x, double y, const std::string& text, const std::string& url,
                   rt::Colour colour);
// The hover frame of a two-state toggle sprite whose last two frames are
// the hover frames: the last for state false, the last but one for true.
int get_button_last_image_index(rt::Sprite sprite, bool state, double lightMode);
// The text as a column, one character under the other, the first one line
// step plus the spacing below y.
void draw_text_vert(double x, double y, const std::string& text, double spacing, rt::Colour colour, double alpha);

// Replaces the link opener (tests count the calls); an empty one restores
// the runtime's url_open.
void set_url_opener(std::function<bool(const std::string&)> opener);

}  // namespace tavrin
