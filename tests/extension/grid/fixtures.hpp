#pragma once
// Shared pieces of the grid tests: a private log folder, a fixed processor
// count, and pictures built from the synthetic chart renderer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../../../tools/grid-corpus/chart_render.hpp"
#include "api/grid.h"
#include "core/args.hpp"
#include "core/parallel.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {

using gridcorpus::Chart;
using gridcorpus::ChartSpec;
using gridcorpus::Image;
using gridcorpus::Rgb;

// Points the private temporary folder at a fresh directory and fixes the
// processor count (16 by default, so small pictures get fewer items than
// workers).
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    hadRuntime_ = old != nullptr;
    if (old != nullptr) oldRuntime_ = old;
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    ext::SetProcessorCountForTesting(16, true);
  }
  void TearDown() override {
    ext::SetProcessorCountForTesting(0, false);
    if (hadRuntime_) ::setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
  }
  std::string log_path(const char* name) const { return (dir_.path() / "Tavrin" / name).string(); }
  std::string grid_log() const { return read_text(log_path(TAVRIN_GRID_ESTIMATE_LOG_NAME)); }
  std::string stitch_log() const { return read_text(log_path(TAVRIN_GRID_STITCH_COUNT_LOG_NAME)); }
  const std::filesystem::path& dir() const { return dir_.path(); }

 private:
  TempDir dir_;
  bool hadRuntime_ = false;
  std::string oldRuntime_;
};

inline void fill_rect(Image& im, int x0, int y0, int x1, int y1, Rgb c) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) im.set(x, y, c);
}

// Dark fabric: 18 x 16 dark cells of 12 pixels at (40, 40) ruled in light
// grey inside a white outer rule on a white page, a block of lighter cells,
// a title above and a footer below.
inline Image dark_fabric_page() {
  const Rgb white{255, 255, 255}, ink{20, 20, 20}, fabric{28, 30, 36}, rule{200, 200, 205}, cells{200, 120, 90};
  Image im(320, 300, white);
  fill_rect(im, 40, 40, 256, 232, fabric);
  fill_rect(im, 100, 88, 160, 136, cells);
  for (int c = 1; c < 18; ++c) fill_rect(im, 40 + c * 12, 40, 40 + c * 12, 232, rule);
  for (int r = 1; r < 16; ++r) fill_rect(im, 40, 40 + r * 12, 256, 40 + r * 12, rule);
  for (int w = 0; w < 8; ++w) fill_rect(im, 40 + w * 22, 10, 54 + w * 22, 20, ink);   // title
  for (int w = 0; w < 10; ++w) fill_rect(im, 40 + w * 18, 280, 50 + w * 18, 286, ink);  // footer
  return im;
}

// Light rules on dark fabric, scanned: 18 x `rows` cells of 12 pixels at
// (40, 40) on tinted noisy paper (the margin test takes the whole page), no
// outer rules, and the rules of the last four rows lost, so the band a pitch
// below the last rule read is fabric as well; a title and a footer.
inline Image lost_rows_page(int rows = 16) {
  const Rgb paper{236, 232, 220}, ink{20, 20, 20}, fabric{28, 30, 36}, rule{200, 200, 205};
  const int bottom = 40 + rows * 12;
  Image im(320, bottom + 68, paper);
  fill_rect(im, 40, 40, 256, bottom, fabric);
  for (int c = 1; c < 18; ++c) fill_rect(im, 40 + c * 12, 40, 40 + c * 12, bottom, rule);
  for (int r = 1; r < rows - 3; ++r) fill_rect(im, 40, 40 + r * 12, 256, 40 + r * 12, rule);
  for (int w = 0; w < 8; ++w) fill_rect(im, 40 + w * 22, 10, 54 + w * 22, 20, ink);                 // title
  for (int w = 0; w < 10; ++w) fill_rect(im, 40 + w * 18, bottom + 48, 50 + w * 18, bottom + 54, ink);  // footer
  gridcorpus::add_noise(im, 6, 5);
  return im;
}

// A scanned page whose lower cells are deep blue: 20 x 16 cells of 12
// pixels at (40, 40) ruled in near-black, rows 6 to 15 filled (10, 35, 150),
// whose luma is 20 above the rules'; margin numbers, a footer, and
// noise of sd 6 on tinted paper (so the margin test takes the whole page).
// With redSymbols, each light cell holds two red strokes a third of a cell
// apart, dark in luma but as bright as the paper in the brightest channel.
inline Image deep_cells_page(bool redSymbols = false) {
  const Rgb paper{236, 232, 220}, ink{20, 20, 20}, blue{10, 35, 150}, red{255, 0, 0};
  Image im(320, 290, paper);
  fill_rect(im, 40, 40 + 6 * 12, 280, 232, blue);
  for (int r = 0; redSymbols && r < 6; ++r)
    for (int c = 0; c < 20; ++c)
      for (const int dx : {4, 8}) fill_rect(im, 40 + c * 12 + dx, 43 + r * 12, 40 + c * 12 + dx, 49 + r * 12, red);
  for (int c = 0; c <= 20; ++c) fill_rect(im, 40 + c * 12, 40, 40 + c * 12, 232, ink);
  for (int r = 0; r <= 16; ++r) fill_rect(im, 40, 40 + r * 12, 280, 40 + r * 12, ink);
  for (int n = 1; n <= 2; ++n) fill_rect(im, 36 + n * 120, 28, 42 + n * 120, 35, ink);  // column numbers
  fill_rect(im, 20, 160, 29, 167, ink);                                               // a row number
  for (int w = 0; w < 12; ++w) fill_rect(im, 40 + w * 18, 262, 51 + w * 18, 267, ink);  // footer
  gridcorpus::add_noise(im, 6, 5);
  return im;
}

}  // namespace tavrin::test
