// The contiguous fills on a 4000 x 4000 picture whose fill region covers
// about 90 % of it, and the magic wand on a 500 x 500 chart. When OpenCV is
// installed, cv::floodFill runs on the same pictures in the same run and the
// time ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "api/fill.h"
#include "ratio_reporter.hpp"

#ifdef TAVRIN_HAVE_OPENCV
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kSide = 4000;
constexpr int kChart = 500;

void put(std::vector<uint8_t>& p, std::size_t i, uint8_t r, uint8_t g, uint8_t b) {
  p[i * 4] = r;
  p[i * 4 + 1] = g;
  p[i * 4 + 2] = b;
  p[i * 4 + 3] = 255;
}

// White, with black posts in every tenth column broken by a gap every 50
// rows: the white region is connected, 90.2 % of the picture, and made of
// many short spans.
std::vector<uint8_t> posts_picture() {
  std::vector<uint8_t> p(std::size_t(kSide) * kSide * 4);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const bool post = x % 10 == 0 && y % 50 != 0;
      const uint8_t v = post ? 0 : 255;
      put(p, std::size_t(y) * kSide + x, v, v, v);
    }
  }
  return p;
}

// Light background crossed by a lattice of dark lines 4 pixels wide every 40
// pixels: the region of a gated, dark-seeded capture fill.
std::vector<uint8_t> lattice_picture() {
  std::vector<uint8_t> p(std::size_t(kSide) * kSide * 4);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const bool line = x % 40 < 4 || y % 40 < 4;
      const uint8_t v = line ? 20 : 230;
      put(p, std::size_t(y) * kSide + x, v, v, v);
    }
  }
  return p;
}

// A chart: 80 % background, the rest random stitches of 6 thread colours.
std::vector<uint8_t> chart_picture() {
  std::mt19937 rng(5);
  std::vector<uint8_t> p(std::size_t(kChart) * kChart * 4);
  for (std::size_t i = 0; i < std::size_t(kChart) * kChart; ++i) {
    const unsigned pick = rng() % 30;
    if (pick < 24) put(p, i, 250, 248, 240);
    else put(p, i, uint8_t(pick * 20), uint8_t(255 - pick * 8), uint8_t(pick * 5));
  }
  return p;
}

std::vector<unsigned char> ints(std::initializer_list<int32_t> v, std::size_t size) {
  std::vector<unsigned char> b(size, 0);
  std::memcpy(b.data(), std::data(v), v.size() * 4);
  return b;
}

void BM_FloodFillColor(benchmark::State& state) {
  auto p = posts_picture();
  auto block = ints({kSide, kSide, 1, 1}, 20);
  double filled = 0;
  uint8_t shade = 200;
  for (auto _ : state) {
    block[16] = block[17] = block[18] = shade;
    shade = shade == 200 ? 255 : 200;
    benchmark::DoNotOptimize(filled = FloodFillColor(block.data(), p.data()));
  }
  state.counters["filled"] = filled;
  state.SetItemsProcessed(state.iterations() * int64_t(filled));
}

void run_mask_fill(benchmark::State& state, const std::vector<uint8_t>& p, int32_t margin) {
  std::vector<uint8_t> mask(p.size(), 0);
  auto block = ints({kSide, kSide, 1, 1, margin}, 20);
  auto pixels = const_cast<uint8_t*>(p.data());
  double filled = 0;
  for (auto _ : state) benchmark::DoNotOptimize(filled = FloodFillMask(block.data(), pixels, mask.data()));
  state.counters["filled"] = filled;
  state.SetItemsProcessed(state.iterations() * int64_t(filled));
}

void BM_FloodFillMask(benchmark::State& state) { run_mask_fill(state, posts_picture(), 0); }

// Dark seed on the lattice with the thinness gate on: every candidate runs
// the thickness runs and the pinch veto.
void BM_FloodFillMaskGatedDark(benchmark::State& state) { run_mask_fill(state, lattice_picture(), 2); }

void BM_MagicWandFloodFillToGrid(benchmark::State& state) {
  auto p = chart_picture();
  std::vector<unsigned char> out(16 + std::size_t(kChart) * kChart);
  int32_t seedX = 0;
  while (p[std::size_t(seedX) * 4] != 250) ++seedX;
  auto block = ints({kChart, kChart, seedX, 0}, 16);
  double region = 0;
  for (auto _ : state) benchmark::DoNotOptimize(region = MagicWandFloodFillToGrid(block.data(), p.data(), out.data()));
  state.counters["region"] = region;
  state.SetItemsProcessed(state.iterations() * int64_t(kChart) * kChart);
}

