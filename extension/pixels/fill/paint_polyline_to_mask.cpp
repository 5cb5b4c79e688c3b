// Paints a traced polyline into the capture mask: every mask pixel whose
// centre lies within the stroke radius of a segment gets the trace colour
// (round ends and joins).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "api/fill.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "pixels/fill/mask.hpp"

using namespace tavrin::ext;

namespace {

constexpr int32_t kMaxSide = 20000;
constexpr int32_t kMaxPoints = 100000;
constexpr int32_t kMaxRadius = 500;

struct Point {
  int32_t x, y;
};

// Traces the segment a-b into the mask within its clipped bounding box;
// returns the pixels that changed.
uint64_t trace_segment(uint8_t* mask, int32_t width, int32_t height, Point a, Point b, int32_t r) {
  const int64_t left = std::max<int64_t>(int64_t{std::min(a.x, b.x)} - r, 0);
  const int64_t right = std::min<int64_t>(int64_t{std::max(a.x, b.x)} + r, width - 1);
  const int64_t top = std::max<int64_t>(int64_t{std::min(a.y, b.y)} - r, 0);
  const int64_t bottom = std::min<int64_t>(int64_t{std::max(a.y, b.y)} + r, height - 1);
  const double x0 = a.x, y0 = a.y;
  const double dx = static_cast<double>(b.x) - x0, dy = static_cast<double>(b.y) - y0;
  const double length2 = dx * dx + dy * dy;
  uint64_t changed = 0;
  for (int64_t py = top; py <= bottom; ++py) {
    // Only pixels near the part of the segment within r of this row can be
    // inside the stroke: a long slanted segment costs its length times the
    // stroke width, not its bounding box. Every candidate still gets the exact
    // test below.
    const double cy = static_cast<double>(py) + 0.5;
    double t0 = 0.0, t1 = 1.0;
    if (dy != 0) {
      t0 = std::clamp((cy - r - y0) / dy, 0.0, 1.0);
      t1 = std::clamp((cy + r - y0) / dy, 0.0, 1.0);
    }
    const double sx0 = x0 + t0 * dx, sx1 = x0 + t1 * dx;
    const int64_t from = std::max(left, static_cast<int64_t>(std::floor(std::min(sx0, sx1) - r)) - 1);
    const int64_t to = std::min(right, static_cast<int64_t>(std::ceil(std::max(sx0, sx1) + r)) + 1);
    for (int64_t px = from; px <= to; ++px) {
      const double cx = static_cast<double>(px) + 0.5;
      double t = length2 > 0 ? ((cx - x0) * dx + (cy - y0) * dy) / length2 : 0.0;
      t = std::clamp(t, 0.0, 1.0);
      const double ex = cx - (x0 + t * dx), ey = cy - (y0 + t * dy);
      if (std::sqrt(ex * ex + ey * ey) > r) continue;
      const uint64_t i = static_cast<uint64_t>(py) * static_cast<uint64_t>(width) + static_cast<uint64_t>(px);
      if (fill::load_pixel(mask, i) == fill::kMaskTraceColour) continue;
      fill::store_pixel(mask, i, fill::kMaskTraceColour);
      ++changed;
    }
  }
  return changed;
}

}  // namespace

// PaintPolylineToMaskParams: see api/fill.h.
TAVRIN_EXPORT double PaintPolylineToMask(void* params, void* points, void* mask) {
  return guarded(-1, [&]() -> double {
    const Block block(params);
    if (block.null() || mask == nullptr) return -1;
    const int32_t width = block.i32(TAVRIN_FILL_POLYLINE_WIDTH), height = block.i32(TAVRIN_FILL_POLYLINE_HEIGHT);
    const int32_t pointCount = block.i32(TAVRIN_FILL_POLYLINE_POINT_COUNT), radius = block.i32(TAVRIN_FILL_POLYLINE_RADIUS);
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide || pointCount < 0 ||
        pointCount > kMaxPoints || radius < 0 || radius > kMaxRadius) {
      return -1;
    }
    if (pointCount < 2 || radius == 0) return 0;
    if (points == nullptr) return -1;

    std::vector<Point> path(static_cast<std::size_t>(pointCount));
    std::memcpy(path.data(), points, path.size() * sizeof(Point));
    auto* out = static_cast<uint8_t*>(mask);
    uint64_t changed = 0;
    for (std::size_t k = 0; k + 1 < path.size(); ++k) changed += trace_segment(out, width, height, path[k], path[k + 1], radius);
    return static_cast<double>(changed);
  });
}
