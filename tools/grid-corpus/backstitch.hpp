#pragma once
// Back stitches for the grid corpus: a known list of stitches on the
// half-stitch lattice (corners, edge midpoints, cell centres), printed into a
// chart picture before it is spoilt, and the user's mask over them made the
// way the capture tools make it (paint (255, 235, 30); alpha 254 for traced
// polylines, painted by the library's own polyline export as the Trace tool
// paints them, 255 for brushed areas). Also the gridless chart render.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "api/fill.h"
#include "chart_render.hpp"
#include "jpeg.hpp"

namespace tavrin::gridcorpus {

// A stitch between two lattice nodes (node 2i on grid line i, 2i + 1 midway).
struct TrueStitch {
  int x1, y1, x2, y2;
  Rgb colour;
  int width;  // printed width in pixels
};

// Pixel position of node n given the first pixel of every line and the
// line width.
inline double node_pixel(const std::vector<int>& lines, int lineWidth, int n) {
  const auto centre = [&](int i) { return lines[std::size_t(i)] + (lineWidth - 1) / 2.0; };
  return n % 2 == 0 ? centre(n / 2) : 0.5 * (centre(n / 2) + centre(n / 2 + 1));
}

// Calls set(x, y) for every pixel within width / 2 of the segment a-b.
template <class Set>
void stroke_pixels(double ax, double ay, double bx, double by, double width, int w, int h, Set set) {
  const double r = width / 2.0;
  const int x0 = std::max(0, int(std::floor(std::min(ax, bx) - r - 1)));
  const int x1 = std::min(w - 1, int(std::ceil(std::max(ax, bx) + r + 1)));
  const int y0 = std::max(0, int(std::floor(std::min(ay, by) - r - 1)));
  const int y1 = std::min(h - 1, int(std::ceil(std::max(ay, by) + r + 1)));
  const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      double t = l2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / l2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      const double ex = x - (ax + t * dx), ey = y - (ay + t * dy);
      if (ex * ex + ey * ey <= r * r + 1e-9) set(x, y);
    }
}

inline void paint_mask(std::vector<uint8_t>& mask, int w, int x, int y, uint8_t alpha) {
  uint8_t* m = mask.data() + (std::size_t(y) * w + x) * 4;
  m[0] = 255, m[1] = 235, m[2] = 30;
  m[3] = std::max(m[3], alpha);
}

// How the user marked the stitches. The first four are the corpus's
// categories; `Stroke` marks exactly the printed stroke's pixels at alpha 254,
// which no capture tool paints but which gives tests a mask they know pixel
// for pixel.
enum class MaskStyle { Traced, Brushed, Sloppy, Strays, Stroke };
inline const std::array<const char*, 4> kMaskStyles = {"traced", "brushed", "sloppy", "strays"};

// The half-width of the capture's Trace tool line, in picture pixels.
inline constexpr int kTraceRadius = 2;

// A traced line from a to b as the Trace tool paints it: CTRL-clicks on the
// picture pixels under the two nodes, joined by the polyline export.
inline void trace_line(std::vector<uint8_t>& mask, int w, int h, double ax, double ay, double bx, double by) {
  int32_t points[4] = {int32_t(std::lround(ax)), int32_t(std::lround(ay)), int32_t(std::lround(bx)),
                       int32_t(std::lround(by))};
  unsigned char block[TAVRIN_FILL_POLYLINE_SIZE] = {};
  const auto put = [&](int offset, int32_t v) { std::memcpy(block + offset, &v, sizeof v); };
  put(TAVRIN_FILL_POLYLINE_WIDTH, w);
  put(TAVRIN_FILL_POLYLINE_HEIGHT, h);
  put(TAVRIN_FILL_POLYLINE_POINT_COUNT, 2);
  put(TAVRIN_FILL_POLYLINE_RADIUS, kTraceRadius);
  PaintPolylineToMask(block, points, mask.data());
}

inline MaskStyle mask_style(const std::string& name) {
  for (std::size_t i = 0; i < kMaskStyles.size(); ++i)
    if (name == kMaskStyles[i]) return MaskStyle(i);
  return MaskStyle::Traced;
}

