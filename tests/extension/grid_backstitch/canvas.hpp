#pragma once
// A small ink map with its picture for the building blocks of back-stitch
// detection, and the lattice-aware chart fixture for whole runs.
#include <gtest/gtest.h>

#include <vector>

#include "../../../tools/grid-corpus/backstitch.hpp"
#include "extension/grid/fixtures.hpp"
#include "grid/backstitch/detect.hpp"

namespace tavrin::test {

namespace bs = ext::grid::bs;

struct InkCanvas {
  int width, height;
  std::vector<uint8_t> ink, rgba;
  InkCanvas(int w, int h) : width(w), height(h), ink(std::size_t(w) * h, 0), rgba(std::size_t(w) * h * 4, 200) {}
  void fill(int x0, int y0, int x1, int y1, uint8_t v = 1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) ink[std::size_t(y) * width + x] = v;
  }
  void colour(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        uint8_t* p = rgba.data() + (std::size_t(y) * width + x) * 4;
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
      }
  }
  // The ink as an RGBA mask (alpha 254 where marked).
  std::vector<uint8_t> mask() const {
    std::vector<uint8_t> m(ink.size() * 4, 0);
    for (std::size_t i = 0; i < ink.size(); ++i)
      if (ink[i] != 0) m[i * 4] = 255, m[i * 4 + 1] = 235, m[i * 4 + 2] = 30, m[i * 4 + 3] = 254;
    return m;
  }
  bs::InkMap view() const { return {ink.data(), width, height}; }
  int32_t index(int x, int y) const { return y * width + x; }
};

// A point record over a box of the canvas, summarised.
inline bs::JointRecord point(const InkCanvas& c, int col, int row, int x0, int x1, int y0, int y1) {
  bs::JointRecord r;
  r.nodeColumn = col, r.nodeRow = row;
  r.boxX0 = x0, r.boxX1 = x1, r.boxY0 = y0, r.boxY1 = y1;
  bs::SummarisePoint(r, c.view(), c.rgba.data());
  return r;
}

// A clean chart with 1-pixel grid lines whose lattice nodes are known.
struct StitchChart {
  Chart chart;
  std::vector<gridcorpus::TrueStitch> stitches;
  std::vector<uint8_t> mask;
  StitchChart(int columns, int rows, double pitch, std::vector<gridcorpus::TrueStitch> list,
              gridcorpus::MaskStyle style = gridcorpus::MaskStyle::Stroke, unsigned seed = 3)
      : stitches(std::move(list)) {
    ChartSpec s;
    s.columns = columns, s.rows = rows, s.pitch = pitch, s.colours = 3, s.seed = seed;
    s.paper = {250, 250, 246};
    chart = gridcorpus::render_chart(s);
    // Light cells, so that strokes stand out.
    std::vector<uint8_t> onX(std::size_t(chart.image.width), 0), onY(std::size_t(chart.image.height), 0);
    for (int x : chart.xLines) onX[std::size_t(x)] = 1;
    for (int y : chart.yLines) onY[std::size_t(y)] = 1;
    for (int y = 0; y < chart.image.height; ++y)
      for (int x = 0; x < chart.image.width; ++x)
        if (onX[std::size_t(x)] == 0 && onY[std::size_t(y)] == 0)
          for (int k = 0; k < 3; ++k) chart.image.px(x, y)[k] = uint8_t(200 + chart.image.px(x, y)[k] / 5);
    std::mt19937 rng(seed);
    gridcorpus::print_stitches(chart.image, mask, chart.xLines, chart.yLines, 1, stitches, style, rng);
  }
};

}  // namespace tavrin::test
