// The rectangle editor shared by the crop, select and capture tools.
#include "image/tab/tools/rect_editor.hpp"

#include <cmath>

#include "rt/math.hpp"

namespace tavrin {

// Turns a rectangle of cells into screen corners, sorts the pointer into a zone against them, and
// derives from that zone the cursor, the arrow mirror and the corner a resize holds still. Callers
// pass the corners to rect_zone and its result to the other functions; nothing is stored between
// calls. The end cell is inclusive, hence the + 1: cells 2 to 4 at 8 pixels each from x0 = 100
// give 116 and 140.
RectScreen rect_screen_corners(double startX, double startY, double endX, double endY, double s, double x0,
                               double y0) {
  return {rt::round(s * startX + x0), rt::round(s * startY + y0), rt::round((endX + 1) * s + x0),
          rt::round((endY + 1) * s + y0)};
}

// The order settles overlaps: on a rectangle 4 pixels wide, a pointer midway along the top is near
// both upper corners and gets TopLeft.
RectZone rect_zone(const RectScreen& r, double mx, double my, bool edges) {
  const auto near = [&](double x, double y) { return std::hypot(mx - x, my - y) < kRectCornerReach; };
  if (near(r.x1, r.y1)) return RectZone::TopLeft;
  if (near(r.x2, r.y1)) return RectZone::TopRight;
  if (near(r.x2, r.y2)) return RectZone::BottomRight;
  if (near(r.x1, r.y2)) return RectZone::BottomLeft;
  if (edges) {
    const bool betweenY = r.y1 < my && my < r.y2, betweenX = r.x1 < mx && mx < r.x2;
    // The band lies on both sides of the edge, so with x1 = 100 a pointer at 95 still grabs it
    // from outside.
    if (std::abs(r.x1 - mx) < kRectEdgeReach && betweenY) return RectZone::Left;
    if (std::abs(r.x2 - mx) < kRectEdgeReach && betweenY) return RectZone::Right;
    if (std::abs(r.y1 - my) < kRectEdgeReach && betweenX) return RectZone::Top;
    if (std::abs(r.y2 - my) < kRectEdgeReach && betweenX) return RectZone::Bottom;
  }
  if (mx >= r.x1 && mx <= r.x2 && my >= r.y1 && my <= r.y2) return RectZone::Inside;
  return RectZone::Outside;
}

bool rect_zone_is_corner(RectZone z) {
  return z == RectZone::TopLeft || z == RectZone::TopRight || z == RectZone::BottomRight ||
         z == RectZone::BottomLeft;
}

bool rect_zone_is_edge(RectZone z) {
  return z == RectZone::Left || z == RectZone::Right || z == RectZone::Top || z == RectZone::Bottom;
}

int rect_zone_cursor(RectZone z) {
  if (rect_zone_is_corner(z)) return 13;
  if (z == RectZone::Left || z == RectZone::Right) return 9;
  if (z == RectZone::Top || z == RectZone::Bottom) return 10;
  return z == RectZone::Inside ? 11 : 7;
}

double rect_zone_corner_mirror(RectZone z) {
  if (z == RectZone::TopLeft || z == RectZone::BottomRight) return -1;
  if (z == RectZone::TopRight || z == RectZone::BottomLeft) return 1;
  return 0;
}

// Grabbing the left edge of columns 3 to 8 keeps column 8 as origin and fixes the rows from ey to
// sy, so only the width changes.
RectGrab rect_zone_grab(RectZone z, double sx, double sy, double ex, double ey) {
  switch (z) {
    case RectZone::TopLeft: return {ex, ey, -1, -1};
    case RectZone::TopRight: return {sx, ey, -1, -1};
    case RectZone::BottomRight: return {sx, sy, -1, -1};
    case RectZone::BottomLeft: return {ex, sy, -1, -1};
    case RectZone::Left: return {ex, ey, -1, sy};
    case RectZone::Right: return {sx, sy, -1, ey};
    case RectZone::Top: return {ex, ey, sx, -1};
    case RectZone::Bottom: return {sx, sy, ex, -1};
    default: return {-1, -1, -1, -1};
  }
}

// dist is end minus start, not a count: 10 cells have dist 9, so a limit of 100 allows starts up
// to 90.
double rect_move_start(double pointerCell, double offset, double dist, double limit, bool clamp) {
  const double start = pointerCell - offset;
  return clamp ? rt::clamp(start, 0, limit - dist - 1) : start;
}

double round_half_away(double x) { return std::round(x); }

}  // namespace tavrin
