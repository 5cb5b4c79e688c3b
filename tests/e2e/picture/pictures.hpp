#pragma once
// Pictures the journeys open, rendered here so no test depends on a
// package's data: a photograph-like scene (sky gradient, a sun, hills, a
// house, a checked field, noise) and a flat chart of a few threads.
#include <stb_image_write.h>

#include "platform/imaging/fixtures.hpp"

#include <cmath>
#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::test {

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;  // w * h * 3
  void set(int x, int y, uint32_t c) {
    uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    p[0] = static_cast<uint8_t>(c >> 16);
    p[1] = static_cast<uint8_t>(c >> 8);
    p[2] = static_cast<uint8_t>(c);
  }
  bool write_png(const std::string& path) const {
    return stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3) != 0;
  }
  // Through libjpeg (quality 100, no chroma subsampling), as the imaging
  // tests write theirs.
  bool write_jpeg(const std::string& path) const {
    tavrin::test::write_jpeg(path, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 3, rgb);
    return std::filesystem::file_size(path) > 0;
  }
};

// A scene with smooth gradients, hard edges and a little noise, the mix a
// photograph gives a resampler and a colour reduction.
inline Picture photo_like(int w, int h, uint32_t seed = 1) {
  Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  auto clamp = [](double v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  uint32_t s = seed;
  auto noise = [&s] {
    s = s * 1664525u + 1013904223u;
    return static_cast<double>((s >> 24) & 0x1f) - 16.0;
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
      double r = 60 + 120 * v, g = 120 + 80 * v, b = 230 - 60 * v;  // sky
      const double hill = 0.62 + 0.08 * std::sin(u * 6.28318 * 1.5);
      if (v > hill) {  // hills, darker further down
        r = 40 + 60 * u;
        g = 150 - 70 * (v - hill);
        b = 50;
        if (((x * 8 / w) + (y * 8 / h)) % 2 == 0 && v > 0.85) r += 90;  // a checked field
      }
      const double du = u - 0.78, dv = v - 0.2;
      if (du * du + dv * dv < 0.006) r = 250, g = 210, b = 60;  // the sun
      if (u > 0.2 && u < 0.42 && v > 0.45 && v < 0.7) r = 190, g = 60, b = 50;  // a house
      if (u > 0.28 && u < 0.34 && v > 0.58 && v < 0.7) r = 90, g = 50, b = 30;  // its door
      const double n = noise();
      p.set(x, y, clamp(r + n) << 16 | clamp(g + n) << 8 | clamp(b + n));
    }
  }
  return p;
}

// A small chart of DMC threads, one pixel per stitch: four bands of Black
// 310, Red 321, Green 699 and Royal Blue 797 from top to bottom, with a
// white (B5200) square in the middle.
inline constexpr uint32_t kChartThreads[] = {0x000000, 0xC72B3B, 0x056517, 0x13477D};
inline constexpr uint32_t kChartSquare = 0xFFFFFF;
inline Picture thread_chart(int w, int h) {
  Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool square = x >= w / 2 - 4 && x < w / 2 + 4 && y >= h / 2 - 4 && y < h / 2 + 4;
      p.set(x, y, square ? kChartSquare : kChartThreads[y * 4 / h]);
    }
  return p;
}

}  // namespace tavrin::test
