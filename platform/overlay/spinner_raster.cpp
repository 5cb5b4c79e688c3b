/*
 * Turns a spinner look into pixels on the CPU. bound_look() first forces the settings into ranges
 * the later arithmetic can rely on. draw() then sends each spoke's rectangles to fill_rect(),
 * which blends them into the float planes alpha_ and grey_, and finally packs both planes into
 * pixels_. Blending depends on order: later rectangles cover earlier ones.
 */
#include "overlay/spinner_raster.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrin::platform::overlay {
namespace {

constexpr double kMaxExtent = 4096;

// max(v, lo), with NaN giving lo, capped at kMaxExtent.
double bounded(double v, double lo) {
  // Written as a negation because comparisons with NaN are false, which sends NaN to lo as well.
  if (!(v >= lo)) return lo;
  return std::min(v, kMaxExtent);
}

struct Point {
  double u, v;
};

// Clips a convex polygon against one axis-aligned half-plane: keep points
// whose coordinate `axis` is >= limit (sign 1) or <= limit (sign -1).
int clip(const Point* in, int n, Point* out, int axis, double limit, double sign) {
  auto inside = [&](const Point& p) { return sign * ((axis == 0 ? p.u : p.v) - limit) >= 0; };
  // Each pass adds at most one vertex to a convex polygon, so a square grows to no more than 8
  // points in four passes. The arrays in fill_rect() are sized for that.
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const Point& a = in[i];
    const Point& b = in[(i + 1) % n];
    const bool ia = inside(a);
    const bool ib = inside(b);
    if (ia) out[m++] = a;
    if (ia != ib) {
      const double ca = axis == 0 ? a.u : a.v;
      const double cb = axis == 0 ? b.u : b.v;
      // One end is inside and the other is not, so cb - ca cannot be zero. For limit 3 and an edge
      // from 2.5 to 3.5, t is 0.5.
      const double t = (limit - ca) / (cb - ca);
      out[m++] = {a.u + t * (b.u - a.u), a.v + t * (b.v - a.v)};
    }
  }
  return m;
}

double polygon_area(const Point* p, int n) {
  // The cross products of neighbouring vertices sum to twice the signed area; the sign only tells
  // the winding direction and is dropped.
  double twice = 0;
  for (int i = 0; i < n; ++i) {
    const Point& a = p[i];
    const Point& b = p[(i + 1) % n];
    twice += a.u * b.v - b.u * a.v;
  }
  return std::fabs(twice) * 0.5;
}

}  // namespace

SpokeGeometry bound_look(const SpinnerLook& look) {
  SpokeGeometry g{};
  const double n = std::round(look.spokeCount);
  // The upper limit is tested before the cast, because converting a double that does not fit an
  // int64_t is undefined.
  g.count = !(n >= 2) ? 2 : n >= 2147483647.0 ? 2147483647 : static_cast<int64_t>(n);
  g.width = bounded(look.spokeWidth, 1);
  g.length = bounded(look.spokeLength, 1);
  g.outline = bounded(look.outlineWidth, 0);
  g.inner = bounded(look.innerRadius, 0);
  return g;
}

SpinnerFrame::SpinnerFrame()
    : alpha_(kFrameSize * kFrameSize), grey_(kFrameSize * kFrameSize), pixels_(kFrameSize * kFrameSize) {}

