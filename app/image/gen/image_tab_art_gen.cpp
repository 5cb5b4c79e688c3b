// Draws the image tab's own sprites at build time into the sprites folder:
// the flip, rotate and collapse toggles (frames 2 x scheme + state, then the
// hover frames for state true and false), the title tab, the panel help
// button, the layer eye and the fabric tile.
//   image_tab_art_gen <sprites folder>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSamples = 4;

struct Rgba {
  double r, g, b, a;
};
// Cream and Teal: the button face, its edge and the mark.
struct Scheme {
  Rgba face, edge, ink, accent;
};
const Scheme kSchemes[2] = {
    {{0.96, 0.93, 0.86, 1}, {0.74, 0.67, 0.55, 1}, {0.27, 0.21, 0.15, 1}, {0.72, 0.33, 0.24, 1}},
    {{0.13, 0.29, 0.31, 1}, {0.30, 0.50, 0.52, 1}, {0.91, 0.95, 0.94, 1}, {0.96, 0.70, 0.40, 1}}};
const Rgba kHover{1, 1, 1, 0.28};

using Shape = std::function<bool(double, double)>;

struct Layer {
  Shape shape;
  Rgba colour;
};

double seg_dist(double x, double y, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}
Shape line(double ax, double ay, double bx, double by, double w) {
  return [=](double x, double y) { return seg_dist(x, y, ax, ay, bx, by) <= w / 2; };
}
Shape disc(double cx, double cy, double r) {
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; };
}
Shape ring(double cx, double cy, double r, double w) {
  return [=](double x, double y) { return std::abs(std::hypot(x - cx, y - cy) - r) <= w / 2; };
}
Shape rounded(double x0, double y0, double x1, double y1, double r) {
  return [=](double x, double y) {
    const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return std::hypot(x - cx, y - cy) <= r && x >= x0 && x <= x1 && y >= y0 && y <= y1;
  };
}
Shape any(std::vector<Shape> parts) {
  return [=](double x, double y) {
    for (const Shape& p : parts)
      if (p(x, y)) return true;
    return false;
  };
}
Shape arrow_head(double tx, double ty, double dx, double dy, double size, double w) {
  // Two strokes back from the tip at +-45 degrees of the direction (dx, dy).
  const double c = std::cos(0.785), s = std::sin(0.785);
  const double ax = -(dx * c - dy * s), ay = -(dx * s + dy * c);
  const double bx = -(dx * c + dy * s), by = -(-dx * s + dy * c);
  return any({line(tx, ty, tx + ax * size, ty + ay * size, w), line(tx, ty, tx + bx * size, ty + by * size, w)});
}

// One frame of w x h from layers painted in order, anti-aliased.
void paint(std::vector<uint8_t>& sheet, int sheetW, int frame, int w, int h, const std::vector<Layer>& layers) {
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const double x = px + (sx + 0.5) / kSamples, y = py + (sy + 0.5) / kSamples;
          Rgba c{0, 0, 0, 0};
          for (const Layer& l : layers) {
            if (!l.shape(x, y)) continue;
            const double la = l.colour.a, na = la + c.a * (1 - la);
            if (na > 0) {
              c.r = (l.colour.r * la + c.r * c.a * (1 - la)) / na;
              c.g = (l.colour.g * la + c.g * c.a * (1 - la)) / na;
              c.b = (l.colour.b * la + c.b * c.a * (1 - la)) / na;
            }
            c.a = na;
          }
          r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
        }
      const double n = kSamples * kSamples;
      uint8_t* p = &sheet[(static_cast<size_t>(py) * sheetW + frame * w + px) * 4];
      p[0] = static_cast<uint8_t>(std::lround(a > 0 ? 255 * r / a : 0));
      p[1] = static_cast<uint8_t>(std::lround(a > 0 ? 255 * g / a : 0));
      p[2] = static_cast<uint8_t>(std::lround(a > 0 ? 255 * b / a : 0));
      p[3] = static_cast<uint8_t>(std::lround(255 * a / n));
    }
}

