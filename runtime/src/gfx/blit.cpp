// Textured drawing: sprites, surfaces and glyphs are parts of pixel grids
// mapped into the target by an affine map, sampled nearest or bilinear.
#include <numbers>

#include "gfx_internal.hpp"

namespace rt::gfx::detail {
namespace {

inline uint32_t tint_px(uint32_t s, uint32_t tr, uint32_t tg, uint32_t tb, uint32_t ta) {
  return pack(mul255(ch(s, 0), tr), mul255(ch(s, 1), tg), mul255(ch(s, 2), tb), mul255(ch(s, 3), ta));
}

// Bilinear sample at (u, v) in part coordinates (texel centres at +0.5),
// clamped to the part's edges.
uint32_t bilinear(const Texture& t, int px, int py, int pw, int ph, double u, double v) {
  double fu = u - 0.5, fv = v - 0.5;
  double bu = std::floor(fu), bv = std::floor(fv);
  auto wu = static_cast<uint32_t>((fu - bu) * 256.0), wv = static_cast<uint32_t>((fv - bv) * 256.0);
  int x0 = std::clamp(static_cast<int>(bu), 0, pw - 1), x1 = std::clamp(static_cast<int>(bu) + 1, 0, pw - 1);
  int y0 = std::clamp(static_cast<int>(bv), 0, ph - 1), y1 = std::clamp(static_cast<int>(bv) + 1, 0, ph - 1);
  auto at = [&](int x, int y) {
    return t.px[static_cast<size_t>(py + y) * static_cast<size_t>(t.w) + static_cast<size_t>(px + x)];
  };
  uint32_t p00 = at(x0, y0), p10 = at(x1, y0), p01 = at(x0, y1), p11 = at(x1, y1);
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    uint32_t top = ch(p00, i) * (256 - wu) + ch(p10, i) * wu;
    uint32_t bot = ch(p01, i) * (256 - wu) + ch(p11, i) * wu;
    out |= ((top * (256 - wv) + bot * wv + 32768) >> 16) << (8 * i);
  }
  return out;
}

// TintAt(u, v) gives the tint (colour | alpha << 24) at part coordinates.
template <class TintAt>
void blit(const Texture& tex, int ppx, int ppy, int pw, int ph, const Affine& local, bool plain, TintAt tint_at) {
  Canvas cv;
  if (!tex.px || pw <= 0 || ph <= 0 || !current_canvas(cv)) return;
  Affine full = local.then(cv.m);
  if (!full.invertible()) return;
  double xs[4], ys[4];
  full.apply(0, 0, xs[0], ys[0]);
  full.apply(pw, 0, xs[1], ys[1]);
  full.apply(pw, ph, xs[2], ys[2]);
  full.apply(0, ph, xs[3], ys[3]);
  auto lim = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
  Clip box{lim(std::floor(std::min({xs[0], xs[1], xs[2], xs[3]}))), lim(std::floor(std::min({ys[0], ys[1], ys[2], ys[3]}))),
           lim(std::ceil(std::max({xs[0], xs[1], xs[2], xs[3]}))), lim(std::ceil(std::max({ys[0], ys[1], ys[2], ys[3]})))};
  box = box.intersect(cv.clip);
  if (box.empty()) return;
  Affine inv = full.inverse();
  // Sampling lands on texel centres when the map is a whole-pixel shift.
  bool exact = full.axis_aligned() && std::fabs(full.a) == 1 && std::fabs(full.d) == 1 &&
               full.tx == std::floor(full.tx) && full.ty == std::floor(full.ty);
  bool linear = state().texfilter && !exact;
  Painter paint;
  const size_t tw = static_cast<size_t>(tex.w);

  if (full.axis_aligned() && !linear) {
    // Nearest, no rotation: one texel column per target column, one row per row.
    std::vector<int> cols(static_cast<size_t>(box.x1 - box.x0));
    int first = -1, last = -1;
    for (int px = box.x0; px < box.x1; ++px) {
      double u = std::floor(inv.a * (px + 0.5) + inv.tx);
      int iu = (u >= 0 && u < pw) ? static_cast<int>(u) : -1;
      cols[static_cast<size_t>(px - box.x0)] = iu;
      if (iu >= 0) {
        if (first < 0) first = px;
        last = px;
      }
    }
    if (first < 0) return;
    for (int py = box.y0; py < box.y1; ++py) {
      double v = std::floor(inv.d * (py + 0.5) + inv.ty);
      if (!(v >= 0 && v < ph)) continue;
      const uint32_t* src = tex.px + (static_cast<size_t>(ppy) + static_cast<size_t>(v)) * tw + static_cast<size_t>(ppx);
      uint32_t* row = cv.px + static_cast<size_t>(py) * static_cast<size_t>(cv.w);
      const int* ci = cols.data() - box.x0;
      if (plain && paint.fast && !paint.shaded) {
        for (int px = first; px <= last; ++px) {
          int iu = ci[px];
          if (iu < 0) continue;
          uint32_t s = src[iu];
          uint32_t sa = s >> 24;
          if (sa == 255) row[px] = s;
          else if (sa != 0) row[px] = blend_normal(row[px], s);
        }
      } else {
        for (int px = first; px <= last; ++px) {
          int iu = ci[px];
          if (iu < 0) continue;
          uint32_t t = tint_at(iu + 0.5, v + 0.5);
          uint32_t s = tint_px(src[iu], ch(t, 0), ch(t, 1), ch(t, 2), ch(t, 3));
          paint.put(row + px, s);
        }
      }
    }
    return;
  }

  for (int py = box.y0; py < box.y1; ++py) {
    double u, v;
    inv.apply(box.x0 + 0.5, py + 0.5, u, v);
    uint32_t* row = cv.px + static_cast<size_t>(py) * static_cast<size_t>(cv.w);
    for (int px = box.x0; px < box.x1; ++px, u += inv.a, v += inv.b) {
      if (!(u >= 0 && u < pw && v >= 0 && v < ph)) continue;
      uint32_t s;
      if (linear) {
        s = bilinear(tex, ppx, ppy, pw, ph, u, v);
      } else {
        s = tex.px[(static_cast<size_t>(ppy) + static_cast<size_t>(v)) * tw + static_cast<size_t>(ppx) +
                   static_cast<size_t>(u)];
      }
      if (!plain) {
        uint32_t t = tint_at(u, v);
        s = tint_px(s, ch(t, 0), ch(t, 1), ch(t, 2), ch(t, 3));
      }
      paint.put(row + px, s);
    }
  }
}

}  // namespace

