// Shape primitives. Every shape is a coverage test in draw coordinates: a
// pixel is drawn when its centre, mapped back into draw coordinates, lies
// inside the shape.
#include <new>
#include <numbers>
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "gfx_internal.hpp"

namespace rt::gfx::detail {
namespace {

struct Rgba {
  double r, g, b;
};
Rgba rgb(Colour c) {
  return {double(c.bgr & 0xFF), double((c.bgr >> 8) & 0xFF), double((c.bgr >> 16) & 0xFF)};
}
uint32_t to_px(const Rgba& c, uint32_t a) {
  auto q = [](double v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
  return pack(q(c.r), q(c.g), q(c.b), a);
}
Rgba lerp(const Rgba& x, const Rgba& y, double t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t};
}
uint32_t solid(Colour c, uint32_t a) { return (c.bgr & 0xFFFFFFu) | (a << 24); }

// A draw-space box inside which a shape covers nothing (the inside of an
// outline), so the fill can pass over it without asking.
struct Hole {
  bool on = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// While a line layer is filled (see draw_lines), the shapes go into its
// pixels, which stand for the box `box` of the target, instead of the
// target's own; everything else (map, clip) stays the target's.
struct Redirect {
  uint32_t* px = nullptr;
  Clip box;
};
const Redirect* redirect = nullptr;

// The canvas the shapes draw into, as current_canvas gives it, cut to the
// layer's box while one is filled.
bool canvas_now(Canvas& cv) {
  if (!current_canvas(cv)) return false;
  if (redirect) cv.clip = cv.clip.intersect(redirect->box);
  return true;
}
// Where pixel (x, y) of the canvas, inside its clip, is stored.
uint32_t* pixel_at(const Canvas& cv, int x, int y) {
  if (redirect) {
    const Clip& b = redirect->box;
    return redirect->px + static_cast<size_t>(y - b.y0) * static_cast<size_t>(b.x1 - b.x0) +
           static_cast<size_t>(x - b.x0);
  }
  return cv.px + static_cast<size_t>(y) * static_cast<size_t>(cv.w) + x;
}

// Runs cover(x, y, src) for every pixel of the canvas whose centre maps into
// the draw-space box; cover returns whether the pixel is in, and its colour.
// Pixels whose centres fall in the hole are passed over (rows must map to
// constant draw-space y for that): their centres still advance by the same
// additions, so every other pixel sees exactly the coordinates it would.
// The canvas pixels a shape within the draw-space box may touch (a pixel of
// margin round the mapped box); false when there are none.
bool fill_box(const Canvas& cv, double bx0, double by0, double bx1, double by1, Clip& box) {
  double xs[4], ys[4];
  cv.m.apply(bx0, by0, xs[0], ys[0]);
  cv.m.apply(bx1, by0, xs[1], ys[1]);
  cv.m.apply(bx1, by1, xs[2], ys[2]);
  cv.m.apply(bx0, by1, xs[3], ys[3]);
  double mnx = std::min({xs[0], xs[1], xs[2], xs[3]}), mxx = std::max({xs[0], xs[1], xs[2], xs[3]});
  double mny = std::min({ys[0], ys[1], ys[2], ys[3]}), mxy = std::max({ys[0], ys[1], ys[2], ys[3]});
  box = Clip{to_int(std::floor(mnx) - 1), to_int(std::floor(mny) - 1), to_int(std::ceil(mxx) + 1),
             to_int(std::ceil(mxy) + 1)}
            .intersect(cv.clip);
  return !box.empty();
}

template <class Cover>
void fill(double bx0, double by0, double bx1, double by1, Cover cover, Hole hole = {}) {
  Canvas cv;
  if (!canvas_now(cv) || !cv.m.invertible()) return;
  Clip box;
  if (!fill_box(cv, bx0, by0, bx1, by1, box)) return;
  Affine inv = cv.m.inverse();
  Painter paint;
  const bool holed = hole.on && inv.b == 0 && inv.a > 0;
  for (int py = box.y0; py < box.y1; ++py) {
    double x, y;
    inv.apply(box.x0 + 0.5, py + 0.5, x, y);
    uint32_t* row = pixel_at(cv, box.x0, py);
    const bool skip = holed && y >= hole.y0 && y < hole.y1;
    for (int px = box.x0; px < box.x1;) {
      if (skip && x >= hole.x0 && x < hole.x1) {
        // With a step of 1 and centres on halves the sums are exact, so the
        // whole run can be jumped; otherwise step through it by additions.
        if (inv.a == 1 && x * 2 == std::floor(x * 2) && std::fabs(x) < 0x1p40 &&
            std::fabs(hole.x1) < 0x1p40) {
          const int n = std::max(1, std::min(box.x1 - px, static_cast<int>(std::ceil(hole.x1 - x))));
          px += n;
          x += n;
        } else {
          ++px, x += inv.a, y += inv.b;
        }
        continue;
      }
      uint32_t src;
      if (cover(x, y, src)) paint.put(row + (px - box.x0), src);
      ++px, x += inv.a, y += inv.b;
    }
  }
}

// Columns [lo, hi) of a pixel row less its columns [hlo, hhi).
struct Runs {
  int lo, hi, hlo, hhi;
};

// As fill, for a shape whose inside on every pixel row is given as runs of
// columns, with a canvas that maps draw-space rows to pixel rows, unturned
// and unmirrored. `row_runs(y, xs, n)` gives the runs of the row at
// draw-space y, whose column centres are xs[0..n) (summed as fill sums them,
// so a test there sees exactly fill's coordinates); the runs are painted
// whole: one colour (`colour` gives it for every pixel when `uniform`)
// blends as a run. False (nothing drawn) when the canvas does not fit; the
// caller then uses fill.
template <class RowRuns, class ColourAt>
bool paint_runs(double bx0, double by0, double bx1, double by1, RowRuns row_runs, bool uniform,
                ColourAt colour) {
  Canvas cv;
  if (!canvas_now(cv) || !cv.m.invertible()) return true;
  Affine inv = cv.m.inverse();
  if (inv.b != 0 || inv.c != 0 || !(inv.a > 0) || !std::isfinite(inv.a) || !std::isfinite(inv.tx) ||
      !std::isfinite(inv.d) || !std::isfinite(inv.ty))
    return false;
  Clip box;
  if (!fill_box(cv, bx0, by0, bx1, by1, box)) return true;
  static thread_local std::vector<double> xs;
  xs.resize(static_cast<size_t>(box.x1 - box.x0));
  {
    double x, y;
    inv.apply(box.x0 + 0.5, box.y0 + 0.5, x, y);
    for (double& c : xs) c = x, x += inv.a;
  }
  Painter paint;
  const bool fast = paint.fast && !paint.shaded;
  const int n = static_cast<int>(xs.size());
  auto paint_run = [&](uint32_t* row, double y, int from, int to) {
    if (from >= to) return;
    if (uniform && fast) {
      const uint32_t c = colour(xs[static_cast<size_t>(from)], y);
      // Opaque: the colour itself (what the blend gives), without the call
      // for runs of a few pixels.
      if ((c >> 24) == 255)
        std::fill(row + from, row + to, c);
      else
        blend_fill_normal(row + from, c, static_cast<size_t>(to - from));
      return;
    }
    for (int k = from; k < to; ++k) paint.put(row + k, colour(xs[static_cast<size_t>(k)], y));
  };
  for (int py = box.y0; py < box.y1; ++py) {
    double x, y;
    inv.apply(box.x0 + 0.5, py + 0.5, x, y);
    const Runs r = row_runs(y, xs.data(), n);
    uint32_t* row = pixel_at(cv, box.x0, py);
    paint_run(row, y, r.lo, std::min(r.hlo, r.hi));
    paint_run(row, y, r.hhi, r.hi);
  }
  return true;
}

// As paint_runs, for a shape whose inside on every pixel row is one run of
// columns (`in`), less the run of an inner shape (`hole_in`, when given).
// The tests are asked only from the ends of a row inwards until they hold.
// Rows of one `row_kind` (0-3; -1 for none) have the same runs, so those are
// found once.
template <class In, class HoleIn, class ColourAt, class RowKind>
bool fill_runs(double bx0, double by0, double bx1, double by1, In in, HoleIn hole_in, bool holed,
               bool uniform, ColourAt colour, RowKind row_kind) {
  auto runs_of = [&](double y, const double* xs, int n) {
    Runs r{0, n, n, n};
    while (r.lo < n && !in(xs[r.lo], y)) ++r.lo;
    if (r.lo == n) return r;
    while (!in(xs[r.hi - 1], y)) --r.hi;
    r.hlo = r.hhi = holed ? r.lo : r.hi;
    while (r.hlo < r.hi && !hole_in(xs[r.hlo], y)) ++r.hlo;
    if (r.hlo == r.hi) return r.hhi = r.hi, r;
    r.hhi = r.hi;
    while (!hole_in(xs[r.hhi - 1], y)) --r.hhi;
    return r;
  };
  Runs known[4];
  bool have[4] = {false, false, false, false};
  auto row_runs = [&](double y, const double* xs, int n) {
    const int kind = row_kind(y);
    if (kind < 0 || kind >= 4) return runs_of(y, xs, n);
    if (!have[kind]) known[kind] = runs_of(y, xs, n), have[kind] = true;
    return known[kind];
  };
  return paint_runs(bx0, by0, bx1, by1, row_runs, uniform, colour);
}

// Fills the draw-space rectangle [x0, x1) x [y0, y1) with one colour.
void fill_rect_solid(double x0, double y0, double x1, double y1, uint32_t src) {
  Canvas cv;
  if (!canvas_now(cv)) return;
  if (!cv.m.axis_aligned()) {
    fill(x0, y0, x1, y1, [&](double x, double y, uint32_t& s) {
      s = src;
      return x >= x0 && x < x1 && y >= y0 && y < y1;
    });
    return;
  }
  Clip box;
  axis_range(cv.m.a, cv.m.tx, x0, x1, box.x0, box.x1);
  axis_range(cv.m.d, cv.m.ty, y0, y1, box.y0, box.y1);
  box = box.intersect(cv.clip);
  if (box.empty()) return;
  Painter paint;
  bool fast = paint.fast && !paint.shaded;
  const auto n = static_cast<size_t>(box.x1 - box.x0);
  // One colour whose blend leaves a fixed value in every written channel:
  // opaque in normal mode (the colour), white opaque subtracted or any
  // colour with both factors zero (zero).
  const uint32_t mask = paint.bs.write_mask;
  bool fixed = false;
  uint32_t value = 0;
  if (!paint.shaded && !fast && (src >> 24) == 255) {
    if (paint.bs.normal_factors()) fixed = true, value = src & mask;
    if (paint.bs.src == bm_zero && paint.bs.dst == bm_inv_src_colour && src == 0xFFFFFFFFu) fixed = true;
  }
  if (!paint.shaded && paint.bs.src == bm_zero && paint.bs.dst == bm_zero) fixed = true, value = 0;
  for (int py = box.y0; py < box.y1; ++py) {
    uint32_t* row = pixel_at(cv, box.x0, py);
    if (fast)
      blend_fill_normal(row, src, n);
    else if (fixed)
      for (size_t k = 0; k < n; ++k) row[k] = value | (row[k] & ~mask);
    else
      for (size_t k = 0; k < n; ++k) paint.put(row + k, src);
  }
}

// The first column of [lo, hi] from which in(i) holds, where in holds on the
// columns from one on and fails before it; searched from column g (rounded
// down, within [lo, hi]), so that a good guess costs two tests.
template <class In>
int first_from(int lo, int hi, double g, In in) {
  int k = !(g > lo) ? lo : g > hi ? hi : static_cast<int>(g);
  if (k < hi && !in(k)) {
    do ++k;
    while (k < hi && !in(k));
  } else {
    while (k > lo && in(k - 1)) --k;
  }
  return k;
}

// Lines with an end or a half width this far out keep the per-pixel test.
constexpr double kFar = 0x1p40;

// A line between pixel centres, `w` wide, reaching half a pixel past both ends.
void line(double x1, double y1, double x2, double y2, double w, Colour c1, Colour c2) {
  uint32_t a = alpha_byte(state().alpha);
  if (a == 0 && state().blend.plain_normal()) return;
  double ax = x1 + 0.5, ay = y1 + 0.5, bx = x2 + 0.5, by = y2 + 0.5;
  double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
  double ux = len > 0 ? dx / len : 1, uy = len > 0 ? dy / len : 0;
  double hw = w > 0 ? w / 2 : 0.0;  // NaN and negative widths: zero
  if (c1 == c2 && (len == 0 || ux == 0 || uy == 0)) {
    // Axis-aligned in draw space: a rectangle.
    double lx0 = std::min(ax, bx), lx1 = std::max(ax, bx), ly0 = std::min(ay, by), ly1 = std::max(ay, by);
    if (uy == 0)
      fill_rect_solid(lx0 - 0.5, ly0 - hw, lx1 + 0.5, ly1 + hw, solid(c1, a));
    else
      fill_rect_solid(lx0 - hw, ly0 - 0.5, lx1 + hw, ly1 + 0.5, solid(c1, a));
    return;
  }
  Rgba k1 = rgb(c1), k2 = rgb(c2);
  double ext = hw + 0.5;
  const double bx0 = std::min(ax, bx) - ext, by0 = std::min(ay, by) - ext, bx1 = std::max(ax, bx) + ext,
               by1 = std::max(ay, by) + ext;
  // A pixel is in when its centre lies along the line within half a pixel
  // past the ends (u) and across it within half the width (v).
  auto along = [&](double x, double y) { return (x - ax) * ux + (y - ay) * uy; };
  auto colour = [&](double x, double y) {
    return to_px(lerp(k1, k2, len > 0 ? std::clamp(along(x, y) / len, 0.0, 1.0) : 0.0), a);
  };
  // Every row crosses the line in one run. Each of the four bounds, tested
  // at the row's summed centres, holds on one side of a column and fails on
  // the other (u and v are computed by rounded steps that keep their order
  // in x), so the run is found from where each bound is worked out to change
  // with a few tests there, exactly the pixels the per-pixel test takes.
  // Lines with an end far out of range keep that test.
  const bool spans = std::fabs(ax) < kFar && std::fabs(ay) < kFar && std::fabs(bx) < kFar &&
                     std::fabs(by) < kFar && hw < kFar;
  if (spans) {
    const uint32_t flat = to_px(k1, a);
    const double rux = ux != 0 ? 1 / ux : 0, ruy = uy != 0 ? 1 / uy : 0;
    double rstep = 0;  // columns per draw-space unit, from the first row
    // Where the two sides cross a row, as columns from the first one past
    // the change (a start for the search): gn0 + y * gdy and gf0 + y * gdy.
    double gn0 = 0, gf0 = 0, gdy = 0;
    auto row_runs = [&](double y, const double* xs, int n) {
      if (rstep == 0) {
        rstep = n > 1 ? 1 / (xs[1] - xs[0]) : 1;
        gdy = ux * ruy * rstep;
        gn0 = (ax + (hw - ay * ux) * ruy - xs[0]) * rstep + 1;
        gf0 = (ax + (-hw - ay * ux) * ruy - xs[0]) * rstep + 1;
      }
      const double qu = (y - ay) * uy, qv = (y - ay) * ux;
      int lo = 0, hi = n;
      // One bound: `holds(x)` with `slope` the sign of its change in x (0:
      // the same on the whole row), worked out to change near x = ax + num
      // * rden. Rising bounds raise lo, falling ones lower hi.
      auto bound = [&](auto holds, double slope, double num, double rden) {
        if (lo >= hi) return;
        if (slope == 0) {
          if (!holds(xs[lo])) hi = lo;
          return;
        }
        // The first column past the worked-out change, as a start only.
        const double g = (ax + num * rden - xs[0]) * rstep + 1;
        const int k = first_from(lo, hi, g, [&](int i) { return holds(xs[i]) == (slope > 0); });
        if (slope > 0)
          lo = k;
        else
          hi = k;
      };
      auto u = [&](double x) { return (x - ax) * ux + qu; };
      auto v = [&](double x) { return -(x - ax) * uy + qv; };
      auto after_start = [&](double x) { return !(u(x) < -0.5); };
      auto before_end = [&](double x) { return !(u(x) >= len + 0.5); };
      auto near_side = [&](double x) { return !(v(x) < -hw); };
      auto far_side = [&](double x) { return !(v(x) >= hw); };
      if (uy != 0) {
        // The two sides' columns found each on the whole row, apart (the
        // run is where both hold), so that neither waits for the other.
        // v falls with x when uy > 0: the far side then holds from lo on
        // and the near side up to hi; the other way round when uy < 0.
        const double dg = y * gdy;
        if (uy > 0) {
          lo = first_from(0, n, gf0 + dg, [&](int i) { return far_side(xs[i]); });
          hi = first_from(0, n, gn0 + dg, [&](int i) { return !near_side(xs[i]); });
        } else {
          lo = first_from(0, n, gn0 + dg, [&](int i) { return near_side(xs[i]); });
          hi = first_from(0, n, gf0 + dg, [&](int i) { return !far_side(xs[i]); });
        }
      } else {
        bound(near_side, -uy, qv + hw, ruy);
        bound(far_side, uy, qv - hw, ruy);
      }
      // Both ends of the run across the line between the caps: so is all of
      // it (each cap bound holds on one side of a column). u rises with x
      // when ux > 0 (falls when ux < 0), so the start cap holds at the
      // run's low (high) end when it holds at the other, and the end cap
      // the other way round: one test at each end tells.
      const bool inside = lo < hi && (ux > 0   ? after_start(xs[lo]) && before_end(xs[hi - 1])
                                      : ux < 0 ? after_start(xs[hi - 1]) && before_end(xs[lo])
                                               : after_start(xs[lo]) && before_end(xs[lo]));
      if (!inside) {
        bound(after_start, ux, -0.5 - qu, rux);
        bound(before_end, -ux, len + 0.5 - qu, rux);
      }
      hi = std::max(lo, hi);
      return Runs{lo, hi, hi, hi};
    };
    const bool drawn = c1 == c2 ? paint_runs(bx0, by0, bx1, by1, row_runs, true,
                                             [&](double, double) { return flat; })
                                : paint_runs(bx0, by0, bx1, by1, row_runs, false, colour);
    if (drawn) return;
  }
  fill(bx0, by0, bx1, by1, [&](double x, double y, uint32_t& s) {
    double u = along(x, y), v = -(x - ax) * uy + (y - ay) * ux;
    if (u < -0.5 || u >= len + 0.5 || v < -hw || v >= hw) return false;
    s = colour(x, y);
    return true;
  });
}

// Opaque lines in plain normal blending leave on every pixel they cover the
// colour of the last line there, whatever was under it, and every other
// pixel as it was. So a list of them drawn once into a transparent layer,
// then laid over the target, gives exactly the pixels drawing them there
// gives; while the lines, their width and the target's size, clip and map
// stay the same, the layer is laid again instead. A few are kept (a frame
// may draw more than one list).
struct LineLayer {
  std::vector<LineSegment> lines;
  double w = 0;
  int cw = 0, ch = 0;  // 0: holds nothing
  Clip clip;
  Affine m;
  Clip box;                  // the target pixels the lines may touch
  std::vector<uint32_t> px;  // the box's pixels, 0 where no line is
  uint64_t used = 0;
};
// Shorter lists are drawn as they are; a layer holds at most 2^23 pixels
// (32 MiB, a 3840 x 2160 window), larger boxes are drawn as they are too. So
// are lists too sparse to gain: laying a pixel costs about a sixteenth of
// filling a line's row, so the lines must cross at least one row in sixteen
// of the box's pixels.
constexpr std::size_t kLayerMinLines = 64, kLayerCount = 2, kLayerMaxPixels = std::size_t{1} << 23;
constexpr std::size_t kLayerPixelsPerRow = 16;

bool same_bits(double p, double q) { return std::bit_cast<uint64_t>(p) == std::bit_cast<uint64_t>(q); }
bool same_map(const Affine& p, const Affine& q) {
  return same_bits(p.a, q.a) && same_bits(p.b, q.b) && same_bits(p.c, q.c) && same_bits(p.d, q.d) &&
         same_bits(p.tx, q.tx) && same_bits(p.ty, q.ty);
}
bool same_lines(const std::vector<LineSegment>& p, const std::vector<LineSegment>& q) {
  if (p.size() != q.size()) return false;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (!same_bits(p[i].x1, q[i].x1) || !same_bits(p[i].y1, q[i].y1) || !same_bits(p[i].x2, q[i].x2) ||
        !same_bits(p[i].y2, q[i].y2) || p[i].colour != q[i].colour)
      return false;
  return true;
}

// The canvas pixels line() may touch for g: its fill box, or the whole clip
// for an end or a width out of the span range.
Clip line_reach(const Canvas& cv, const LineSegment& g, double hw) {
  const double ax = g.x1 + 0.5, ay = g.y1 + 0.5, bx = g.x2 + 0.5, by = g.y2 + 0.5;
  if (!(std::fabs(ax) < kFar && std::fabs(ay) < kFar && std::fabs(bx) < kFar && std::fabs(by) < kFar &&
        hw < kFar))
    return cv.clip;
  const double ext = hw + 0.5;
  Clip box;
  if (!fill_box(cv, std::min(ax, bx) - ext, std::min(ay, by) - ext, std::max(ax, bx) + ext,
                std::max(ay, by) + ext, box))
    return {};
  return box;
}

// Lays a row of layer pixels over the target's: a pixel whose alpha is 255
// replaces the target's, a 0 leaves it (normal blending of pixels that are
// one or the other).
#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target("avx2"))) size_t lay_row_avx2(uint32_t* d, const uint32_t* s, size_t n) {
  size_t i = 0;
  // The selection by each pixel's top bit, without a branch.
  for (; i + 8 <= n; i += 8) {
    const __m256 sv = _mm256_loadu_ps(reinterpret_cast<const float*>(s + i));
    const __m256 dv = _mm256_loadu_ps(reinterpret_cast<const float*>(d + i));
    _mm256_storeu_ps(reinterpret_cast<float*>(d + i), _mm256_blendv_ps(dv, sv, sv));
  }
  return i;
}
#endif
void lay_row(uint32_t* d, const uint32_t* s, size_t n) {
  size_t i = 0;
#if defined(__GNUC__) && defined(__x86_64__)
  if (use_avx2()) i = lay_row_avx2(d, s, n);
#endif
  for (; i < n; ++i)
    if (s[i] != 0) d[i] = s[i];
}

// Draws the lines, each as line(..., w, colour, colour), in order; through a
// kept layer when they are opaque and blended plainly.
void draw_lines(const std::vector<LineSegment>& list, double w) {
  auto direct = [&] {
    for (const LineSegment& g : list) line(g.x1, g.y1, g.x2, g.y2, w, g.colour, g.colour);
  };
  const State& st = state();
  Canvas cv;
  if (list.size() < kLayerMinLines || alpha_byte(st.alpha) != 255 || !st.blend.plain_normal() ||
      st.shader.id >= 0 || !current_canvas(cv) || !cv.m.invertible() || cv.clip.empty())
    return direct();
  static std::vector<LineLayer> layers;
  static uint64_t tick = 0;
  LineLayer* layer = nullptr;
  for (LineLayer& l : layers)
    if (l.cw == cv.w && l.ch == cv.h && l.clip == cv.clip && same_map(l.m, cv.m) && same_bits(l.w, w) &&
        same_lines(l.lines, list)) {
      layer = &l;
      break;
    }
  if (!layer) {
    // The union of the lines' boxes, a pixel wider, within the clip, and
    // the rows the lines' boxes cross.
    const double hw = w > 0 ? w / 2 : 0.0;
    Clip box{cv.clip.x1, cv.clip.y1, cv.clip.x0, cv.clip.y0};
    size_t rows = 0;
    for (const LineSegment& g : list) {
      const Clip r = line_reach(cv, g, hw);
      if (r.empty()) continue;
      box = {std::min(box.x0, r.x0), std::min(box.y0, r.y0), std::max(box.x1, r.x1), std::max(box.y1, r.y1)};
      rows += static_cast<size_t>(r.y1 - r.y0);
    }
    box = box.empty() ? Clip{} : Clip{box.x0 - 1, box.y0 - 1, box.x1 + 1, box.y1 + 1}.intersect(cv.clip);
    const size_t area =
        box.empty() ? 0 : static_cast<size_t>(box.x1 - box.x0) * static_cast<size_t>(box.y1 - box.y0);
    if (area > kLayerMaxPixels || rows * kLayerPixelsPerRow < area) return direct();
    if (layers.size() < kLayerCount) {
      layer = &layers.emplace_back();
    } else {
      layer = &*std::min_element(layers.begin(), layers.end(),
                                 [](const LineLayer& p, const LineLayer& q) { return p.used < q.used; });
    }
    LineLayer& l = *layer;
    l.cw = 0;
    l.box = box;
    try {
      l.px.assign(area, 0);
    } catch (const std::bad_alloc&) {
      l.px = {};
      return direct();
    }
    if (!box.empty()) {
      const Redirect into{l.px.data(), box};
      struct Restore {
        ~Restore() { redirect = nullptr; }
      } restore;
      redirect = &into;
      direct();
    }
    l.lines = list;
    l.w = w;
    l.clip = cv.clip;
    l.m = cv.m;
    l.cw = cv.w;
    l.ch = cv.h;
  }
  layer->used = ++tick;
  const Clip& b = layer->box;
  if (b.empty()) return;
  const auto bw = static_cast<size_t>(b.x1 - b.x0);
  for (int y = b.y0; y < b.y1; ++y)
    lay_row(pixel_at(cv, b.x0, y), layer->px.data() + static_cast<size_t>(y - b.y0) * bw, bw);
}

// Ellipse centred on (cx, cy) with radii (rx, ry): inside when the
// normalised distance is at most 1.
bool in_ellipse(double x, double y, double cx, double cy, double rx, double ry) {
  double nx = (x - cx) / rx, ny = (y - cy) / ry;
  return nx * nx + ny * ny <= 1.0;
}

void ellipse(double cx, double cy, double rx, double ry, Colour c1, Colour c2, bool outline) {
  uint32_t a = alpha_byte(state().alpha);
  rx = std::max(rx, 0.5);
  ry = std::max(ry, 0.5);
  Rgba k1 = rgb(c1), k2 = rgb(c2);
  double ext = 1;
  fill(cx - rx - ext, cy - ry - ext, cx + rx + ext, cy + ry + ext, [&](double x, double y, uint32_t& s) {
    if (outline) {
      if (!in_ellipse(x, y, cx, cy, rx + 0.5, ry + 0.5)) return false;
      if (rx > 0.5 && ry > 0.5 && in_ellipse(x, y, cx, cy, rx - 0.5, ry - 0.5)) {
        double nx = (x - cx) / (rx - 0.5), ny = (y - cy) / (ry - 0.5);
        if (nx * nx + ny * ny < 1.0) return false;
      }
    } else if (!in_ellipse(x, y, cx, cy, rx, ry)) {
      return false;
    }
    double nx = (x - cx) / rx, ny = (y - cy) / ry;
    s = to_px(lerp(k1, k2, std::clamp(std::sqrt(nx * nx + ny * ny), 0.0, 1.0)), a);
    return true;
  });
}

// Rounded rectangle covering [x0, x1) x [y0, y1) with corner radii (rx, ry).
// How the row at y crosses that rounded rectangle: 0 outside it, 1 through
// its straight sides (in where x0 <= x < x1, whatever y), -1 through a corner.
int roundrect_row(double y, double x0, double y0, double x1, double y1, double rx, double ry) {
  if (y < y0 || y >= y1) return 0;
  rx = std::min(rx, (x1 - x0) / 2);
  ry = std::min(ry, (y1 - y0) / 2);
  if (rx <= 0 || ry <= 0) return 1;
  return y < y0 + ry || y > y1 - ry ? -1 : 1;
}

bool in_roundrect(double x, double y, double x0, double y0, double x1, double y1, double rx, double ry) {
  if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
  rx = std::min(rx, (x1 - x0) / 2);
  ry = std::min(ry, (y1 - y0) / 2);
  if (rx <= 0 || ry <= 0) return true;
  double cx = x < x0 + rx ? x0 + rx : (x > x1 - rx ? x1 - rx : x);
  double cy = y < y0 + ry ? y0 + ry : (y > y1 - ry ? y1 - ry : y);
  if (cx == x || cy == y) return true;
  return in_ellipse(x, y, cx, cy, rx, ry);
}

void normalise(double& a, double& b) {
  if (a > b) std::swap(a, b);
}

}  // namespace
}  // namespace rt::gfx::detail