bool save(const std::string& folder, const char* name, int w, int h, const std::vector<uint8_t>& pixels) {
  const std::string path = folder + "/" + name;
  if (!stbi_write_png(path.c_str(), w, h, 4, pixels.data(), w * 4)) {
    std::fprintf(stderr, "image_tab_art_gen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// A toggle sheet of six frames: the mark per scheme and state, the two hover
// frames last.
bool toggle_sheet(const std::string& folder, const char* name, const std::function<Shape(bool)>& mark) {
  constexpr int kSide = 24, kFrames = 6;
  std::vector<uint8_t> sheet(static_cast<size_t>(kSide) * kFrames * kSide * 4, 0);
  const Shape face = rounded(1, 1, 23, 23, 5), inner = rounded(2.5, 2.5, 21.5, 21.5, 4);
  for (int scheme = 0; scheme < 2; ++scheme)
    for (int state = 0; state < 2; ++state) {
      const Scheme& s = kSchemes[scheme];
      paint(sheet, kSide * kFrames, 2 * scheme + state, kSide, kSide,
            {{face, s.edge}, {inner, s.face}, {mark(state == 1), state ? s.accent : s.ink}});
    }
  paint(sheet, kSide * kFrames, 4, kSide, kSide, {{face, kHover}});
  paint(sheet, kSide * kFrames, 5, kSide, kSide, {{face, kHover}});
  return save(folder, name, kSide * kFrames, kSide, sheet);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: image_tab_art_gen <sprites folder>\n");
    return 2;
  }
  const std::string out = argv[1];
  bool ok = true;
  // Flip: a mirror line with arrows to both sides, vertical in state 1.
  ok &= toggle_sheet(out, "flip_button.png", [](bool on) {
    if (on)
      return any({line(5, 12, 19, 12, 1.5), line(12, 5, 12, 9, 2), line(12, 15, 12, 19, 2),
                  arrow_head(12, 5, 0, -1, 3, 2), arrow_head(12, 19, 0, 1, 3, 2)});
    return any({line(12, 5, 12, 19, 1.5), line(5, 12, 9, 12, 2), line(15, 12, 19, 12, 2),
                arrow_head(5, 12, -1, 0, 3, 2), arrow_head(19, 12, 1, 0, 3, 2)});
  });
  // Rotate: an open ring with its arrow clockwise, anticlockwise in state 1.
  ok &= toggle_sheet(out, "rotate_button.png", [](bool on) {
    const Shape arc = [](double x, double y) {
      return ring(12, 12, 6.5, 2)(x, y) && !(x > 12 && y < 12);
    };
    return any({arc, on ? arrow_head(12, 5.5, -1, 0, 3.5, 2) : arrow_head(18.5, 12, 0, 1, 3.5, 2)});
  });
  // Collapse: a chevron up (strip shown) or down (collapsed).
  ok &= toggle_sheet(out, "collapse_button.png", [](bool collapsed) {
    if (collapsed) return any({line(6, 9, 12, 15, 2.5), line(12, 15, 18, 9, 2.5)});
    return any({line(6, 15, 12, 9, 2.5), line(12, 9, 18, 15, 2.5)});
  });

  {  // Title tab: a white tab shape the program tints, six frames alike.
    constexpr int kW = 202, kH = 26, kFrames = 6;
    std::vector<uint8_t> sheet(static_cast<size_t>(kW) * kFrames * kH * 4, 0);
    const Shape tab = [](double x, double y) { return rounded(0, -10, 202, 26, 10)(x, y) && y >= 0; };
    for (int f = 0; f < kFrames; ++f) paint(sheet, kW * kFrames, f, kW, kH, {{tab, {1, 1, 1, 1}}});
    ok &= save(out, "title_tab.png", kW * kFrames, kH, sheet);
  }
  {  // Help button: an "i" in a disc, per scheme, then the hover frame.
    constexpr int kSide = 26, kFrames = 3;
    std::vector<uint8_t> sheet(static_cast<size_t>(kSide) * kFrames * kSide * 4, 0);
    const Shape mark = any({disc(13, 7.5, 1.8), line(13, 11, 13, 19, 2.6)});
    for (int s = 0; s < 2; ++s)
      paint(sheet, kSide * kFrames, s, kSide, kSide,
            {{disc(13, 13, 12), kSchemes[s].edge}, {disc(13, 13, 10.5), kSchemes[s].face}, {mark, kSchemes[s].ink}});
    paint(sheet, kSide * kFrames, 2, kSide, kSide, {{disc(13, 13, 12), kHover}});
    ok &= save(out, "info_button.png", kSide * kFrames, kSide, sheet);
  }
  {  // Layer eye: a lid outline with its pupil, mid grey so it reads on both schemes.
    constexpr int kSide = 18;
    std::vector<uint8_t> sheet(static_cast<size_t>(kSide) * kSide * 4, 0);
    const Shape lids = [](double x, double y) {
      const double u = (x - 9) / 8, upper = 5 * (1 - u * u);
      return std::abs(u) <= 1 && (std::abs((9 - y) - upper) <= 0.9 || std::abs((y - 9) - upper) <= 0.9);
    };
    paint(sheet, kSide, 0, kSide, kSide, {{lids, {0.45, 0.45, 0.45, 1}}, {disc(9, 9, 2.8), {0.45, 0.45, 0.45, 1}}});
    ok &= save(out, "layer_eye.png", kSide, kSide, sheet);
  }
  {  // Thread status: a grey disc with a bar (no thread), a green disc with a tick.
    constexpr int kSide = 14, kFrames = 2;
    std::vector<uint8_t> sheet(static_cast<size_t>(kSide) * kFrames * kSide * 4, 0);
    paint(sheet, kSide * kFrames, 0, kSide, kSide,
          {{disc(7, 7, 6.5), {0.55, 0.55, 0.55, 1}}, {line(4, 7, 10, 7, 1.8), {1, 1, 1, 1}}});
    paint(sheet, kSide * kFrames, 1, kSide, kSide,
          {{disc(7, 7, 6.5), {0.18, 0.62, 0.30, 1}}, {any({line(3.8, 7.2, 6, 9.6, 1.8), line(6, 9.6, 10.4, 4.6, 1.8)}), {1, 1, 1, 1}}});
    ok &= save(out, "dmc_status.png", kSide * kFrames, kSide, sheet);
  }
  {  // Fabric tile: even-weave cloth, light threads over faint holes; the
     // background colour tints it.
    constexpr int kSide = 100, kWeave = 4;
    std::vector<uint8_t> sheet(static_cast<size_t>(kSide) * kSide * 4, 0);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const bool holeX = x % kWeave == 0, holeY = y % kWeave == 0;
        const double v = holeX && holeY ? 0.80 : (holeX || holeY ? 0.92 : 1.0);
        uint8_t* p = &sheet[(static_cast<size_t>(y) * kSide + x) * 4];
        p[0] = p[1] = p[2] = static_cast<uint8_t>(std::lround(255 * v));
        p[3] = 255;
      }
    ok &= save(out, "fabric_tile.png", kSide, kSide, sheet);
  }
  return ok ? 0 : 1;
}
