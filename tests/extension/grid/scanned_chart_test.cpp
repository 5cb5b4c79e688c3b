// EstimateGridImage on charts as a scanner gives them back: turned by a
// fraction of a degree, tinted by the paper, noisy. The vote reads each cell
// where its rules run and divides the paper's tint out; a level, clean chart
// keeps the designed vote's exact colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../../../tools/grid-accuracy/runner.hpp"
#include "extension/grid/grid_call.hpp"

namespace tavrin::test {
namespace {

struct Scan {
  Image picture;
  Chart chart;
};

// A chart turned by `degrees` about its middle, cut to its bounding box as
// the capture rectangle is, multiplied by `paper`, with noise.
Scan scan_of(const ChartSpec& spec, double degrees, Rgb paper, double noise, bool whiteFabric) {
  Scan s;
  s.chart = gridcorpus::render_chart(spec);
  if (whiteFabric) {
    // Cells of the first colour are unstitched fabric: white paper.
    const Rgb was = s.chart.palette[0], white{255, 255, 255};
    for (int y = 0; y < s.chart.image.height; ++y)
      for (int x = 0; x < s.chart.image.width; ++x) {
        const uint8_t* p = s.chart.image.px(x, y);
        if (p[0] == was.r && p[1] == was.g && p[2] == was.b) s.chart.image.set(x, y, white);
      }
    s.chart.palette[0] = white;
  }
  gridcorpus::Warp w;
  w.degrees = degrees;
  Image turned = gridcorpus::warp(s.chart.image, w, spec.paper);
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (double cx : {double(s.chart.left), s.chart.right + 1.0})
    for (double cy : {double(s.chart.top), s.chart.bottom + 1.0}) {
      double ox, oy;
      w.map(cx - 0.5, cy - 0.5, ox, oy);
      minX = std::min(minX, ox), maxX = std::max(maxX, ox), minY = std::min(minY, oy), maxY = std::max(maxY, oy);
    }
  const int left = std::max(0, int(std::lround(minX))), top = std::max(0, int(std::lround(minY)));
  const int right = std::min(turned.width - 1, int(std::lround(maxX)) - 1);
  const int bottom = std::min(turned.height - 1, int(std::lround(maxY)) - 1);
  s.picture = Image(right - left + 1, bottom - top + 1, paper);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      const uint8_t* p = turned.px(x, y);
      s.picture.set(x - left, y - top,
                    {uint8_t(p[0] * paper.r / 255), uint8_t(p[1] * paper.g / 255), uint8_t(p[2] * paper.b / 255)});
    }
  if (noise > 0) gridcorpus::add_noise(s.picture, noise, spec.seed);
  return s;
}

TEST_F(GridTest, GridCellsOfScannedCharts) {
  const Rgb white{255, 255, 255}, cream{238, 230, 214};
  struct Case {
    const char* name;
    double degrees;
    Rgb paper;
    double noise;
    bool whiteFabric, moved, tinted;
  } cases[] = {
      // A level, clean chart: the designed vote, exact colours.
      {"level", 0.0, white, 0, true, false, false},
      // Turned: the far cells lie more than half a cell from the picked lines.
      {"turned", 0.8, white, 2, true, true, false},
      {"turned back", -0.9, white, 2, true, true, false},
      // Level but cream paper: white fabric comes out cream.
      {"tinted", 0.0, cream, 3, true, false, true},
      // Turned and tinted together, as scans are.
      {"scanned", 0.7, cream, 3, true, true, true},
      // Noisy white paper with no white cells: the lightest thread is no tint.
      {"light threads", 0.0, white, 3, false, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ChartSpec spec;
    spec.columns = 34;
    spec.rows = 40;
    spec.pitch = 10.5;
    spec.colours = 6;
    spec.lineWidth = 1;
    spec.tenthLines = true;
    spec.margin = 12;
    spec.seed = 7;
    const Scan s = scan_of(spec, k.degrees, k.paper, k.noise, k.whiteFabric);
    GridCall call(s.picture, spec.columns, spec.rows);
    ASSERT_EQ(call.run(), 1.0);
    int right = 0, exact = 0, worst = 0;
    for (int r = 0; r < spec.rows; ++r)
      for (int c = 0; c < spec.columns; ++c) {
        const Rgb got = call.cell_colour(c, r);
        const uint8_t px[3] = {got.r, got.g, got.b};
        const int want = s.chart.cells[std::size_t(r) * spec.columns + c];
        const Rgb& printed = s.chart.palette[std::size_t(want)];
        right += gridaccuracy::nearest(s.chart.palette, px) == want;
        exact += got == printed;
        worst = std::max({worst, std::abs(got.r - printed.r), std::abs(got.g - printed.g), std::abs(got.b - printed.b)});
      }
    const int cells = spec.columns * spec.rows;
    if (k.noise == 0) EXPECT_EQ(exact, cells);
    EXPECT_EQ(right, cells);
    // Every cell within a few levels of its printed colour: the paper's tint
    // is gone and no cell mixes in its neighbour or a rule.
    EXPECT_LE(worst, 12);
    const std::string log = grid_log();
    EXPECT_EQ(log.find("cells moved along the rules' tilt") != std::string::npos, k.moved);
    EXPECT_EQ(log.find("paper tint") != std::string::npos, k.tinted);
  }
}

}  // namespace
}  // namespace tavrin::test
