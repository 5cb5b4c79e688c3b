#pragma once
// Back stitches as the back-stitch layers hold them: eight pixels per stitch,
// each stitch a one-pixel line of its thread colour between the pixels of its
// two end nodes (half-stitch units). Every drawer of a back-stitch layer (the
// image tab's back-stitch tool, the capture preview and its commit, text
// placement) goes through draw_back_stitch, and the extraction reads the lines
// back on the same node pixels.
#include <cstdint>

#include "rt/gfx_colour.hpp"

namespace tavrin {

// The pixel column (or row) on which node n is drawn: 4n - 1, the pixel just
// before the node's corner 4n; node 0, the chart's outer grid line, on pixel
// 0 so that a stitch along that line stays inside the layer.
constexpr int64_t back_stitch_node_pixel(int64_t n) { return n <= 0 ? 0 : 4 * n - 1; }

// Draws the stitch from node (x1, y1) to node (x2, y2) into the current
// drawing target: a line of width 1 from the pixel of one node to the pixel
// of the other, in `colour` at the current alpha; the runtime's line drawing
// decides which pixels it covers. Either direction gives the same pixels.
void draw_back_stitch(int64_t x1, int64_t y1, int64_t x2, int64_t y2, rt::Colour colour);

}  // namespace tavrin
