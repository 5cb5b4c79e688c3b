#pragma once
// Drawing aids beside the runtime's primitives: immediate-mode, drawn into
// the current target with the current alpha. Rectangles run from the
// top-left (x1, y1) to the bottom-right (x2, y2) corner, both included.
#include "rt/gfx_colour.hpp"

namespace tavrin {

// Dashes from (x1, y1) towards (x2, y2), each starting with a full dash; a
// step dash + gap of 0 or less draws nothing.
void draw_line_dashed(double x1, double y1, double x2, double y2, double dash, double gap, double width,
                      rt::Colour colour);
// A black ring one pixel outside the rounded rectangle, a white one on its edge.
void draw_rectangle_black_outline(double x1, double y1, double x2, double y2);
// Black, white and black rings from two pixels outside the rounded rectangle in.
void draw_rectangle_cursor_outline(double x1, double y1, double x2, double y2);
// Rings growing inwards from the rectangle's edge, one per pixel of width.
void draw_rectangle_color_outline(double x1, double y1, double x2, double y2, double width, rt::Colour colour);
// Four lines of the width centred on the rectangle's edges.
void draw_rectangle_colour_outline_width(double x1, double y1, double x2, double y2, rt::Colour colour,
                                         double width);
// Rounded outline rings from one pixel inside outwards, each two pixels thick
// (width 0: one such ring).
void draw_roundrect_width_color(double x1, double y1, double x2, double y2, double radius, double width,
                                rt::Colour colour);
// The scissors mark pointing right from (x, y), with a white pivot.
void draw_scissors(double x, double y, rt::Colour colour);
// 3 subtractive (erasing), 0 normal blending.
void draw_set_blend_mode(int mode);

}  // namespace tavrin
