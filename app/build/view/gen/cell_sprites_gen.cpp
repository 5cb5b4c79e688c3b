// Draws the build layers' cell sprites and the rulers' centre markers.
//   cell_sprites_gen <sprites folder>
// A cell sprite holds five frames of 18 x 18 pixels; frame k draws a cell of
// 2^k pixels at pixels 1 to 2^k (the sprite is placed one pixel up and left
// of the cell), so nothing reaches a neighbouring cell. Grey levels are
// multiplied by the thread colour a sprite is drawn with.
#include <stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kFrame = 18, kFrames = 5;

// grey(s, x, y) for a cell of s pixels, x and y in 0..s-1: a grey level, or
// -1 for transparent.
using Painter = std::function<int(int, int, int)>;

bool write_cell_sprite(const std::string& path, const Painter& grey) {
  std::vector<uint8_t> rgba(static_cast<size_t>(kFrame) * kFrame * kFrames * 4, 0);
  for (int f = 0; f < kFrames; ++f) {
    const int s = 1 << f;
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x) {
        const int g = grey(s, x, y);
        if (g < 0) continue;
        uint8_t* p = &rgba[(static_cast<size_t>(y + 1) * kFrame * kFrames + f * kFrame + x + 1) * 4];
        p[0] = p[1] = p[2] = static_cast<uint8_t>(g);
        p[3] = 255;
      }
  }
  return stbi_write_png(path.c_str(), kFrame * kFrames, kFrame, 4, rgba.data(), kFrame * kFrames * 4) != 0;
}

// The quarter (0 TL, 1 TR, 2 BL, 3 BR) a pixel of an s-pixel cell lies in;
// a 1-pixel cell is one pixel for all four.
bool in_quarter(int s, int x, int y, int q) {
  if (s == 1) return true;
  const int h = s / 2;
  return (x >= h) == (q % 2 == 1) && (y >= h) == (q / 2 == 1);
}

int cross(int s, int x, int y) {
  // A stitch: the cell's two diagonals a shade darker than the thread.
  if (s < 4) return 255;
  return (x == y || x + y == s - 1) ? 200 : 255;
}

// Four triangles of 11 x 11 around the centre (5, 5): frame 0 left of it
// pointing right, 1 above pointing down, 2 right pointing left, 3 below
// pointing up.
bool write_markers(const std::string& path) {
  constexpr int w = 11, frames = 4;
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * w * frames * 4, 0);
  for (int f = 0; f < frames; ++f)
    for (int y = 0; y < w; ++y)
      for (int x = 0; x < w; ++x) {
        int a = 0, b = 0;  // a: distance from the tip along the axis, b: across
        switch (f) {
          case 0: a = 5 - x, b = y - 5; break;
          case 1: a = 5 - y, b = x - 5; break;
          case 2: a = x - 5, b = y - 5; break;
          default: a = y - 5, b = x - 5; break;
        }
        if (a < 0 || a > 5 || (b < 0 ? -b : b) > a) continue;
        uint8_t* p = &rgba[(static_cast<size_t>(y) * w * frames + f * w + x) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = 255;
      }
  return stbi_write_png(path.c_str(), w * frames, w, 4, rgba.data(), w * frames * 4) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cell_sprites_gen <sprites folder>\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  bool ok = write_cell_sprite(dir + "cell_tile.png", [](int s, int x, int y) {
    // The fabric's holes at the corners from 8 pixels on.
    return s >= 8 && (x == 0 || x == s - 1) && (y == 0 || y == s - 1) ? 225 : 255;
  });
  ok = ok && write_cell_sprite(dir + "cell_stitch.png", cross);
  ok = ok && write_cell_sprite(dir + "cell_square.png", [](int, int, int) { return 255; });
  const char* corners[4] = {"tl", "tr", "bl", "br"};
  for (int q = 0; q < 4 && ok; ++q) {
    ok = write_cell_sprite(dir + "quarter_stitch_" + corners[q] + ".png", [q](int s, int x, int y) {
      if (!in_quarter(s, x, y, q)) return -1;
      const int h = s < 2 ? 1 : s / 2;
      return cross(h, x % h, y % h);
    });
    ok = ok && write_cell_sprite(dir + "quarter_square_" + corners[q] + ".png",
                                 [q](int s, int x, int y) { return in_quarter(s, x, y, q) ? 255 : -1; });
  }
  // A searched mark: the cell in the thread colour, lightly hatched so that
  // it tells itself from a completed square.
  ok = ok && write_cell_sprite(dir + "searched_square.png", [](int s, int x, int y) {
    return s >= 8 && (x + y) % 4 == 0 ? 170 : 255;
  });
  // Outline edges inside the searched cell, dark on any thread colour.
  const char* sides[4] = {"left", "top", "right", "bottom"};
  for (int k = 0; k < 4 && ok; ++k)
    ok = write_cell_sprite(dir + "searched_edge_" + sides[k] + ".png", [k](int s, int x, int y) {
      const int width = s >= 16 ? 2 : 1;
      const bool on = k == 0 ? x < width : k == 1 ? y < width : k == 2 ? x >= s - width : y >= s - width;
      return on && s >= 4 ? 0 : -1;
    });
  ok = ok && write_markers(dir + "centre_markers.png");
  return ok ? 0 : 1;
}
