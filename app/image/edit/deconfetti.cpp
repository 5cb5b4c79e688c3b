// Deconfetti: isolated stitches under the brush take the colour that
// dominates their neighbourhood.
#include <algorithm>
#include <cstring>
#include <vector>

#include "image/edit/image_tools.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

// The most frequent value of the list; a tie goes to the value met first.
uint32_t most_frequent(const uint32_t* list, int n, int& count) {
  uint32_t best = 0;
  count = 0;
  for (int i = 0; i < n; ++i) {
    int k = 0;
    for (int j = 0; j < n; ++j) k += list[j] == list[i];
    if (k > count) {
      count = k;
      best = list[i];
    }
  }
  return best;
}

}  // namespace

// Mode 0 compares colours without alpha and ignores empty neighbours, mode 1 lets empty pixels
// vote and be filled, and mode 2 recolours or erases any pixel that has no equal neighbour.
void image_deconfetti_area(rt::Surface surface, int w, int h, int ax, int ay, int bx, int by, int mode) {
  // The offsets below use w as the row stride, so a surface of another size is left alone.
  if (w <= 0 || h <= 0 || rt::surface_get_width(surface) != w || rt::surface_get_height(surface) != h) return;
  // Clamping moves a rectangle outside the layer onto its edge: with w = 10, corners 12 and 15
  // both become column 9.
  const int x0 = std::clamp(std::min(ax, bx), 0, w - 1), x1 = std::clamp(std::max(ax, bx), 0, w - 1);
  const int y0 = std::clamp(std::min(ay, by), 0, h - 1), y1 = std::clamp(std::max(ay, by), 0, h - 1);
  const bool single = x0 == x1 && y0 == y1;
  const uint32_t mask = mode == 0 ? 0xFFFFFFu : 0xFFFFFFFFu;

  // Every decision reads this snapshot: the rectangle grown by one pixel,
  // which holds every neighbour a decision looks at.
  const int sx0 = std::max(x0 - 1, 0), sx1 = std::min(x1 + 1, w - 1);
  const int sy0 = std::max(y0 - 1, 0), sy1 = std::min(y1 + 1, h - 1);
  const int sw = sx1 - sx0 + 1;
  rt::SurfacePixels px = rt::surface_pixels(surface);
  std::vector<uint32_t> snap(static_cast<size_t>(sw) * (sy1 - sy0 + 1));
  for (int y = sy0; y <= sy1; ++y)
    std::memcpy(&snap[static_cast<size_t>(y - sy0) * sw], px.data + (int64_t{y} * w + sx0) * 4,
                static_cast<size_t>(sw) * 4);
  auto source = [&](int x, int y) { return snap[static_cast<size_t>(y - sy0) * sw + (x - sx0)]; };

  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const uint32_t p = source(x, y);
      const uint32_t c = p & mask;
      // Only mode 1 goes on with an empty pixel, which three equal neighbours can then fill.
      if ((p >> 24) == 0 && mode != 1) continue;
      uint32_t list[8];
      int n = 0;
      bool matches = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          // A corner pixel has just three neighbours, so in modes 0 and 1 all three must agree to
          // change it.
          if ((dx == 0 && dy == 0) || x + dx < 0 || x + dx >= w || y + dy < 0 || y + dy >= h) continue;
          const uint32_t v = source(x + dx, y + dy);
          if (mode == 0 && (v >> 24) == 0) continue;
          if ((v & mask) == c) matches = true;
          if (mode == 2 && (v >> 24) == 0) continue;
          list[n++] = v & mask;
        }
      }
      uint32_t out;
      int count = 0;
      if (mode == 2) {
        if (matches) continue;
        // One vote is enough here; with no opaque neighbour the pixel is erased.
        out = n == 0 ? 0 : most_frequent(list, n, count);
      } else {
        // A one-pixel rectangle goes on to the vote even when a neighbour matches; a larger one
        // keeps such pixels.
        if (n == 0 || (matches && !single)) continue;
        const uint32_t win = most_frequent(list, n, count);
        if (count < 3 || win == c) continue;
        // The mask removed the alpha in mode 0, so the pixel keeps its own: 0x80112233 with winner
        // 0x445566 gives 0x80445566.
        out = mode == 0 ? (win & 0xFFFFFFu) | (p & 0xFF000000u) : win;
      }
      std::memcpy(px.data + (int64_t{y} * w + x) * 4, &out, 4);
    }
  }
}

}  // namespace tavrin
