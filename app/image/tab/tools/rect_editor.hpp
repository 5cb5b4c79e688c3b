#pragma once
// The one rectangle editor of the crop, select and capture tools: where the
// pointer lies against a placed rectangle (corners first, then edges, then
// inside, else outside), the cursor that shows it, the corner arrows' mirror,
// and which corner a grab keeps fixed. Each tool keeps its own state, clamp
// and outside action; the editor holds none.
#include <array>

namespace tavrin {

// Distances (screen pixels) within which a corner and an edge are grabbed.
inline constexpr double kRectCornerReach = 10, kRectEdgeReach = 6;

enum class RectZone { TopLeft, TopRight, BottomRight, BottomLeft, Left, Right, Top, Bottom, Inside, Outside };

// A rectangle's corners on screen: (x1, y1) the top-left corner of its first
// cell, (x2, y2) the bottom-right corner of its last.
struct RectScreen {
  double x1, y1, x2, y2;
};

// The screen corners of the cells start .. end (inclusive) at s screen
// pixels per cell with cell (0, 0) at (x0, y0), rounded by the runtime's round.
RectScreen rect_screen_corners(double startX, double startY, double endX, double endY, double s, double x0,
                               double y0);

// The zone under the pointer (mx, my): a corner within kRectCornerReach
// (strictly), then, with edges, an edge band within kRectEdgeReach between
// the other axis' corners, then the inside (corners included), else outside.
RectZone rect_zone(const RectScreen& r, double mx, double my, bool edges);

// Cursor types: 13 corner, 9 left or right edge, 10 top or bottom edge,
// 11 inside, 7 outside.
int rect_zone_cursor(RectZone z);
bool rect_zone_is_corner(RectZone z);
bool rect_zone_is_edge(RectZone z);
// The corner arrows' mirror: -1 for the top-left and bottom-right corners,
// 1 for the other two (0 for a zone that is no corner).
double rect_zone_corner_mirror(RectZone z);

// What a press on a corner or an edge does: the drag starts from the origin
// cell opposite the grabbed one; an edge also fixes the other axis at fixedX
// or fixedY (the cell the axis spans to from the origin; -1 the axis follows
// the pointer).
struct RectGrab {
  double originX, originY, fixedX, fixedY;
};
RectGrab rect_zone_grab(RectZone z, double startX, double startY, double endX, double endY);

// A move's new start on one axis: the pointer cell minus the grab offset,
// clamped (with clamp) so that start .. start + dist stays within 0 .. limit - 1.
double rect_move_start(double pointerCell, double offset, double dist, double limit, bool clamp);

// The grid line nearest to a pointer position in cells, halves away from
// zero (the crop and capture rule, not the runtime's round).
double round_half_away(double x);

}  // namespace tavrin