// The wand's redraw of a 500 x 500 selection at 4 pixels per cell.
void BM_MagicWandDrawSurfaces(benchmark::State& state) {
  std::mt19937 rng(9);
  std::vector<unsigned char> grid(std::size_t(kChart) * kChart);
  for (auto& c : grid) c = rng() % 5 < 3 ? 1 : 0;
  const int out = kChart * 4;
  std::vector<uint8_t> fill(std::size_t(out) * out * 4), outline(fill.size());
  std::vector<unsigned char> block(28, 0);
  const int32_t sizes[2] = {kChart, kChart}, outs[2] = {out, out};
  const double scale = 4;
  std::memcpy(block.data(), sizes, 8);
  std::memcpy(block.data() + 8, &scale, 8);
  std::memcpy(block.data() + 16, outs, 8);
  for (auto _ : state)
    benchmark::DoNotOptimize(MagicWandDrawSurfaces(block.data(), grid.data(), fill.data(), outline.data()));
  state.SetItemsProcessed(state.iterations() * int64_t(kChart) * kChart);
}

#ifdef TAVRIN_HAVE_OPENCV
// The same 4-connected repaint: each RGBA pixel seen as one 32-bit value,
// matched exactly.
void BM_OpenCvFloodFill4(benchmark::State& state) {
  auto p = posts_picture();
  cv::Mat image(kSide, kSide, CV_32SC1, p.data());
  int filled = 0;
  int32_t shade = int32_t(0xFFC8C8C8u);
  for (auto _ : state) {
    filled = cv::floodFill(image, cv::Point(1, 1), cv::Scalar(shade), nullptr, cv::Scalar(), cv::Scalar(), 4);
    shade = shade == int32_t(0xFFC8C8C8u) ? int32_t(0xFFFFFFFFu) : int32_t(0xFFC8C8C8u);
  }
  state.counters["filled"] = filled;
  state.SetItemsProcessed(state.iterations() * int64_t(filled));
}

// The same 8-connected region written into a separate mask only; the mask
// must start clear on every call.
void BM_OpenCvFloodFillMask8(benchmark::State& state) {
  auto p = posts_picture();
  cv::Mat image(kSide, kSide, CV_32SC1, p.data());
  cv::Mat mask(kSide + 2, kSide + 2, CV_8UC1);
  int filled = 0;
  for (auto _ : state) {
    mask.setTo(0);
    filled = cv::floodFill(image, mask, cv::Point(1, 1), cv::Scalar(), nullptr, cv::Scalar(), cv::Scalar(),
                           8 | cv::FLOODFILL_MASK_ONLY | (255 << 8));
  }
  state.counters["filled"] = filled;
  state.SetItemsProcessed(state.iterations() * int64_t(filled));
}

// The wand's region on the chart (4-connected, exact colour).
void BM_OpenCvFloodFillChart(benchmark::State& state) {
  auto p = chart_picture();
  cv::Mat image(kChart, kChart, CV_32SC1, p.data());
  cv::Mat mask(kChart + 2, kChart + 2, CV_8UC1);
  int seedX = 0;
  while (p[std::size_t(seedX) * 4] != 250) ++seedX;
  int filled = 0;
  for (auto _ : state) {
    mask.setTo(0);
    filled = cv::floodFill(image, mask, cv::Point(seedX, 0), cv::Scalar(), nullptr, cv::Scalar(), cv::Scalar(),
                           4 | cv::FLOODFILL_MASK_ONLY | (1 << 8));
  }
  state.counters["region"] = filled;
  state.SetItemsProcessed(state.iterations() * int64_t(kChart) * kChart);
}
#endif

}  // namespace

BENCHMARK(BM_FloodFillColor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloodFillMask)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloodFillMaskGatedDark)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagicWandFloodFillToGrid)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagicWandDrawSurfaces)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef TAVRIN_HAVE_OPENCV
BENCHMARK(BM_OpenCvFloodFill4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvFloodFillMask8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvFloodFillChart)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

int main(int argc, char** argv) {
#ifdef TAVRIN_HAVE_OPENCV
  cv::setNumThreads(1);  // our fills run on one thread
#endif
  return tavrin::bench::run_with_ratio_rows(argc, argv, [](const tavrin::bench::RatioReporter& reporter) {
    std::printf("\ntime ratios (Tavrin / OpenCV, both single-threaded, below 1 is faster):\n");
    reporter.print_ratio("BM_FloodFillColor", "BM_OpenCvFloodFill4", "time", "target <= 1");
    reporter.print_ratio("BM_FloodFillMask", "BM_OpenCvFloodFillMask8", "time", "target <= 1");
    reporter.print_ratio("BM_MagicWandFloodFillToGrid", "BM_OpenCvFloodFillChart", "time", "target <= 1");
  });
}