void SpinnerFrame::fill_rect(double cx, double cy, double cosA, double sinA, double x0, double y0, double x1,
                             double y1, float grey) {
  // Screen position of a local point: centre + rotation.
  auto to_screen = [&](double u, double v) { return Point{cx + u * cosA - v * sinA, cy + u * sinA + v * cosA}; };
  const Point corners[4] = {to_screen(x0, y0), to_screen(x1, y0), to_screen(x1, y1), to_screen(x0, y1)};
  double minX = corners[0].u, maxX = minX, minY = corners[0].v, maxY = minY;
  for (const Point& c : corners) {
    minX = std::min(minX, c.u);
    maxX = std::max(maxX, c.u);
    minY = std::min(minY, c.v);
    maxY = std::max(maxY, c.v);
  }
  // Whole pixels touched by the bounding box, cut to the frame: x from 127.3 to 130.2 gives
  // columns 127 to 130. A box outside the frame leaves the loops empty.
  const int px0 = static_cast<int>(std::max(0.0, std::floor(minX)));
  const int py0 = static_cast<int>(std::max(0.0, std::floor(minY)));
  const int px1 = static_cast<int>(std::min<double>(kFrameSize, std::ceil(maxX)));
  const int py1 = static_cast<int>(std::min<double>(kFrameSize, std::ceil(maxY)));
  for (int py = py0; py < py1; ++py) {
    for (int px = px0; px < px1; ++px) {
      // The pixel square in the rectangle's own axes (inverse rotation).
      Point sq[4];
      const double sx[4] = {0, 1, 1, 0};
      const double sy[4] = {0, 0, 1, 1};
      bool allInside = true;
      for (int k = 0; k < 4; ++k) {
        const double dx = px + sx[k] - cx;
        const double dy = py + sy[k] - cy;
        // Rotation keeps areas, so the area clipped in these axes is the pixel's coverage.
        sq[k] = {dx * cosA + dy * sinA, -dx * sinA + dy * cosA};
        // The rectangle is convex: with all four corners inside, the whole pixel is, and clipping
        // can be skipped.
        allInside = allInside && sq[k].u >= x0 && sq[k].u <= x1 && sq[k].v >= y0 && sq[k].v <= y1;
      }
      double coverage = 1;
      if (!allInside) {
        Point a[8], b[8];
        int n = clip(sq, 4, a, 0, x0, 1);
        n = clip(a, n, b, 0, x1, -1);
        n = clip(b, n, a, 1, y0, 1);
        n = clip(a, n, b, 1, y1, -1);
        coverage = n >= 3 ? std::min(1.0, polygon_area(b, n)) : 0;
      }
      if (coverage <= 0) continue;
      const size_t i = static_cast<size_t>(py) * kFrameSize + static_cast<size_t>(px);
      const float c = static_cast<float>(coverage);
      // White at coverage 0.25 over full black leaves alpha at 0.25 + 0.75 = 1 and makes grey
      // 0.25, which draw() packs as 0xFF404040.
      alpha_[i] = c + alpha_[i] * (1 - c);
      grey_[i] = grey * c + grey_[i] * (1 - c);
    }
  }
}

void SpinnerFrame::draw(const SpokeGeometry& g, double angleDegrees, const std::atomic<bool>* cancel) {
  std::fill(alpha_.begin(), alpha_.end(), 0.0f);
  std::fill(grey_.begin(), grey_.end(), 0.0f);
  if (!std::isfinite(angleDegrees)) angleDegrees = 0;
  const double centre = kFrameSize / 2.0;
  for (int64_t i = 0; i < g.count; ++i) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) break;
    const double degrees = static_cast<double>(i) * 360.0 / static_cast<double>(g.count) + angleDegrees;
    const double radians = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    if (g.outline > 0) {
      // With width 6, outline 2, length 24 and inner radius 0, black spans -5 to 5 by -2 to 26. It
      // is drawn first so that the white spoke lies on top.
      const double half = (g.width + 2 * g.outline) / 2;
      fill_rect(centre, centre, c, s, -half, g.inner - g.outline, half, g.inner + g.length + g.outline, 0.0f);
    }
    fill_rect(centre, centre, c, s, -g.width / 2, g.inner, g.width / 2, g.inner + g.length, 1.0f);
  }
  for (size_t i = 0; i < pixels_.size(); ++i) {
    const uint32_t a = static_cast<uint32_t>(std::lround(std::clamp(alpha_[i], 0.0f, 1.0f) * 255.0f));
    // Capping grey at alpha keeps the pixel validly premultiplied after the two are rounded
    // separately.
    const uint32_t v = std::min(a, static_cast<uint32_t>(std::lround(std::clamp(grey_[i], 0.0f, 1.0f) * 255.0f)));
    pixels_[i] = a << 24 | v << 16 | v << 8 | v;
  }
}

}  // namespace tavrin::platform::overlay
