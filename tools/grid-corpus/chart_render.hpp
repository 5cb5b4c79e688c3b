#pragma once
// Renders a synthetic printed chart with known answers: grid lines at known
// pixel positions, one palette colour per cell, optional heavier every-tenth
// lines, symbols, a frame and a paper margin; and the spoilers a photograph
// or scan adds (blur, noise, uneven light, rotation, scaling). Deterministic
// from the chart description's seed. Shared by the grid tests, the benchmark and the
// corpus generator.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace tavrin::gridcorpus {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  Image() = default;
  Image(int w, int h, Rgb fill) : width(w), height(h), rgba(std::size_t(w) * h * 4) {
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
      rgba[i * 4] = fill.r;
      rgba[i * 4 + 1] = fill.g;
      rgba[i * 4 + 2] = fill.b;
      rgba[i * 4 + 3] = 255;
    }
  }
  uint8_t* px(int x, int y) { return rgba.data() + (std::size_t(y) * width + x) * 4; }
  const uint8_t* px(int x, int y) const { return rgba.data() + (std::size_t(y) * width + x) * 4; }
  void set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = px(x, y);
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = 255;
  }
};

struct ChartSpec {
  int columns = 20, rows = 20;
  double pitch = 12;          // pixels per cell, may be fractional
  int lineWidth = 1;          // thin grid lines
  bool tenthLines = false;    // every tenth line one pixel heavier
  bool symbols = false;       // a dark symbol in the middle of each cell
  int margin = 0;             // plain paper round the chart
  bool frame = false;         // the outer grid lines drawn two pixels heavier
  int colours = 6;            // palette size
  bool confetti = false;      // random cells instead of regions
  unsigned seed = 1;
  Rgb paper{250, 250, 246};
  Rgb ink{40, 40, 40};
};

struct Chart {
  Image image;
  std::vector<int> xLines, yLines;      // first pixel of every grid line
  std::vector<Rgb> palette;
  std::vector<int> cells;               // palette index per cell, row-major
  int left = 0, top = 0, right = 0, bottom = 0;  // chart rectangle (inclusive)
};

// Distinct thread-like colours, kept clear of the grid ink. The least
// distance shrinks as more colours are asked for (and after failed draws),
// so that any palette size can be met.
inline std::vector<Rgb> make_palette(int n, std::mt19937& rng) {
  std::vector<Rgb> out;
  std::uniform_int_distribution<int> ch(30, 235);
  double least = std::min(70.0, 0.75 * 205.0 / std::cbrt(double(std::max(1, n))));
  int misses = 0;
  while (static_cast<int>(out.size()) < n) {
    Rgb c{uint8_t(ch(rng)), uint8_t(ch(rng)), uint8_t(ch(rng))};
    bool far = c.r + c.g + c.b >= 200;
    for (const Rgb& o : out) {
      const int d = (c.r - o.r) * (c.r - o.r) + (c.g - o.g) * (c.g - o.g) + (c.b - o.b) * (c.b - o.b);
      if (d < least * least) far = false;
    }
    if (far) {
      out.push_back(c);
    } else if (++misses % 200 == 0) {
      least *= 0.9;
    }
  }
  return out;
}

