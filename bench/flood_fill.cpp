// The contiguous fills on a 4000 x 4000 picture whose fill region covers
// about 90 % of it, and the magic wand on a 500 x 500 chart. When OpenCV is
// installed, each is paired with cv::floodFill on the same picture, seed and
// connectivity, one thread each, alternated (see paired.hpp): "ratio" is the
// median of the paired time ratios ours / OpenCV.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "api/fill.h"
#include "paired.hpp"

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

std::vector<unsigned char> ints(std::initializer_list<int32_t> v, std::size_t size) {
  std::vector<unsigned char> b(size, 0);
  std::memcpy(b.data(), std::data(v), v.size() * 4);
  return b;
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

// Dark seed on the lattice with the thinness gate on: every candidate runs
// the thickness runs and the pinch veto.
void BM_FloodFillMaskGatedDark(benchmark::State& state) { run_mask_fill(state, lattice_picture(), 2); }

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
namespace tb = tavrin::bench;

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

// The bucket fill: the same 4-connected repaint of the posts' white region,
// each RGBA pixel seen by OpenCV as one 32-bit value matched exactly. Both
// fill a fresh copy of the picture.
void BM_FloodFillColor_vs_OpenCV(benchmark::State& state) {
  const auto picture = posts_picture();
  std::vector<uint8_t> p;
  auto block = ints({kSide, kSide, 1, 1}, 20);
  block[16] = block[17] = block[18] = 200;
  double ours = 0;
  int theirs = 0;
  tb::RunPaired(
      state, [&] { p = picture; },
      [&] { return tb::Measure([&] { ours = FloodFillColor(block.data(), p.data()); }); },
      [&] {
        cv::Mat image(kSide, kSide, CV_32SC1, p.data());
        return tb::Measure([&] {
          theirs = cv::floodFill(image, cv::Point(1, 1), cv::Scalar(int32_t(0xFFC8C8C8u)), nullptr, cv::Scalar(),
                                 cv::Scalar(), 4);
        });
      });
  if (ours != theirs) state.SkipWithError("the fills differ");
  state.counters["filled"] = ours;
}

// The capture fill without the gate against OpenCV's 8-connected fill into a
// separate mask: the same region from the same seed; each mask starts clear.
void BM_FloodFillMask_vs_OpenCV(benchmark::State& state) {
  const auto p = posts_picture();
  std::vector<uint8_t> mask(p.size());
  cv::Mat image(kSide, kSide, CV_32SC1, const_cast<uint8_t*>(p.data()));
  cv::Mat cvMask(kSide + 2, kSide + 2, CV_8UC1);
  auto block = ints({kSide, kSide, 1, 1, 0}, 20);
  double ours = 0;
  int theirs = 0;
  tb::RunPaired(
      state,
      [&] {
        std::fill(mask.begin(), mask.end(), uint8_t{0});
        cvMask.setTo(0);
      },
      [&] {
        return tb::Measure([&] { ours = FloodFillMask(block.data(), const_cast<uint8_t*>(p.data()), mask.data()); });
      },
      [&] {
        return tb::Measure([&] {
          theirs = cv::floodFill(image, cvMask, cv::Point(1, 1), cv::Scalar(), nullptr, cv::Scalar(), cv::Scalar(),
                                 8 | cv::FLOODFILL_MASK_ONLY | (255 << 8));
        });
      });
  if (ours != theirs) state.SkipWithError("the fills differ");
  state.counters["filled"] = ours;
}

// The magic wand's region on the chart (4-connected, exact colour) against
// OpenCV's fill into a clear mask.
void BM_MagicWand_vs_OpenCV(benchmark::State& state) {
  const auto p = chart_picture();
  std::vector<unsigned char> out(16 + std::size_t(kChart) * kChart);
  int32_t seedX = 0;
  while (p[std::size_t(seedX) * 4] != 250) ++seedX;
  auto block = ints({kChart, kChart, seedX, 0}, 16);
  cv::Mat image(kChart, kChart, CV_32SC1, const_cast<uint8_t*>(p.data()));
  cv::Mat cvMask(kChart + 2, kChart + 2, CV_8UC1);
  double ours = 0;
  int theirs = 0;
  tb::RunPaired(
      state, [&] { cvMask.setTo(0); },
      [&] {
        return tb::Measure(
            [&] { ours = MagicWandFloodFillToGrid(block.data(), const_cast<uint8_t*>(p.data()), out.data()); });
      },
      [&] {
        return tb::Measure([&] {
          theirs = cv::floodFill(image, cvMask, cv::Point(seedX, 0), cv::Scalar(), nullptr, cv::Scalar(), cv::Scalar(),
                                 4 | cv::FLOODFILL_MASK_ONLY | (1 << 8));
        });
      },
      51);
  if (ours != theirs) state.SkipWithError("the regions differ");
  state.counters["region"] = ours;
}
#endif

}  // namespace

BENCHMARK(BM_FloodFillMaskGatedDark)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagicWandDrawSurfaces)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef TAVRIN_HAVE_OPENCV
BENCHMARK(BM_FloodFillColor_vs_OpenCV)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFillMask_vs_OpenCV)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MagicWand_vs_OpenCV)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

int main(int argc, char** argv) {
#ifdef TAVRIN_HAVE_OPENCV
  cv::setNumThreads(1);  // our fills run on the calling thread
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
