// Draws the build tab's own artwork:
//   build_tab_art_gen <sprites folder>
// no_progress_hint.png: the hint on an empty progress view, a pale rounded
// band with a pencil across it, its origin at the centre (drawn turned).
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kW = 160, kH = 40;

struct Image {
  std::vector<uint8_t> px = std::vector<uint8_t>(static_cast<size_t>(kW) * kH * 4, 0);
  void put(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x < 0 || y < 0 || x >= kW || y >= kH) return;
    uint8_t* p = &px[(static_cast<size_t>(y) * kW + x) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
  }
};

// Inside a rounded rectangle of radius r.
bool in_round(int x, int y, int x0, int y0, int x1, int y1, int r) {
  if (x < x0 || x > x1 || y < y0 || y > y1) return false;
  const int cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: build_tab_art_gen <sprites folder>\n");
    return 2;
  }
  Image im;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      if (!in_round(x, y, 0, 0, kW - 1, kH - 1, 12)) continue;
      const bool edge = !in_round(x, y, 2, 2, kW - 3, kH - 3, 10);
      if (edge)
        im.put(x, y, 90, 90, 90, 230);
      else
        im.put(x, y, 245, 245, 240, 210);
    }
  // A pencil: body, wooden tip and lead, lying along the band.
  for (int y = 14; y <= 25; ++y)
    for (int x = 30; x <= 130; ++x) {
      const int dy = std::abs(y - 19) * 2 + (y > 19 ? -1 : 0);
      if (x < 108) {
        const bool band = x < 40;
        im.put(x, y, band ? 200 : 240, band ? 90 : 190, band ? 90 : 50, 255);
      } else if (x - 108 < 22 - dy) {
        const bool lead = x > 122;
        im.put(x, y, lead ? 50 : 230, lead ? 50 : 200, lead ? 50 : 150, 255);
      }
    }
  const std::string path = std::string(argv[1]) + "/no_progress_hint.png";
  if (stbi_write_png(path.c_str(), kW, kH, 4, im.px.data(), kW * 4) == 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