inline Chart render_chart(const ChartSpec& s) {
  std::mt19937 rng(s.seed);
  Chart chart;
  chart.palette = make_palette(s.colours, rng);
  chart.cells.assign(std::size_t(s.columns) * s.rows, 0);
  if (s.confetti) {
    std::uniform_int_distribution<int> pick(0, s.colours - 1);
    for (int& c : chart.cells) c = pick(rng);
  } else {
    // Regions: each cell takes the colour of the nearest of a few seeds.
    std::uniform_int_distribution<int> cx(0, s.columns - 1), cy(0, s.rows - 1), pick(0, s.colours - 1);
    const int seeds = std::max(s.colours * 2, 4);
    std::vector<int> sx(seeds), sy(seeds), sc(seeds);
    for (int i = 0; i < seeds; ++i) {
      sx[i] = cx(rng);
      sy[i] = cy(rng);
      sc[i] = i < s.colours ? i : pick(rng);
    }
    for (int r = 0; r < s.rows; ++r)
      for (int c = 0; c < s.columns; ++c) {
        int best = 0, bestD = 1 << 30;
        for (int i = 0; i < seeds; ++i) {
          const int d = (c - sx[i]) * (c - sx[i]) + (r - sy[i]) * (r - sy[i]);
          if (d < bestD) bestD = d, best = i;
        }
        chart.cells[std::size_t(r) * s.columns + c] = sc[best];
      }
  }
  const auto width_of = [&](int i, int last) {
    return s.lineWidth + ((s.tenthLines && i % 10 == 0) ? 1 : 0) + ((s.frame && (i == 0 || i == last)) ? 2 : 0);
  };
  const int lastW = width_of(s.columns, s.columns), lastH = width_of(s.rows, s.rows);
  const int chartW = int(std::lround(s.columns * s.pitch)) + lastW;
  const int chartH = int(std::lround(s.rows * s.pitch)) + lastH;
  chart.image = Image(chartW + 2 * s.margin, chartH + 2 * s.margin, s.paper);
  const int ox = s.margin, oy = s.margin;
  for (int i = 0; i <= s.columns; ++i) chart.xLines.push_back(ox + int(std::lround(i * s.pitch)));
  for (int i = 0; i <= s.rows; ++i) chart.yLines.push_back(oy + int(std::lround(i * s.pitch)));
  Image& im = chart.image;
  for (int r = 0; r < s.rows; ++r)
    for (int c = 0; c < s.columns; ++c) {
      const Rgb col = chart.palette[chart.cells[std::size_t(r) * s.columns + c]];
      for (int y = chart.yLines[r]; y < chart.yLines[r + 1]; ++y)
        for (int x = chart.xLines[c]; x < chart.xLines[c + 1]; ++x) im.set(x, y, col);
      if (s.symbols) {
        // A small cross in the middle, well inside the 3-pixel edge ring.
        const int x0 = chart.xLines[c], x1 = chart.xLines[c + 1], y0 = chart.yLines[r], y1 = chart.yLines[r + 1];
        const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2, arm = std::max(1, (x1 - x0) / 2 - 5);
        for (int d = -arm; d <= arm; ++d) {
          im.set(mx + d, my, s.ink);
          im.set(mx, my + d, s.ink);
        }
      }
    }
  for (int i = 0; i <= s.columns; ++i)
    for (int t = 0; t < width_of(i, s.columns); ++t)
      for (int y = oy; y < oy + chartH; ++y) im.set(chart.xLines[i] + t, y, s.ink);
  for (int i = 0; i <= s.rows; ++i)
    for (int t = 0; t < width_of(i, s.rows); ++t)
      for (int x = ox; x < ox + chartW; ++x) im.set(x, chart.yLines[i] + t, s.ink);
  chart.left = ox;
  chart.top = oy;
  chart.right = ox + chartW - 1;
  chart.bottom = oy + chartH - 1;
  return chart;
}

// Separable Gaussian blur of the colour channels, edges clamped.
inline void blur(Image& im, double sigma) {
  if (sigma <= 0) return;
  const int r = std::max(1, int(std::ceil(3 * sigma)));
  std::vector<double> k(std::size_t(2 * r + 1));
  double total = 0;
  for (int d = -r; d <= r; ++d) total += k[std::size_t(d + r)] = std::exp(-0.5 * d * d / (sigma * sigma));
  for (double& v : k) v /= total;
  std::vector<double> tmp(im.rgba.size());
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        double sum = 0;
        for (int d = -r; d <= r; ++d)
          sum += k[std::size_t(d + r)] * im.rgba[(std::size_t(y) * im.width + std::clamp(x + d, 0, im.width - 1)) * 4 + ch];
        tmp[(std::size_t(y) * im.width + x) * 4 + ch] = sum;
      }
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        double sum = 0;
        for (int d = -r; d <= r; ++d)
          sum += k[std::size_t(d + r)] * tmp[(std::size_t(std::clamp(y + d, 0, im.height - 1)) * im.width + x) * 4 + ch];
        im.rgba[(std::size_t(y) * im.width + x) * 4 + ch] = uint8_t(std::clamp(sum + 0.5, 0.0, 255.0));
      }
}