// Prints the stitches into the picture and paints the mask over them.
inline void print_stitches(Image& im, std::vector<uint8_t>& mask, const std::vector<int>& xLines,
                           const std::vector<int>& yLines, int lineWidth, const std::vector<TrueStitch>& stitches,
                           MaskStyle style, std::mt19937& rng) {
  mask.assign(im.rgba.size(), 0);
  const auto px = [&](const TrueStitch& s, double& ax, double& ay, double& bx, double& by) {
    ax = node_pixel(xLines, lineWidth, s.x1), ay = node_pixel(yLines, lineWidth, s.y1);
    bx = node_pixel(xLines, lineWidth, s.x2), by = node_pixel(yLines, lineWidth, s.y2);
  };
  for (const TrueStitch& s : stitches) {
    double ax, ay, bx, by;
    px(s, ax, ay, bx, by);
    stroke_pixels(ax, ay, bx, by, s.width, im.width, im.height, [&](int x, int y) { im.set(x, y, s.colour); });
  }
  std::uniform_int_distribution<int> coin(0, 1);
  std::uniform_real_distribution<double> jitter(-1.0, 1.0);
  for (const TrueStitch& s : stitches) {
    double ax, ay, bx, by;
    px(s, ax, ay, bx, by);
    switch (style) {
      case MaskStyle::Traced:
      case MaskStyle::Strays:
        trace_line(mask, im.width, im.height, ax, ay, bx, by);
        break;
      case MaskStyle::Stroke:
        stroke_pixels(ax, ay, bx, by, s.width, im.width, im.height,
                      [&](int x, int y) { paint_mask(mask, im.width, x, y, 254); });
        break;
      case MaskStyle::Brushed: {
        const double extra = 2.0 * (1 + coin(rng));
        stroke_pixels(ax, ay, bx, by, s.width + extra, im.width, im.height,
                      [&](int x, int y) { paint_mask(mask, im.width, x, y, 255); });
        break;
      }
      case MaskStyle::Sloppy: {
        // The brush wanders up to a pixel off the stitch and varies in width.
        const double ox = jitter(rng), oy = jitter(rng), extra = 2.0 + 2.0 * coin(rng) + jitter(rng);
        stroke_pixels(ax + ox, ay + oy, bx - oy, by + ox, s.width + extra, im.width, im.height,
                      [&](int x, int y) { paint_mask(mask, im.width, x, y, 255); });
        stroke_pixels(ax, ay, bx, by, s.width, im.width, im.height,
                      [&](int x, int y) { paint_mask(mask, im.width, x, y, 254); });
        break;
      }
    }
  }
  if (style == MaskStyle::Strays) {
    // A few cells brushed full by accident, for the cleanup to remove.
    const int columns = int(xLines.size()) - 1, rows = int(yLines.size()) - 1;
    std::uniform_int_distribution<int> col(0, columns - 1), row(0, rows - 1);
    for (int k = 0; k < std::max(2, columns * rows / 200); ++k) {
      const int c = col(rng), r = row(rng);
      for (int y = yLines[std::size_t(r)] + lineWidth; y < yLines[std::size_t(r) + 1]; ++y)
        for (int x = xLines[std::size_t(c)] + lineWidth; x < xLines[std::size_t(c) + 1]; ++x)
          paint_mask(mask, im.width, x, y, 255);
    }
  }
}

// Stitch colours, clear of the grid ink and of each other.
inline const std::array<Rgb, 6> kStitchColours = {Rgb{200, 30, 30},  Rgb{30, 60, 200},  Rgb{20, 130, 40},
                                                   Rgb{120, 40, 160}, Rgb{230, 120, 0}, Rgb{0, 150, 160}};

