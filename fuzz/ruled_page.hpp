#pragma once
// Input bytes read as values, and a chart page drawn from them: a ruled grid
// of square cells on tinted paper, tilted a little, some cells filled, rules
// light or dark, the last rows and columns of cells going on past rules that
// were lost, blurred and noisy as a scan. Random bytes almost never look
// like ruled pages; drawn ones reach the code that reads rules.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct Reader {
  const uint8_t* p;
  std::size_t n;
  uint8_t byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  double f64() {
    double v = 0;
    unsigned char b[8];
    for (unsigned char& c : b) c = byte();
    std::memcpy(&v, b, 8);
    return v;
  }
};

// A page of `channels` (3 or 4, alpha opaque) bytes a pixel, each side from
// minSide to maxSide.
struct RuledPage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

inline RuledPage DrawRuledPage(Reader& in, int channels, int32_t minSide, int32_t maxSide) {
  RuledPage page;
  const int32_t span = maxSide - minSide + 1;
  page.width = minSide + in.byte() % span;
  page.height = minSide + in.byte() % span;
  uint8_t paper[3], rule[3], fill[3];
  for (uint8_t& c : paper) c = uint8_t(255 - in.byte() % 56);
  const bool lightRules = in.byte() % 4 == 0;
  for (uint8_t& c : rule) c = lightRules ? uint8_t(200 + in.byte() % 56) : uint8_t(in.byte() % 96);
  for (uint8_t& c : fill) c = in.byte();
  const double pitch = 4.0 + in.byte() / 8.0;  // 4 .. 35.9 pixels
  const double ox = in.byte() % std::max(1, page.width / 2), oy = in.byte() % std::max(1, page.height / 2);
  const int32_t columns = 1 + in.byte() % 40, rows = 1 + in.byte() % 40;
  const int32_t pastColumns = in.byte() % 4, pastRows = in.byte() % 4;  // cells past the last rule
  const double thick = 1 + in.byte() % 3, frame = 1 + in.byte() % 6;
  const double slope = static_cast<int8_t>(in.byte()) / 2000.0;  // up to about 3.7 degrees
  const int noise = in.byte() % 48;
  const bool blur = in.byte() % 3 == 0;
  uint8_t filled[64];
  for (uint8_t& f : filled) f = in.byte() % 3 == 0;
  uint32_t seed = 0x9E3779B9u ^ in.byte();
  const auto on_rule = [&](double at, int32_t last) {
    const double k = std::floor(at / pitch + 0.5);  // the nearest rule
    if (k < 0 || k > last) return false;
    const double off = std::abs(at - k * pitch);
    return off < ((k == 0 || k == last) ? frame : thick) / 2;
  };
  page.pixels.assign(std::size_t(page.width) * page.height * channels, 255);
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width; ++x) {
      const double u = x - ox + slope * y, v = y - oy - slope * x;
      const double cu = std::floor(u / pitch), cv = std::floor(v / pitch);
      const uint8_t* c = paper;
      if (cu >= 0 && cv >= 0 && cu < columns + pastColumns && cv < rows + pastRows) {
        const std::size_t cell = std::size_t(cv * (columns + pastColumns) + cu) % 64;
        if (filled[cell]) c = fill;
        const bool inU = u > -frame && u < columns * pitch + frame, inV = v > -frame && v < rows * pitch + frame;
        if ((inV && on_rule(u, columns)) || (inU && on_rule(v, rows))) c = rule;
      }
      uint8_t* px = &page.pixels[(std::size_t(y) * page.width + x) * channels];
      for (int q = 0; q < 3; ++q) {
        seed = seed * 1664525u + 1013904223u;
        const int n = noise == 0 ? 0 : int(seed >> 24) % (2 * noise + 1) - noise;
        px[q] = uint8_t(std::clamp(c[q] + n, 0, 255));
      }
    }
  if (blur) {
    const std::vector<uint8_t> sharp = page.pixels;
    for (int32_t y = 1; y + 1 < page.height; ++y)
      for (int32_t x = 1; x + 1 < page.width; ++x)
        for (int q = 0; q < 3; ++q) {
          int sum = 0;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) sum += sharp[(std::size_t(y + dy) * page.width + x + dx) * channels + q];
          page.pixels[(std::size_t(y) * page.width + x) * channels + q] = uint8_t(sum / 9);
        }
  }
  return page;
}