void draw_texture(const Texture& tex, int px, int py, int pw, int ph, const Affine& local, Colour tint,
                  double alpha) {
  uint32_t t = (tint.bgr & 0xFFFFFFu) | (alpha_byte(alpha) << 24);
  if ((t >> 24) == 0 && state().blend.plain_normal()) return;
  blit(tex, px, py, pw, ph, local, t == 0xFFFFFFFFu, [t](double, double) { return t; });
}

void draw_texture_tinted(const Texture& tex, int px, int py, int pw, int ph, const Affine& local,
                         const CornerTint& tint, double alpha) {
  uint32_t a = alpha_byte(alpha);
  if (a == 0 && state().blend.plain_normal()) return;
  if (tint.c[0] == tint.c[1] && tint.c[1] == tint.c[2] && tint.c[2] == tint.c[3]) {
    draw_texture(tex, px, py, pw, ph, local, tint.c[0], alpha);
    return;
  }
  blit(tex, px, py, pw, ph, local, false, [&](double u, double v) {
    double s = std::clamp((u - tint.bx) / tint.bw, 0.0, 1.0), t = std::clamp((v - tint.by) / tint.bh, 0.0, 1.0);
    uint32_t out = a << 24;
    for (int i = 0; i < 3; ++i) {
      double top = ch(tint.c[0].bgr, i) * (1 - s) + ch(tint.c[1].bgr, i) * s;
      double bot = ch(tint.c[3].bgr, i) * (1 - s) + ch(tint.c[2].bgr, i) * s;
      out |= static_cast<uint32_t>(std::lround(top * (1 - t) + bot * t)) << (8 * i);
    }
    return out;
  });
}

void rotation(double degrees, double& co, double& si) {
  // Quarter turns are exact, so rotated pixels land on whole pixels.
  double q = degrees / 90.0;
  if (q == std::floor(q) && std::fabs(q) < 1e9) {
    static constexpr double kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, 1, 0, -1};
    auto k = static_cast<size_t>(((static_cast<int64_t>(q) % 4) + 4) % 4);
    co = kCos[k];
    si = kSin[k];
    return;
  }
  double rad = degrees * std::numbers::pi / 180.0;
  co = std::cos(rad);
  si = std::sin(rad);
}

Affine placement(double x, double y, double ox, double oy, double xscale, double yscale, double rot) {
  double co, si;
  rotation(rot, co, si);
  // Scale about the origin, rotate counter-clockwise on screen (y points down), move to (x, y).
  Affine to_origin{xscale, 0, 0, yscale, -ox * xscale, -oy * yscale};
  Affine rotate{co, -si, si, co, x, y};
  return to_origin.then(rotate);
}

}  // namespace rt::gfx::detail
