// Draws the inspect window's cell sprites and its two panel buttons.
//   inspect_sprites_gen <sprites folder>
// Cell sprites are 40 x 40 frames drawn at a cell's top-left corner, scaled to
// the cell pitch plus a little bleed; grey levels are multiplied by the thread
// colour a sprite is drawn with. Quarter frames 0-3 are top-left, top-right,
// bottom-left and bottom-right.
#include <stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kCell = 40;

struct Pixel {
  int r = 0, g = 0, b = 0, a = 0;
};
// paint(frame, x, y) for one pixel of a frame.
using Painter = std::function<Pixel(int, int, int)>;

bool write_sheet(const std::string& path, int w, int h, int frames, const Painter& paint) {
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * frames * 4, 0);
  for (int f = 0; f < frames; ++f)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Pixel p = paint(f, x, y);
        uint8_t* o = &rgba[(static_cast<size_t>(y) * w * frames + static_cast<size_t>(f) * w + x) * 4];
        o[0] = static_cast<uint8_t>(p.r);
        o[1] = static_cast<uint8_t>(p.g);
        o[2] = static_cast<uint8_t>(p.b);
        o[3] = static_cast<uint8_t>(p.a);
      }
  return stbi_write_png(path.c_str(), w * frames, h, 4, rgba.data(), w * frames * 4) != 0;
}

Pixel grey(int g) { return {g, g, g, 255}; }
const Pixel kClear{};

// The square of a quarter: x0, y0 and side 20.
bool in_quarter(int q, int x, int y) { return (x >= 20) == (q % 2 == 1) && (y >= 20) == (q / 2 == 1); }

// A filled square with a darker rim of two pixels, so neighbouring stitches
// of one colour stay apart; the middle keeps the thread colour unchanged.
Pixel rimmed(int x0, int y0, int side, int x, int y) {
  const int dx = std::min(x - x0, x0 + side - 1 - x), dy = std::min(y - y0, y0 + side - 1 - y);
  return grey(std::min(dx, dy) < 2 ? 205 : 255);
}

// Diagonal stripes, opaque on half of them.
Pixel hatched(int x, int y) { return (x + y) % 8 < 4 ? grey(255) : kClear; }

// A ring of radius r and width w round (cx, cy), leaving a gap on the upper
// right where the arrow head goes.
bool on_ring(double x, double y, double cx, double cy, double r, double w) {
  const double d = std::hypot(x - cx, y - cy);
  return d >= r - w / 2 && d <= r + w / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: inspect_sprites_gen <sprites folder>\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  // Frame 0 an ordinary cell (fabric with its holes at the corners), frame 1
  // the same, frame 2 a plain square.
  bool ok = write_sheet(dir + "block_cell.png", kCell, kCell, 3, [](int f, int x, int y) {
    if (f == 2) return grey(255);
    const bool hole = (x < 3 || x > 36) && (y < 3 || y > 36);
    return grey(hole ? 200 : 245);
  });
  ok = ok && write_sheet(dir + "stitch_colored.png", kCell, kCell, 1,
                         [](int, int x, int y) { return rimmed(0, 0, kCell, x, y); });
  ok = ok && write_sheet(dir + "stitch_searched.png", kCell, kCell, 1,
                         [](int, int x, int y) { return hatched(x, y); });
  ok = ok && write_sheet(dir + "quarter_colored.png", kCell, kCell, 4, [](int q, int x, int y) {
    return in_quarter(q, x, y) ? rimmed(q % 2 * 20, q / 2 * 20, 20, x, y) : kClear;
  });
  ok = ok && write_sheet(dir + "quarter_plain.png", kCell, kCell, 4, [](int q, int x, int y) {
    if (!in_quarter(q, x, y)) return kClear;
    const Pixel p = rimmed(q % 2 * 20, q / 2 * 20, 20, x, y);
    return p.r < 255 ? grey(150) : grey(255);
  });
  ok = ok && write_sheet(dir + "quarter_searched.png", kCell, kCell, 4,
                         [](int q, int x, int y) { return in_quarter(q, x, y) ? hatched(x, y) : kClear; });
  // Reset: a circular arrow; frame 1 its hovered look.
  ok = ok && write_sheet(dir + "inspect_reset_button.png", 40, 40, 2, [](int f, int x, int y) {
    const int ink = f == 1 ? 255 : 215;
    const bool arrowHead = x >= 24 && x <= 34 && y >= 6 && y <= 16 && (x - 24) >= (y - 6);
    const bool gap = x > 20 && y < 20 && x - 20 < 20 - y + 6;
    if ((on_ring(x + 0.5, y + 0.5, 20, 20, 12, 5) && !gap) || arrowHead) return Pixel{ink, ink, ink, 255};
    return kClear;
  });
  // Help: a question mark in a disc; frames 0 dark scheme, 1 light, 2 hovered.
  ok = ok && write_sheet(dir + "inspect_help_button.png", 40, 40, 3, [](int f, int x, int y) {
    const int disc = f == 0 ? 90 : (f == 1 ? 60 : 40);
    const double d = std::hypot(x + 0.5 - 20, y + 0.5 - 20);
    if (d > 16) return kClear;
    const bool hook = on_ring(x + 0.5, y + 0.5, 20, 15, 6, 3.5) && !(y > 15 && x < 20);
    const bool stem = x >= 18 && x <= 21 && y >= 20 && y <= 25;
    const bool dot = std::hypot(x + 0.5 - 20, y + 0.5 - 30) <= 2.2;
    if (hook || stem || dot) return grey(255);
    return Pixel{disc, disc + 40, disc + 60, 255};
  });
  return ok ? 0 : 1;
}
