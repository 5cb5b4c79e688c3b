// The line (tool 1), rectangle (18) and circle (19) tools: a press fixes the
// first corner and the colour, the drag previews the shape on screen, the
// release paints the full-stitch layer and records one undo step.
#include "image/tab/tools/shapes.hpp"

#include <algorithm>
#include <cmath>

#include "image/tab/blocks.hpp"
#include "image/tab/tools/tool_common.hpp"
#include "image/tools.hpp"
#include "image/undo_history.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"

namespace tavrin {

// Builds each shape as a list of whole cells in imageShapePoints, which the preview and the final
// paint both read, so what is shown is what is painted. shape_tool fixes the corner and colour,
// then rebuilds the list in each held frame; image_close_shape paints the last list. A line is
// stored as x, y pairs, the other shapes as x1, x2, y runs, so builder and readers must agree on
// the tool. The line walk stops on exact equality and therefore needs whole coordinates, which the
// callers floor. From (0, 0) to (3, 1) it gives (0, 0), (1, 0), (2, 1), (3, 1).
std::vector<double> shape_line_points(double x0, double y0, double x1, double y1) {
  std::vector<double> out;
  const double dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const double sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  double err = dx - dy;
  for (;;) {
    out.push_back(x0);
    out.push_back(y0);
    if (x0 == x1 && y0 == y1) break;
    const double e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x0 += sx;
    }
    if (e2 < dx) {
      err += dx;
      y0 += sy;
    }
  }
  return out;
}

namespace {

// Both ends of a run are inclusive, so a single cell has x1 equal to x2.
void add_run(std::vector<double>& out, double x1, double x2, double y) {
  out.push_back(x1);
  out.push_back(x2);
  out.push_back(y);
}

}  // namespace

std::vector<double> shape_rectangle_runs(double ax, double ay, double bx, double by, bool filled) {
  const double xMin = std::min(ax, bx), xMax = std::max(ax, bx), yMin = std::min(ay, by), yMax = std::max(ay, by);
  std::vector<double> out;
  for (double j = yMin; j <= yMax; ++j) {
    // One or two columns have no interior, so one run covers the row. A hollow box of columns 0 to
    // 3 and rows 0 to 2 gives 0-3, then 0-0 and 3-3, then 0-3.
    if (filled || j == yMin || j == yMax || xMax - xMin <= 1) {
      add_run(out, xMin, xMax, j);
    } else {
      add_run(out, xMin, xMin, j);
      add_run(out, xMax, xMax, j);
    }
  }
  return out;
}

// Works in two passes: first the covered columns of each row, then the runs, because a hollow row
// needs the extents of the rows above and below it.
std::vector<double> shape_circle_runs(double ax, double ay, double bx, double by, bool filled) {
  const double xMin = std::min(ax, bx), xMax = std::max(ax, bx), yMin = std::min(ay, by), yMax = std::max(ay, by);
  const int rows = static_cast<int>(yMax - yMin) + 1;
  // The + 1 counts the far cell's full width: columns 0 to 4 have their centre at 2.5 and a radius
  // of 2.5.
  const double cx = (xMin + xMax + 1) / 2, cy = (yMin + yMax + 1) / 2;
  const double rx = (xMax - xMin + 1) / 2, ry = rows / 2.0;
  std::vector<double> left(static_cast<size_t>(rows)), right(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    const double t = (yMin + i + 0.5 - cy) / ry;
    // The max stops a rounding error from putting a negative number under the root.
    const double w = rx * std::sqrt(std::max(0.0, 1 - t * t));
    // Takes the columns whose centres lie within the ellipse. In a 5 by 5 box the top row has t =
    // -0.8 and w = 1.5, which gives columns 1 to 3; the next row gives 0 to 4.
    double l = std::ceil(cx - w - 0.5), r = std::floor(cx + w - 0.5);
    // A chord too narrow to reach a column centre would leave a gap, so the middle is used: column
    // 2 for cx = 2.5, columns 2 and 3 for cx = 3.
    if (l > r) {
      l = std::floor(cx - 0.5);
      r = std::ceil(cx - 0.5);
    }
    left[static_cast<size_t>(i)] = std::max(xMin, l);
    right[static_cast<size_t>(i)] = std::min(xMax, r);
  }
  std::vector<double> out;
  for (int i = 0; i < rows; ++i) {
    const auto k = static_cast<size_t>(i);
    const double y = yMin + i, A = left[k], B = right[k];
    if (filled) {
      add_run(out, A, B, y);
      continue;
    }
    // L to R is the hole in the row, starting one cell in from each side.
    double L = A + 1, R = B - 1;
    if (i == 0 || i == rows - 1) {
      // An empty hole makes the first and last rows solid, and keeps the neighbour lookup below
      // inside the arrays.
      R = L - 1;
    } else {
      // A cell is left open only where both neighbouring rows cover it, which keeps the outline
      // closed on flat arcs. Row 1 of the 5 by 5 circle gets the hole 1 to 3 and so the runs 0-0
      // and 4-4.
      L = std::max({L, left[k - 1], left[k + 1]});
      R = std::min({R, right[k - 1], right[k + 1]});
    }
    if (L > R) {
      add_run(out, A, B, y);
    } else {
      add_run(out, A, L - 1, y);
      add_run(out, R + 1, B, y);
    }
  }
  return out;
}