// A known list of stitches: runs of 1 to 12 lattice steps (0.5 to 6
// stitches), straight and diagonal, from corners, midpoints and centres, with
// L shapes, elbows, crossings and shared ends, 1 to 3 pixels wide. Stitches
// keep clear of each other except where a shape joins them, so that every
// unit edge of the list is one stitch's.
inline std::vector<TrueStitch> make_stitches(int columns, int rows, int count, std::mt19937& rng) {
  const int nodesX = 2 * columns + 1, nodesY = 2 * rows + 1;
  std::vector<TrueStitch> out;
  std::set<std::pair<int, int>> used;  // lattice nodes already on a stitch, with a one-node margin
  const auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  static const int dirs[8][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}, {-1, 0}, {0, -1}, {-1, -1}, {-1, 1}};
  const auto free_run = [&](int x, int y, int dx, int dy, int len, const std::set<std::pair<int, int>>& own) {
    for (int k = 0; k <= len; ++k) {
      const int nx = x + k * dx, ny = y + k * dy;
      if (nx < 1 || ny < 1 || nx >= nodesX - 1 || ny >= nodesY - 1) return false;
      if (used.count({nx, ny}) != 0 && own.count({nx, ny}) == 0) return false;
    }
    return true;
  };
  const auto occupy = [&](int x, int y, int dx, int dy, int len) {
    for (int k = 0; k <= len; ++k)
      for (int oy = -1; oy <= 1; ++oy)
        for (int ox = -1; ox <= 1; ++ox) used.insert({x + k * dx + ox, y + k * dy + oy});
  };
  for (int attempt = 0; attempt < count * 40 && int(out.size()) < count; ++attempt) {
    const Rgb colour = kStitchColours[std::size_t(pick(0, int(kStitchColours.size()) - 1))];
    const int width = pick(1, 3);
    const int shape = pick(0, 4);  // 0-1 single, 2 L / elbow, 3 crossing, 4 shared end (star)
    const int x = pick(1, nodesX - 2), y = pick(1, nodesY - 2);
    const int d1 = pick(0, 7);
    int len1 = pick(1, 12);
    std::vector<TrueStitch> group;
    std::set<std::pair<int, int>> own;
    const auto add = [&](int sx, int sy, int d, int len) {
      if (!free_run(sx, sy, dirs[d][0], dirs[d][1], len, own)) return false;
      group.push_back(TrueStitch{sx, sy, sx + len * dirs[d][0], sy + len * dirs[d][1], colour, width});
      for (int k = 0; k <= len; ++k) own.insert({sx + k * dirs[d][0], sy + k * dirs[d][1]});
      return true;
    };
    if (shape == 3 && len1 % 2 != 0) ++len1;  // a crossing meets in the middle of both runs
    bool ok = add(x, y, d1, len1);
    if (ok && shape == 2) {
      // L or elbow: a second run from the end, turned by 45 to 135 degrees.
      const int d2 = (d1 + pick(1, 3) * (pick(0, 1) ? 1 : -1) + 8) % 8;
      ok = add(x + len1 * dirs[d1][0], y + len1 * dirs[d1][1], d2, pick(1, 12));
    } else if (ok && shape == 3) {
      // Crossing: a run of the same length through the middle, across.
      const int mx = x + dirs[d1][0] * len1 / 2, my = y + dirs[d1][1] * len1 / 2;
      const int d2 = (d1 + 2) % 8;
      ok = add(mx - dirs[d2][0] * len1 / 2, my - dirs[d2][1] * len1 / 2, d2, len1);
    } else if (ok && shape == 4) {
      // Shared end: two more runs leaving the first one's start.
      ok = add(x, y, (d1 + 3) % 8, pick(1, 8)) && add(x, y, (d1 + 5) % 8, pick(1, 8));
    }
    if (!ok) continue;
    for (const TrueStitch& s : group) {
      occupy(s.x1, s.y1, (s.x2 > s.x1) - (s.x2 < s.x1), (s.y2 > s.y1) - (s.y2 < s.y1),
             std::max(std::abs(s.x2 - s.x1), std::abs(s.y2 - s.y1)));
      out.push_back(s);
    }
  }
  return out;
}

// One unit lattice edge, smaller node first (by column, then row).
using LatticeEdge = std::array<int, 4>;

inline LatticeEdge edge_of(int ax, int ay, int bx, int by) {
  if (std::tie(bx, by) < std::tie(ax, ay)) return {bx, by, ax, ay};
  return {ax, ay, bx, by};
}

