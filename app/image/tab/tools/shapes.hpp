#pragma once
// The stitches of the line, rectangle and circle tools, as points and runs.
#include <vector>

namespace tavrin {

// The Bresenham line from (x0, y0) to (x1, y1), both ends included, as
// x, y pairs.
std::vector<double> shape_line_points(double x0, double y0, double x1, double y1);
// The rectangle or the inscribed ellipse of the box of two corner cells as
// horizontal runs x1, x2, y (at most two per row); filled or outline.
std::vector<double> shape_rectangle_runs(double ax, double ay, double bx, double by, bool filled);
std::vector<double> shape_circle_runs(double ax, double ay, double bx, double by, bool filled);

}  // namespace tavrin
