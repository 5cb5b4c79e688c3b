#pragma once
// Parametric (Liang-Barsky) clipping of a segment to a rectangle, shared by
// the back-stitch drawing and the hit test.
#include "rt/math.hpp"

namespace tavrin {

// Cuts (x1, y1) + t (dx, dy), t in [t0, t1] = [0, 1], to the rectangle;
// false when nothing is left. Comparisons take the 0.00001 tolerance.
inline bool clip_segment(double x1, double y1, double dx, double dy, double left, double top, double right,
                         double bottom, double& t0, double& t1) {
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
  t0 = 0;
  t1 = 1;
  for (int k = 0; k < 4; ++k) {
    if (rt::eq(p[k], 0)) {
      if (rt::lt(q[k], 0)) return false;
      continue;
    }
    const double r = q[k] / p[k];
    if (p[k] < 0) {
      if (rt::gt(r, t1)) return false;
      if (r > t0) t0 = r;
    } else {
      if (rt::lt(r, t0)) return false;
      if (r < t1) t1 = r;
    }
  }
  return true;
}

}  // namespace tavrin