// Splits a segment into unit lattice steps (axis or diagonal); a segment
// whose direction is neither stays one edge.
inline std::vector<LatticeEdge> unit_edges(int x1, int y1, int x2, int y2) {
  const int dx = x2 - x1, dy = y2 - y1;
  const int g = std::gcd(std::abs(dx), std::abs(dy));
  if (g == 0) return {};
  const int ux = dx / g, uy = dy / g;
  if (std::abs(ux) > 1 || std::abs(uy) > 1) return {edge_of(x1, y1, x2, y2)};
  std::vector<LatticeEdge> out;
  for (int k = 0; k < g; ++k) out.push_back(edge_of(x1 + k * ux, y1 + k * uy, x1 + (k + 1) * ux, y1 + (k + 1) * uy));
  return out;
}

// The kind of a unit edge for the tallies: straight or diagonal.
inline const char* edge_kind(const LatticeEdge& e) {
  return (e[0] == e[2] || e[1] == e[3]) ? "straight" : "diagonal";
}

// Picture spoilers that leave the lattice where it was.
inline const std::array<const char*, 4> kStitchSpoilers = {"clean", "blur", "noise", "jpeg"};

struct BackStitchCase {
  std::string style, spoiler;
  unsigned seed = 0;
  ChartSpec spec;
  Image picture;
  std::vector<uint8_t> mask;
  std::vector<TrueStitch> stitches;
  std::vector<Rgb> palette;  // cell palette
};

// A chart of 10 to 60 cells a side at pitch 12 to 30 with about one stitch
// per 8 cells, printed, spoilt, and masked in the given style.
inline BackStitchCase make_backstitch_case(const std::string& style, const std::string& spoiler, unsigned seed,
                                           int maxSide) {
  std::mt19937 rng(seed * 104729u + 31u);
  const auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  const auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  BackStitchCase c;
  c.style = style, c.spoiler = spoiler, c.seed = seed;
  ChartSpec& s = c.spec;
  s.seed = seed;
  s.lineWidth = pick(1, 2);
  s.pitch = uni(12, 30);
  const int maxCells = std::max(10, std::min(60, int((maxSide - 4) / s.pitch)));
  s.columns = pick(10, maxCells);
  s.rows = pick(10, maxCells);
  s.colours = pick(3, 12);
  s.tenthLines = pick(0, 1) == 1;
  // Light cell colours, as printed charts under back stitches have them.
  Chart chart = render_chart(s);
  c.palette = chart.palette;
  const int count = std::max(4, s.columns * s.rows / 8);
  c.stitches = make_stitches(s.columns, s.rows, count, rng);
  print_stitches(chart.image, c.mask, chart.xLines, chart.yLines, s.lineWidth, c.stitches, mask_style(style), rng);
  Image im = std::move(chart.image);
  if (spoiler == "blur") blur(im, uni(0.4, 1.0));
  if (spoiler == "noise") add_noise(im, uni(2, 8), seed);
  if (spoiler == "jpeg") jpeg_round_trip(im, pick(70, 95));
  c.picture = std::move(im);
  return c;
}

// A chart without grid lines: filled cells at even divisions of the picture.
struct GridlessChart {
  Image picture;
  int columns = 0, rows = 0;
  std::vector<Rgb> palette;
  std::vector<int> cells;
};

inline GridlessChart render_gridless(int columns, int rows, int width, int height, int colours, unsigned seed) {
  std::mt19937 rng(seed);
  GridlessChart g;
  g.columns = columns, g.rows = rows;
  g.palette = make_palette(colours, rng);
  g.cells.resize(std::size_t(columns) * rows);
  std::uniform_int_distribution<int> pick(0, colours - 1);
  for (int& v : g.cells) v = pick(rng);
  g.picture = Image(width, height, {0, 0, 0});
  for (int y = 0; y < height; ++y) {
    const int r = std::min(rows - 1, int(int64_t(y) * rows / height));
    for (int x = 0; x < width; ++x) {
      const int col = std::min(columns - 1, int(int64_t(x) * columns / width));
      g.picture.set(x, y, g.palette[std::size_t(g.cells[std::size_t(r) * columns + col])]);
    }
  }
  return g;
}

}  // namespace tavrin::gridcorpus
