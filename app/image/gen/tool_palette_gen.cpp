// Draws the image tab's tool palette sheet: 39 frames of 32 x 32 pixels in one
// row. Each tool has a pair, the "Cream" picture (dark strokes on a light
// button) at an even frame and the "Teal" picture (light strokes on a dark
// button) after it; the last frame is the highlight laid over a button.
//   tool_palette_gen <output.png>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kSize = 32;
constexpr int kFrames = 39;
constexpr int kSamples = 4;  // per pixel side, for smooth edges

struct Rgb {
  double r, g, b;
};
struct Scheme {
  Rgb face, edge, ink, accent;
};
const Scheme kCream{{0.96, 0.93, 0.86}, {0.74, 0.67, 0.55}, {0.27, 0.21, 0.15}, {0.72, 0.33, 0.24}};
const Scheme kTeal{{0.13, 0.29, 0.31}, {0.30, 0.50, 0.52}, {0.91, 0.95, 0.94}, {0.96, 0.70, 0.40}};

using Shape = std::function<bool(double, double)>;

double seg_dist(double x, double y, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}
Shape line(double ax, double ay, double bx, double by, double w) {
  return [=](double x, double y) { return seg_dist(x, y, ax, ay, bx, by) <= w / 2; };
}
Shape ring(double cx, double cy, double r, double w) {
  return [=](double x, double y) { return std::abs(std::hypot(x - cx, y - cy) - r) <= w / 2; };
}
Shape disc(double cx, double cy, double r) {
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; };
}
Shape box(double x0, double y0, double x1, double y1) {
  return [=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}
Shape frame(double x0, double y0, double x1, double y1, double w) {
  return [=](double x, double y) {
    return box(x0 - w / 2, y0 - w / 2, x1 + w / 2, y1 + w / 2)(x, y) &&
           !box(x0 + w / 2, y0 + w / 2, x1 - w / 2, y1 - w / 2)(x, y);
  };
}
Shape dashed_frame(double x0, double y0, double x1, double y1, double w) {
  return [=](double x, double y) {
    if (!frame(x0, y0, x1, y1, w)(x, y)) return false;
    const double along = (std::abs(y - y0) < w || std::abs(y - y1) < w) ? x : y;
    return std::fmod(along + 64, 5.0) < 3.0;
  };
}
Shape triangle(double ax, double ay, double bx, double by, double cx, double cy) {
  return [=](double x, double y) {
    auto side = [&](double px, double py, double qx, double qy) { return (qx - px) * (y - py) - (qy - py) * (x - px); };
    const double a = side(ax, ay, bx, by), b = side(bx, by, cx, cy), c = side(cx, cy, ax, ay);
    return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
  };
}

// A glyph: ink shapes and accent shapes.
struct Glyph {
  std::vector<Shape> ink, accent;
};

Glyph glyph_for(int pair) {
  switch (pair) {
    case 0:  // replace colour: one swatch turning into another
      return {{frame(17, 17, 25, 25, 2), line(9, 21, 14, 21, 2), triangle(14, 18, 14, 24, 16.5, 21)},
              {box(7, 7, 15, 15)}};
    case 2:  // line
      return {{line(9, 23, 23, 9, 2.5)}, {disc(9, 23, 2.6), disc(23, 9, 2.6)}};
    case 4:  // dropper
      return {{line(9, 23, 19, 13, 2.5), line(16, 10, 22, 16, 2.5)}, {disc(22.5, 9.5, 3.6), disc(8.5, 23.5, 1.6)}};
    case 6:  // pencil
      return {{line(12, 20, 22, 10, 5), triangle(7.5, 24.5, 9.5, 17.5, 14.5, 22.5)}, {line(20, 8, 24, 12, 5)}};
    case 8:  // fill: a tipped bucket and its drop
      return {{frame(9, 12, 19, 22, 2), line(9, 12, 14, 7, 2), line(19, 12, 14, 7, 2)}, {disc(23, 20, 2.6)}};
    case 10:  // grab: palm and fingers
      return {{disc(16, 20, 5.5), line(11, 18, 11, 11, 2.6), line(14.5, 17, 14.5, 8, 2.6), line(18, 17, 18, 9, 2.6),
               line(21, 18, 21, 12, 2.6)},
              {}};
    case 14:  // select: marching ants
      return {{dashed_frame(8, 9, 24, 23, 2)}, {}};
    case 16:  // magic wand
      return {{line(8, 24, 19, 13, 3)}, {line(22, 6, 22, 14, 1.8), line(18, 10, 26, 10, 1.8), disc(26, 17, 1.2)}};
    case 22:  // eraser
      return {{line(10, 22, 20, 12, 8.5)}, {line(17, 15, 21, 11, 8.5), line(7, 25, 25, 25, 1.5)}};
    case 24:  // magnifier
      return {{ring(14, 14, 6, 2.4), line(18.5, 18.5, 24, 24, 3.4)}, {disc(14, 14, 2)}};
    case 26:  // rectangle, outline
      return {{frame(8, 10, 24, 22, 2.4)}, {}};
    case 28:  // circle, outline
      return {{ring(16, 16, 8, 2.4)}, {}};
    case 30:  // rectangle, filled
      return {{frame(8, 10, 24, 22, 2.4)}, {box(9.5, 11.5, 22.5, 20.5)}};
    case 32:  // circle, filled
      return {{ring(16, 16, 8, 2.4)}, {disc(16, 16, 6.8)}};
    case 34:  // add text
      return {{line(9, 9, 23, 9, 3), line(16, 9, 16, 24, 3)}, {line(13, 24, 19, 24, 2)}};
    case 36:  // deconfetti: stray stitches swept away
      return {{line(8, 24, 20, 12, 2.4), line(17, 9, 23, 15, 2.4)},
              {disc(10, 10, 1.8), disc(24, 22, 1.8), disc(20, 25, 1.4), disc(6, 16, 1.4)}};
    default:  // frames no tool uses: a plain dot
      return {{disc(16, 16, 2)}, {}};
  }
}

double coverage(const Shape& s, int px, int py) {
  int hits = 0;
  for (int j = 0; j < kSamples; ++j)
    for (int i = 0; i < kSamples; ++i)
      hits += s(px + (i + 0.5) / kSamples, py + (j + 0.5) / kSamples) ? 1 : 0;
  return static_cast<double>(hits) / (kSamples * kSamples);
}

Shape any_of(const std::vector<Shape>& shapes) {
  return [shapes](double x, double y) {
    for (const auto& s : shapes)
      if (s(x, y)) return true;
    return false;
  };
}

// Blends the colour over the pixel with the coverage a.
void over(double* p, const Rgb& c, double a) {
  p[0] = p[0] * (1 - a) + c.r * a;
  p[1] = p[1] * (1 - a) + c.g * a;
  p[2] = p[2] * (1 - a) + c.b * a;
  p[3] = p[3] + (1 - p[3]) * a;
}

// The rounded button face every frame sits on.
Shape button_face(double inset) {
  const double r = 6;
  return [=](double x, double y) {
    const double lo = inset + r, hi = kSize - inset - r;
    const double dx = std::max({lo - x, 0.0, x - hi}), dy = std::max({lo - y, 0.0, y - hi});
    return std::hypot(dx, dy) <= r;
  };
}

void draw_frame(std::vector<uint8_t>& sheet, int frame) {
  std::vector<double> px(kSize * kSize * 4, 0.0);
  const bool highlight = frame == kFrames - 1;
  const Scheme& s = frame % 2 == 0 ? kCream : kTeal;
  const Glyph g = glyph_for(frame - frame % 2);
  const Shape edge = button_face(0.5), face = button_face(1.5);
  const Shape ink = any_of(g.ink), accent = any_of(g.accent);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      double* p = &px[(y * kSize + x) * 4];
      if (highlight) {
        over(p, {1, 1, 1}, coverage(edge, x, y));
        continue;
      }
      over(p, s.edge, coverage(edge, x, y));
      over(p, s.face, coverage(face, x, y));
      over(p, s.accent, coverage(accent, x, y));
      over(p, s.ink, coverage(ink, x, y));
    }
  const int stride = kSize * kFrames * 4;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double* p = &px[(y * kSize + x) * 4];
      uint8_t* out = &sheet[static_cast<size_t>(y * stride + (frame * kSize + x) * 4)];
      // Straight (not premultiplied) colour: the blends above keep it so
      // while the face is opaque; edge pixels take the colour unscaled.
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(std::lround(std::clamp(p[c] / std::max(p[3], 1e-9), 0.0, 1.0) * 255));
      out[3] = static_cast<uint8_t>(std::lround(std::clamp(p[3], 0.0, 1.0) * 255));
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tool_palette_gen <output.png>\n");
    return 2;
  }
  std::vector<uint8_t> sheet(static_cast<size_t>(kSize) * kFrames * kSize * 4, 0);
  for (int f = 0; f < kFrames; ++f) draw_frame(sheet, f);
  if (!stbi_write_png(argv[1], kSize * kFrames, kSize, 4, sheet.data(), kSize * kFrames * 4)) {
    std::fprintf(stderr, "tool_palette_gen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