namespace rt {

using namespace gfx::detail;

namespace {

void clear(Colour c, double alpha) {
  Canvas cv;
  if (!current_canvas(cv)) return;
  uint32_t src = (c.bgr & 0xFFFFFFu) | (alpha_byte(alpha) << 24);
  uint32_t mask = state().blend.write_mask;
  for (int py = cv.clip.y0; py < cv.clip.y1; ++py) {
    uint32_t* row = cv.px + static_cast<size_t>(py) * static_cast<size_t>(cv.w);
    if (mask == 0xFFFFFFFFu)
      std::fill(row + cv.clip.x0, row + cv.clip.x1, src);
    else
      for (int px = cv.clip.x0; px < cv.clip.x1; ++px) row[px] = (src & mask) | (row[px] & ~mask);
  }
}

void rectangle(double x1, double y1, double x2, double y2, const Colour (&c)[4], bool outline) {
  normalise(x1, x2);
  normalise(y1, y2);
  uint32_t a = alpha_byte(state().alpha);
  double X1 = x2 + 1, Y1 = y2 + 1;
  bool one = c[0] == c[1] && c[1] == c[2] && c[2] == c[3];
  if (one) {
    uint32_t s = solid(c[0], a);
    if (!outline || x2 - x1 < 2 || y2 - y1 < 2) {
      fill_rect_solid(x1, y1, X1, Y1, s);
    } else {
      fill_rect_solid(x1, y1, X1, y1 + 1, s);
      fill_rect_solid(x1, y2, X1, Y1, s);
      fill_rect_solid(x1, y1 + 1, x1 + 1, y2, s);
      fill_rect_solid(x2, y1 + 1, X1, y2, s);
    }
    return;
  }
  Rgba k[4] = {rgb(c[0]), rgb(c[1]), rgb(c[2]), rgb(c[3])};
  double w = x2 - x1, h = y2 - y1;
  fill(x1, y1, X1, Y1, [&](double x, double y, uint32_t& s) {
    if (x < x1 || x >= X1 || y < y1 || y >= Y1) return false;
    if (outline && x >= x1 + 1 && x < x2 && y >= y1 + 1 && y < y2) return false;
    // Corner pixels carry the corner colours exactly.
    double u = w > 0 ? std::clamp((x - 0.5 - x1) / w, 0.0, 1.0) : 0;
    double v = h > 0 ? std::clamp((y - 0.5 - y1) / h, 0.0, 1.0) : 0;
    s = to_px(lerp(lerp(k[0], k[1], u), lerp(k[3], k[2], u), v), a);
    return true;
  });
}

void roundrect(double x1, double y1, double x2, double y2, double rx, double ry, Colour c1, Colour c2,
               bool outline) {
  normalise(x1, x2);
  normalise(y1, y2);
  uint32_t a = alpha_byte(state().alpha);
  Rgba k1 = rgb(c1), k2 = rgb(c2);
  double X1 = x2 + 1, Y1 = y2 + 1;
  double cx = (x1 + X1) / 2, cy = (y1 + Y1) / 2, hw = (X1 - x1) / 2, hh = (Y1 - y1) / 2;
  rx = std::max(rx, 0.0);
  ry = std::max(ry, 0.0);
  // An outline covers nothing between its corner columns inside its edges
  // (the inner test holds there); a unit of margin keeps clear of the edges.
  auto outer = [&](double x, double y) { return in_roundrect(x, y, x1, y1, X1, Y1, rx, ry); };
  auto inner = [&](double x, double y) {
    return in_roundrect(x, y, x1 + 1, y1 + 1, X1 - 1, Y1 - 1, rx - 1, ry - 1);
  };
  auto colour = [&](double x, double y) {
    double t = std::max(std::fabs(x - cx) / hw, std::fabs(y - cy) / hh);
    return to_px(lerp(k1, k2, std::clamp(t, 0.0, 1.0)), a);
  };
  // Each pixel row of a rounded rectangle is one run, and so is its inside:
  // the corner tests grow monotonically towards the middle columns.
  const bool finite = std::isfinite(x1) && std::isfinite(y1) && std::isfinite(X1) && std::isfinite(Y1) &&
                      std::isfinite(rx) && std::isfinite(ry);
  // Rows outside or through the sides of both shapes cover the same columns.
  auto row_kind = [&](double y) {
    int o = roundrect_row(y, x1, y1, X1, Y1, rx, ry);
    int i = outline ? roundrect_row(y, x1 + 1, y1 + 1, X1 - 1, Y1 - 1, rx - 1, ry - 1) : 0;
    return o < 0 || i < 0 ? -1 : 2 * o + i;
  };
  if (finite && fill_runs(x1, y1, X1, Y1, outer, inner, outline, c1 == c2, colour, row_kind)) return;
  Hole hole;
  if (outline) hole = {true, x1 + rx + 1, y1 + 1, X1 - rx - 1, Y1 - 1};
  fill(
      x1, y1, X1, Y1,
      [&](double x, double y, uint32_t& s) {
        if (!outer(x, y)) return false;
        if (outline && inner(x, y)) return false;
        s = colour(x, y);
        return true;
      },
      hole);
}

void triangle(double x1, double y1, double x2, double y2, double x3, double y3, Colour c1, Colour c2,
              Colour c3, bool outline) {
  if (outline) {
    line(x1, y1, x2, y2, 1, c1, c2);
    line(x2, y2, x3, y3, 1, c2, c3);
    line(x3, y3, x1, y1, 1, c3, c1);
    return;
  }
  uint32_t a = alpha_byte(state().alpha);
  double ax = x1 + 0.5, ay = y1 + 0.5, bx = x2 + 0.5, by = y2 + 0.5, cx = x3 + 0.5, cy = y3 + 0.5;
  double area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  if (area == 0) {
    line(x1, y1, x2, y2, 1, c1, c2);
    line(x2, y2, x3, y3, 1, c2, c3);
    return;
  }
  Rgba k1 = rgb(c1), k2 = rgb(c2), k3 = rgb(c3);
  fill(std::min({ax, bx, cx}), std::min({ay, by, cy}), std::max({ax, bx, cx}), std::max({ay, by, cy}),
       [&](double x, double y, uint32_t& s) {
         double w1 = ((bx - x) * (cy - y) - (by - y) * (cx - x)) / area;
         double w2 = ((cx - x) * (ay - y) - (cy - y) * (ax - x)) / area;
         double w3 = 1 - w1 - w2;
         const double eps = -1e-9;
         if (w1 < eps || w2 < eps || w3 < eps) return false;
         s = to_px({k1.r * w1 + k2.r * w2 + k3.r * w3, k1.g * w1 + k2.g * w2 + k3.g * w3,
                    k1.b * w1 + k2.b * w2 + k3.b * w3},
                   a);
         return true;
       });
}

constexpr double kRoundrectRadius = 10;

}  // namespace

void draw_clear(Colour c) {
  draw_call(
      "draw_clear", {num(c)}, {}, 0, [=] { clear(c, 1); }, Surface(), false);
}
void draw_clear_alpha(Colour c, double alpha) {
  draw_call(
      "draw_clear_alpha", {num(c), alpha}, {}, 0, [=] { clear(c, alpha); }, Surface(), false);
}

void draw_point(double x, double y) {
  draw_call("draw_point", {x, y}, {}, 0,
            [=] { fill_rect_solid(x, y, x + 1, y + 1, solid(state().colour, alpha_byte(state().alpha))); });
}
void draw_point_colour(double x, double y, Colour c) {
  draw_call("draw_point_colour", {x, y, num(c)}, {}, 0,
            [=] { fill_rect_solid(x, y, x + 1, y + 1, solid(c, alpha_byte(state().alpha))); });
}

void draw_line(double x1, double y1, double x2, double y2) {
  draw_call("draw_line", {x1, y1, x2, y2}, {}, 0,
            [=] { line(x1, y1, x2, y2, 1, state().colour, state().colour); });
}
void draw_line_colour(double x1, double y1, double x2, double y2, Colour c1, Colour c2) {
  draw_call("draw_line_colour", {x1, y1, x2, y2, num(c1), num(c2)}, {}, 0,
            [=] { line(x1, y1, x2, y2, 1, c1, c2); });
}
void draw_line_width(double x1, double y1, double x2, double y2, double w) {
  draw_call("draw_line_width", {x1, y1, x2, y2, w}, {}, 0,
            [=] { line(x1, y1, x2, y2, w, state().colour, state().colour); });
}
void draw_line_width_colour(double x1, double y1, double x2, double y2, double w, Colour c1, Colour c2) {
  draw_call("draw_line_width_colour", {x1, y1, x2, y2, w, num(c1), num(c2)}, {}, 0,
            [=] { line(x1, y1, x2, y2, w, c1, c2); });
}
void draw_line_width_colour_batch(const LineSegment* segments, std::size_t count, double w) {
  if (count == 0) return;
  if (state().recording)
    for (std::size_t i = 0; i < count; ++i) {
      const LineSegment& g = segments[i];
      const double one[] = {g.x1, g.y1, g.x2, g.y2, w, num(g.colour), num(g.colour)};
      record_call("draw_line_width_colour", one, std::size(one), {});
    }
  // The arguments tell one frame's batch from the next's.
  std::vector<double> args;
  args.reserve(5 * count + 1);
  args.push_back(w);
  for (std::size_t i = 0; i < count; ++i) {
    const LineSegment& g = segments[i];
    args.insert(args.end(), {g.x1, g.y1, g.x2, g.y2, num(g.colour)});
  }
  auto draw = [list = std::vector<LineSegment>(segments, segments + count), w] { draw_lines(list, w); };
  draw_call_args("draw_line_width_colour_batch", args.data(), args.size(), {}, 0, std::move(draw), Surface(), true,
                 false);
}

void draw_rectangle(double x1, double y1, double x2, double y2, bool outline) {
  draw_call("draw_rectangle", {x1, y1, x2, y2, double(outline)}, {}, 0, [=] {
    Colour c = state().colour;
    rectangle(x1, y1, x2, y2, {c, c, c, c}, outline);
  });
}
void draw_rectangle_colour(double x1, double y1, double x2, double y2, Colour c1, Colour c2, Colour c3,
                           Colour c4, bool outline) {
  draw_call("draw_rectangle_colour", {x1, y1, x2, y2, num(c1), num(c2), num(c3), num(c4), double(outline)},
            {}, 0, [=] {
              rectangle(x1, y1, x2, y2, {c1, c2, c3, c4}, outline);
            });
}

void draw_roundrect(double x1, double y1, double x2, double y2, bool outline) {
  draw_call("draw_roundrect", {x1, y1, x2, y2, double(outline)}, {}, 0, [=] {
    roundrect(x1, y1, x2, y2, kRoundrectRadius, kRoundrectRadius, state().colour, state().colour, outline);
  });
}
void draw_roundrect_ext(double x1, double y1, double x2, double y2, double xrad, double yrad, bool outline) {
  draw_call("draw_roundrect_ext", {x1, y1, x2, y2, xrad, yrad, double(outline)}, {}, 0,
            [=] { roundrect(x1, y1, x2, y2, xrad, yrad, state().colour, state().colour, outline); });
}
void draw_roundrect_colour_ext(double x1, double y1, double x2, double y2, double xrad, double yrad,
                               Colour c1, Colour c2, bool outline) {
  draw_call("draw_roundrect_colour_ext", {x1, y1, x2, y2, xrad, yrad, num(c1), num(c2), double(outline)}, {},
            0, [=] { roundrect(x1, y1, x2, y2, xrad, yrad, c1, c2, outline); });
}

void draw_circle(double x, double y, double r, bool outline) {
  draw_call("draw_circle", {x, y, r, double(outline)}, {}, 0,
            [=] { ellipse(x + 0.5, y + 0.5, r, r, state().colour, state().colour, outline); });
}
void draw_circle_colour(double x, double y, double r, Colour c1, Colour c2, bool outline) {
  draw_call("draw_circle_colour", {x, y, r, num(c1), num(c2), double(outline)}, {}, 0,
            [=] { ellipse(x + 0.5, y + 0.5, r, r, c1, c2, outline); });
}
void draw_ellipse(double x1, double y1, double x2, double y2, bool outline) {
  draw_call("draw_ellipse", {x1, y1, x2, y2, double(outline)}, {}, 0, [=]() mutable {
    normalise(x1, x2);
    normalise(y1, y2);
    ellipse((x1 + x2) / 2 + 0.5, (y1 + y2) / 2 + 0.5, (x2 - x1 + 1) / 2, (y2 - y1 + 1) / 2, state().colour,
            state().colour, outline);
  });
}

void draw_triangle(double x1, double y1, double x2, double y2, double x3, double y3, bool outline) {
  draw_call("draw_triangle", {x1, y1, x2, y2, x3, y3, double(outline)}, {}, 0, [=] {
    Colour c = state().colour;
    triangle(x1, y1, x2, y2, x3, y3, c, c, c, outline);
  });
}
void draw_triangle_colour(double x1, double y1, double x2, double y2, double x3, double y3, Colour c1,
                          Colour c2, Colour c3, bool outline) {
  draw_call("draw_triangle_colour", {x1, y1, x2, y2, x3, y3, num(c1), num(c2), num(c3), double(outline)}, {},
            0, [=] { triangle(x1, y1, x2, y2, x3, y3, c1, c2, c3, outline); });
}

}  // namespace rt
