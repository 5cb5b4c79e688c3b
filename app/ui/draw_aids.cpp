// Drawing aids: dashed lines, square rings, rounded outlines, the scissors.
#include "ui/draw_aids.hpp"

#include <algorithm>
#include <cmath>

#include "rt/gfx_draw.hpp"
#include "rt/math.hpp"

namespace tavrin {

namespace {

constexpr rt::Colour kBlack{0x000000};
constexpr rt::Colour kWhite{0xFFFFFF};

// A one-pixel square ring as four filled edge rectangles: top, bottom, left, right.
void draw_ring(double xa, double ya, double xb, double yb, rt::Colour c) {
  // Both corners of each edge are included, so neighbouring edges overlap in the corner pixels.
  rt::draw_rectangle_colour(xa, ya, xb, ya, c, c, c, c, false);
  rt::draw_rectangle_colour(xa, yb, xb, yb, c, c, c, c, false);
  rt::draw_rectangle_colour(xa, ya, xa, yb, c, c, c, c, false);
  rt::draw_rectangle_colour(xb, ya, xb, yb, c, c, c, c, false);
}

}  // namespace

void draw_line_dashed(double x1, double y1, double x2, double y2, double dash, double gap, double width,
                      rt::Colour colour) {
  const double len = rt::point_distance(x1, y1, x2, y2);
  const double step = dash + gap;
  // The negated comparisons also turn away NaN. A step of 0 or less would keep the loop from
  // ending, and a length of 0 would be divided by.
  if (!(len > 0) || !(step > 0) || !std::isfinite(len)) return;
  for (double s = 0; s < len; s += step) {
    // The last dash is cut at the end point: length 25 with dash 6 and gap 4 gives 0 to 6, 10 to
    // 16 and 20 to 25.
    const double e = std::min(s + dash, len);
    rt::draw_line_width_colour(rt::lerp(x1, x2, s / len), rt::lerp(y1, y2, s / len), rt::lerp(x1, x2, e / len),
                               rt::lerp(y1, y2, e / len), width, colour, colour);
  }
}

void draw_rectangle_black_outline(double x1, double y1, double x2, double y2) {
  x1 = rt::round(x1), y1 = rt::round(y1), x2 = rt::round(x2), y2 = rt::round(y2);
  // Each pass moves the ring one pixel inwards: with x1 at 10 the black left edge is at 9 and the
  // white one at 10.
  for (int i = 0; i < 2; ++i) draw_ring(x1 - 1 + i, y1 - 1 + i, x2 + 1 - i, y2 + 1 - i, i == 0 ? kBlack : kWhite);
}

void draw_rectangle_cursor_outline(double x1, double y1, double x2, double y2) {
  x1 = rt::round(x1), y1 = rt::round(y1), x2 = rt::round(x2), y2 = rt::round(y2);
  // With x1 at 10 the left edges are black at 8, white at 9 and black at 10, so the outline shows
  // on dark and light pictures alike.
  for (int i = 0; i < 3; ++i) draw_ring(x1 - 2 + i, y1 - 2 + i, x2 + 2 - i, y2 + 2 - i, i == 1 ? kWhite : kBlack);
}

void draw_rectangle_color_outline(double x1, double y1, double x2, double y2, double width, rt::Colour colour) {
  // A fractional width counts up, 2.5 giving three rings, and 0 draws none. Unlike the two
  // outlines above, the corners are not rounded here.
  for (double i = 0; i < width; ++i) draw_ring(x1 + i, y1 + i, x2 - i, y2 - i, colour);
}

void draw_rectangle_colour_outline_width(double x1, double y1, double x2, double y2, rt::Colour colour,
                                         double width) {
  rt::draw_line_width_colour(x1, y1, x2, y1, width, colour, colour);
  rt::draw_line_width_colour(x2, y1, x2, y2, width, colour, colour);
  rt::draw_line_width_colour(x1, y2, x2, y2, width, colour, colour);
  rt::draw_line_width_colour(x1, y1, x1, y2, width, colour, colour);
}

void draw_roundrect_width_color(double x1, double y1, double x2, double y2, double radius, double width,
                                rt::Colour colour) {
  // i is the distance outwards, starting at -1, one pixel inside. Each ring is drawn four times,
  // shifted by 0 or 1 pixel right and down, which thickens it and closes gaps at the curves. Width
  // 2 runs i over -1, 0 and 1, twelve outlines in all.
  for (double i = -1; i < width; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k)
        rt::draw_roundrect_colour_ext(x1 - i + j, y1 - i + k, x2 + i + j, y2 + i + k, radius, radius, colour, colour,
                                      true);
}

void draw_scissors(double x, double y, rt::Colour colour) {
  // Two outlines of neighbouring radii make each handle ring thicker than one pixel.
  for (double r : {5.0, 6.0}) {
    rt::draw_circle_colour(x, y - 7, r, colour, colour, true);
    rt::draw_circle_colour(x, y + 7, r, colour, colour, true);
  }
  // The blades mirror each other about y and cross halfway, at (x + 18, y), where the pivot goes.
  // The pivot must come last, or the blades would cover it.
  rt::draw_line_width_colour(x + 4, y - 4, x + 32, y + 4, 3, colour, colour);
  rt::draw_line_width_colour(x + 4, y + 4, x + 32, y - 4, 3, colour, colour);
  rt::draw_circle_colour(x + 18, y, 2, kWhite, kWhite, false);
}

// The mode holds for later drawing too, so a caller that erases with 3 has to set 0 again
// afterwards.
void draw_set_blend_mode(int mode) { rt::gpu_set_blendmode(mode); }

}  // namespace tavrin
