#include "lib/back_stitch_draw.hpp"

#include <utility>

#include "rt/gfx_draw.hpp"

namespace tavrin {

void draw_back_stitch(int64_t x1, int64_t y1, int64_t x2, int64_t y2, rt::Colour colour) {
  // Always from the left (or upper) end: the coverage test of a line is not
  // exactly symmetric at pixel-centre ties.
  if (x2 < x1 || (x2 == x1 && y2 < y1)) std::swap(x1, x2), std::swap(y1, y2);
  rt::draw_line_width_colour(static_cast<double>(back_stitch_node_pixel(x1)),
                             static_cast<double>(back_stitch_node_pixel(y1)),
                             static_cast<double>(back_stitch_node_pixel(x2)),
                             static_cast<double>(back_stitch_node_pixel(y2)), 1, colour, colour);
}

}  // namespace tavrin
