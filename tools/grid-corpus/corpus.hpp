#pragma once
// The grid accuracy corpus: synthetic printed charts with known answers,
// spoilt the way photographs and scans spoil them, each case deterministic
// from its seed. Categories: the clean render and each spoiler alone
// (blur, noise, jpeg, rotate, scale, light), then all of them combined.
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "chart_render.hpp"
#include "jpeg.hpp"

namespace tavrin::gridcorpus {

inline const std::array<const char*, 8> kCategories = {"clean", "blur",  "noise", "jpeg",
                                                       "rotate", "scale", "light", "combined"};

struct CorpusCase {
  std::string category;
  unsigned seed = 0;
  ChartSpec spec;
  Image picture;
  std::vector<double> xLines, yLines;  // line centres in the picture
  std::vector<Rgb> palette;
  std::vector<int> cells;
  int left = 0, top = 0, right = 0, bottom = 0;  // chart rectangle in the picture
  bool hasMargin = false;
};

// maxSide bounds the picture (before scaling), so that a corpus can be
// small (CI) or full size.
inline CorpusCase make_case(const std::string& category, unsigned seed, int maxSide) {
  std::mt19937 rng(seed * 7919u + 17u);
  const auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  const auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  CorpusCase c;
  c.category = category;
  c.seed = seed;
  ChartSpec& s = c.spec;
  s.seed = seed;
  s.lineWidth = pick(1, 3);
  const double maxPitch = 40, minPitch = 8;
  // Cells so that the chart fits maxSide at a pitch of at least 8.
  const int maxCells = std::max(10, std::min(150, int((maxSide - 2 * 40) / minPitch)));
  s.columns = pick(10, maxCells);
  s.rows = pick(10, maxCells);
  const double pitchCap = std::min(maxPitch, double(maxSide - 2 * 40) / std::max(s.columns, s.rows));
  s.pitch = uni(minPitch, std::max(minPitch, pitchCap));
  if (pick(0, 1) == 1) s.pitch = std::round(s.pitch);
  s.tenthLines = pick(0, 1) == 1;
  s.symbols = pick(0, 1) == 1 && s.pitch >= 14;
  s.colours = pick(4, 40);
  s.confetti = pick(0, 3) == 0;
  c.hasMargin = pick(0, 1) == 1;
  s.margin = c.hasMargin ? pick(12, 40) : 0;
  s.frame = pick(0, 1) == 1;
  Chart chart = render_chart(s);
  c.palette = chart.palette;
  c.cells = chart.cells;
  const auto width_of = [&](int i, int last) {
    return s.lineWidth + ((s.tenthLines && i % 10 == 0) ? 1 : 0) + ((s.frame && (i == 0 || i == last)) ? 2 : 0);
  };
  for (int i = 0; i <= s.columns; ++i) c.xLines.push_back(chart.xLines[i] + (width_of(i, s.columns) - 1) / 2.0);
  for (int i = 0; i <= s.rows; ++i) c.yLines.push_back(chart.yLines[i] + (width_of(i, s.rows) - 1) / 2.0);
  c.left = chart.left, c.top = chart.top, c.right = chart.right, c.bottom = chart.bottom;
  Image im = std::move(chart.image);

  const bool all = category == "combined";
  if (category == "rotate" || category == "scale" || all) {
    Warp w;
    w.degrees = (category == "rotate" || all) ? uni(-1.0, 1.0) : 0.0;
    w.scale = (category == "scale" || all) ? uni(0.5, 2.0) : 1.0;
    // Keep scaled pitches at 4 pixels or more.
    w.scale = std::max(w.scale, 5.0 / s.pitch);
    Image warped = warp(im, w, s.paper);
    // Truth after the warp, read along the middle of the chart.
    const double midX = (c.left + c.right) / 2.0, midY = (c.top + c.bottom) / 2.0;
    for (double& x : c.xLines) {
      double ox, oy;
      w.map(x, midY, ox, oy);
      x = ox;
    }
    for (double& y : c.yLines) {
      double ox, oy;
      w.map(midX, y, ox, oy);
      y = oy;
    }
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (double cx : {double(c.left), c.right + 1.0})
      for (double cy : {double(c.top), c.bottom + 1.0}) {
        double ox, oy;
        w.map(cx - 0.5, cy - 0.5, ox, oy);
        minX = std::min(minX, ox), maxX = std::max(maxX, ox), minY = std::min(minY, oy), maxY = std::max(maxY, oy);
      }
    c.left = std::max(0, int(std::floor(minX + 0.5)));
    c.top = std::max(0, int(std::floor(minY + 0.5)));
    c.right = std::min(warped.width - 1, int(std::ceil(maxX - 0.5)));
    c.bottom = std::min(warped.height - 1, int(std::ceil(maxY - 0.5)));
    im = std::move(warped);
  }
  if (category == "light" || all) uneven_light(im, uni(0.1, 0.35));
  if (category == "blur" || all) blur(im, uni(0.4, 1.5));
  if (category == "noise" || all) add_noise(im, uni(2, 10), seed);
  if (category == "jpeg" || all) jpeg_round_trip(im, pick(60, 95));
  c.picture = std::move(im);
  return c;
}

}  // namespace tavrin::gridcorpus
