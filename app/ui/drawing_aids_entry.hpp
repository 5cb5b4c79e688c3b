#pragma once
// The drawing aids the dialogs use.
#include "rt/gfx_colour.hpp"

namespace tavrin {

// The outline of a rounded rectangle with corner radius and line width
// (0 a one-pixel line).
void draw_roundrect_width_color(double x1, double y1, double x2, double y2, double radius, double width,
                                rt::Colour colour);

}  // namespace tavrin