namespace {

constexpr int kShapeCursor = 7;

// Returns a reference, so assigning to it changes the tab's own state; a tool that is neither line
// nor rectangle gets the circle's.
ShapeState& shape_state(ImageTab& t, int tool) {
  return tool == kToolLine ? t.imageLineState : tool == kToolRectangle ? t.imageRectangleState : t.imageCircleState;
}

void build_points(ImageTab& t, int tool, double xp, double yp) {
  const double x0 = t.pencilLineNormalX, y0 = t.pencilLineNormalY;
  if (tool == kToolLine)
    t.imageShapePoints = shape_line_points(x0, y0, xp, yp);
  else if (tool == kToolRectangle)
    t.imageShapePoints = shape_rectangle_runs(x0, y0, xp, yp, t.imageToolTypeRectangleMode == ShapeFill::Filled);
  else
    t.imageShapePoints = shape_circle_runs(x0, y0, xp, yp, t.imageToolTypeCircleMode == ShapeFill::Filled);
}

// The preview on screen, s pixels per stitch.
void draw_preview(const ImageTab& t, int tool, double s) {
  const rt::Colour c = tool_colour(t.pencilLineDrawColor);
  // k scales cells to screen pixels, and the chart's corner shifts them to where the chart now
  // lies.
  const double k = t.imageStretch * t.imageZoomVal, X0 = t.imageMainStitchTopLeftX, Y0 = t.imageMainStitchTopLeftY;
  const auto& p = t.imageShapePoints;
  if (tool == kToolLine) {
    const BrushExtent b = brush_extent(t.imageDrawSize);
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
      const double vx = k * p[i] + X0, vy = k * p[i + 1] + Y0;
      rt::draw_rectangle_colour(vx - b.before * s, vy - b.before * s, vx + b.after * s, vy + b.after * s, c, c, c, c,
                                false);
    }
    return;
  }
  // Runs end on an inclusive cell, so s is added to reach that cell's far side.
  for (size_t i = 0; i + 2 < p.size(); i += 3)
    rt::draw_rectangle_colour(k * p[i] + X0, k * p[i + 2] + Y0, k * p[i + 1] + X0 + s, k * p[i + 2] + Y0 + s, c, c,
                              c, c, false);
}

// Paints the last built points into the full-stitch layer.
void paint(ImageTab& t, int tool) {
  if (!rt::surface_exists(t.surfImageMainStitch)) return;
  const rt::Colour c = tool_colour(t.pencilLineDrawColor);
  const auto& p = t.imageShapePoints;
  rt::surface_set_target(t.surfImageMainStitch);
  if (tool == kToolLine) {
    const BrushExtent b = brush_extent(t.imageDrawSize);
    // Layer pixels are cells here, so no scale applies; the - 1 turns the brush's exclusive end
    // into the fill's inclusive one.
    for (size_t i = 0; i + 1 < p.size(); i += 2)
      rt::draw_rectangle_colour(p[i] - b.before, p[i + 1] - b.before, p[i] + b.after - 1, p[i + 1] + b.after - 1, c,
                                c, c, c, false);
  } else {
    for (size_t i = 0; i + 2 < p.size(); i += 3)
      rt::draw_rectangle_colour(p[i], p[i + 2], p[i + 1], p[i + 2], c, c, c, c, false);
  }
  rt::surface_reset_target();
}

void shape_tool(ImageTab& t, FrameInput& in, int tool) {
  if (in.keyQ) {
    change_cursor(0);
    return;
  }
  const LayerPoint& m = in.mouseStitch;
  const double s = m[4];
  ShapeState& state = shape_state(t, tool);
  const double xp = std::floor(m[0]), yp = std::floor(m[1]);
  if (state == ShapeState::Waiting) {
    // Tests for a held button rather than a fresh press, so a button already down when the tool
    // starts also begins a shape.
    if (t.imageToggleMainStitch && (in.mouseLeft || in.mouseRight)) {
      t.pencilLineDrawColor = in.mouseLeft ? t.imageColorRectangleLeft : t.imageColorRectangleRight;
      t.pencilLineNormalX = xp;
      t.pencilLineNormalY = yp;
      // Builds the one-cell shape at once, so a click without any drag still has something to
      // paint.
      build_points(t, tool, xp, yp);
      state = ShapeState::Dragging;
    }
  } else if (in.mouseLeft || in.mouseRight) {
    // The colour is not read again, so changing buttons during the drag does not recolour the
    // shape.
    build_points(t, tool, xp, yp);
    draw_preview(t, tool, s);
  }
  if (tool == kToolLine) {
    const BrushExtent b = brush_extent(t.imageDrawSize);
    const double sx = std::floor(m[2]), sy = std::floor(m[3]);
    draw_rectangle_cursor_outline(sx - b.before * s, sy - b.before * s, sx + b.after * s, sy + b.after * s);
  } else {
    const double sx = std::floor(m[2]), sy = std::floor(m[3]);
    draw_rectangle_cursor_outline(sx, sy, sx + s, sy + s);
  }
  change_cursor(kShapeCursor);
}

}  // namespace

void image_close_shape(ImageTab& t, const FrameInput& in) {
  const int tool = t.imageToolTypeIndex;
  if (tool != kToolLine && tool != kToolRectangle && tool != kToolCircle) return;
  ShapeState& state = shape_state(t, tool);
  // The shape ends once no button is held, wherever the pointer is and
  // whether or not Q is down: it paints what it last showed.
  if (state != ShapeState::Dragging || in.mouseLeft || in.mouseRight) return;
  // Back to Waiting before painting, so each drag is painted and recorded once.
  state = ShapeState::Waiting;
  paint(t, tool);
  image_add_buffer_to_undo_redo_list(t);
}

void image_tool_line(ImageTab& t, FrameInput& in) { shape_tool(t, in, kToolLine); }
void image_tool_rectangle(ImageTab& t, FrameInput& in) { shape_tool(t, in, kToolRectangle); }
void image_tool_circle(ImageTab& t, FrameInput& in) { shape_tool(t, in, kToolCircle); }

}  // namespace tavrin