// Gaussian noise of the given standard deviation per channel.
inline void add_noise(Image& im, double sd, unsigned seed) {
  if (sd <= 0) return;
  std::mt19937 rng(seed);
  std::normal_distribution<double> n(0, sd);
  for (std::size_t i = 0; i < im.rgba.size(); ++i) {
    if (i % 4 == 3) continue;
    im.rgba[i] = uint8_t(std::clamp(im.rgba[i] + n(rng), 0.0, 255.0));
  }
}

// Light falling off linearly from the top-left corner by `strength` (0..1).
inline void uneven_light(Image& im, double strength) {
  if (strength <= 0) return;
  const double diag = std::hypot(im.width, im.height);
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) {
      const double f = 1.0 - strength * std::hypot(x, y) / diag;
      uint8_t* p = im.px(x, y);
      for (int ch = 0; ch < 3; ++ch) p[ch] = uint8_t(std::clamp(p[ch] * f, 0.0, 255.0));
    }
}

// Rotation by `degrees` about the centre and scaling by `scale`, bilinear,
// paper colour outside. Maps a point of the source to the result with
// `map`.
struct Warp {
  double degrees = 0, scale = 1;
  double cx = 0, cy = 0, ncx = 0, ncy = 0;
  void map(double x, double y, double& ox, double& oy) const {
    const double a = degrees * 3.14159265358979323846 / 180.0;
    const double dx = x - cx, dy = y - cy;
    ox = ncx + scale * (dx * std::cos(a) - dy * std::sin(a));
    oy = ncy + scale * (dx * std::sin(a) + dy * std::cos(a));
  }
};

inline Image warp(const Image& src, Warp& w, Rgb paper) {
  const int nw = std::max(2, int(std::lround(src.width * w.scale)));
  const int nh = std::max(2, int(std::lround(src.height * w.scale)));
  w.cx = (src.width - 1) / 2.0;
  w.cy = (src.height - 1) / 2.0;
  w.ncx = (nw - 1) / 2.0;
  w.ncy = (nh - 1) / 2.0;
  Image out(nw, nh, paper);
  const double a = w.degrees * 3.14159265358979323846 / 180.0;
  for (int y = 0; y < nh; ++y)
    for (int x = 0; x < nw; ++x) {
      const double dx = (x - w.ncx) / w.scale, dy = (y - w.ncy) / w.scale;
      const double sx = w.cx + dx * std::cos(a) + dy * std::sin(a);
      const double sy = w.cy - dx * std::sin(a) + dy * std::cos(a);
      if (sx < 0 || sy < 0 || sx > src.width - 1 || sy > src.height - 1) continue;
      const int x0 = int(sx), y0 = int(sy);
      const int x1 = std::min(x0 + 1, src.width - 1), y1 = std::min(y0 + 1, src.height - 1);
      const double fx = sx - x0, fy = sy - y0;
      uint8_t* p = out.px(x, y);
      for (int ch = 0; ch < 3; ++ch) {
        const double v = src.px(x0, y0)[ch] * (1 - fx) * (1 - fy) + src.px(x1, y0)[ch] * fx * (1 - fy) +
                         src.px(x0, y1)[ch] * (1 - fx) * fy + src.px(x1, y1)[ch] * fx * fy;
        p[ch] = uint8_t(std::clamp(v + 0.5, 0.0, 255.0));
      }
    }
  return out;
}

}  // namespace tavrin::gridcorpus
