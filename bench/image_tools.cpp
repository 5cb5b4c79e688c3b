// The image editing tools on a 500 x 500 chart with all three layers, each
// beside its reference in the same run: a deconfetti pass under a 5 x 5
// stitch brush on all three layers (against the same pass on a 50 x 50
// chart), erasing one back-stitch pixel of the 4000 x 4000 layer (against a
// 40 x 40 layer), and the Export Chart colour count of the three layers
// (against a plain read of their 69 MB).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "shell/controller.hpp"

namespace {

using tavrin::Controller;
using tavrin::ImageTab;

// 40 thread colours. The full-stitch layer is runs of them with single
// stitches of another colour sprinkled in (the confetti); the quarter-stitch
// layer holds a scattering of quarters and the back-stitch layer thin lines,
// about 2 % of their pixels each, as charts have them.
std::vector<uint32_t> palette() {
  std::mt19937 rng(7);
  std::vector<uint32_t> p(40);
  for (auto& c : p) c = (rng() & 0xFFFFFFu) | 0xFF000000u;
  return p;
}

std::vector<uint32_t> layer(int side, unsigned seed) {
  std::mt19937 rng(seed);
  const auto p = palette();
  std::vector<uint32_t> px(static_cast<size_t>(side) * side);
  for (size_t i = 0; i < px.size();) {
    const uint32_t c = p[rng() % p.size()];
    for (int run = 1 + static_cast<int>(rng() % 12); run > 0 && i < px.size(); --run) px[i++] = c;
  }
  for (size_t i = 0; i < px.size() / 20; ++i) px[rng() % px.size()] = p[rng() % p.size()];
  return px;
}

std::vector<uint32_t> sparse_layer(int side, unsigned seed, bool lines) {
  std::mt19937 rng(seed);
  const auto p = palette();
  std::vector<uint32_t> px(static_cast<size_t>(side) * side, 0);
  const size_t target = px.size() / 50;
  for (size_t inked = 0; inked < target;) {
    const uint32_t c = p[rng() % p.size()];
    if (!lines) {
      px[rng() % px.size()] = c;
      ++inked;
      continue;
    }
    // A 2-pixel-wide line along the lattice.
    const bool across = rng() % 2;
    const int at = static_cast<int>(rng() % static_cast<unsigned>(side - 1));
    const int from = static_cast<int>(rng() % static_cast<unsigned>(side)), len = 8 + static_cast<int>(rng() % 40);
    for (int k = from; k < std::min(side, from + len); ++k)
      for (int d = 0; d < 2; ++d) {
        const size_t i = across ? static_cast<size_t>(at + d) * side + k : static_cast<size_t>(k) * side + at + d;
        px[i] = c;
        ++inked;
      }
  }
  return px;
}

rt::Surface surface_of(const std::vector<uint32_t>& px, int side) {
  rt::Surface s = rt::surface_create(side, side);
  std::memcpy(rt::surface_pixels(s).data, px.data(), px.size() * 4);
  return s;
}

bool start_game() {
  rt::gfx::reset();
  rt::loop_use_graphics();
  rt::game_start(rt::GameOptions{}, {});
  return true;
}

struct Chart {
  explicit Chart(int side) : side(side) {
    ImageTab& t = control.image[0];
    t.imageMainStitchWidth = t.imageMainStitchHeight = side;
    t.imagePartialStitchWidth = t.imagePartialStitchHeight = 2 * side;
    t.imageBackStitchWidth = t.imageBackStitchHeight = 8 * side;
    pixels[0] = layer(side, 11);
    pixels[1] = sparse_layer(2 * side, 12, false);
    pixels[2] = sparse_layer(8 * side, 13, true);
    t.surfImageMainStitch = surface_of(pixels[0], side);
    t.surfImagePartialStitch = surface_of(pixels[1], 2 * side);
    t.surfImageBackStitch = surface_of(pixels[2], 8 * side);
    tavrin::LayerBuffers raw;
    for (int k = 0; k < 3; ++k) {
      const int64_t bytes = static_cast<int64_t>(pixels[k].size()) * 4;
      raw[k] = rt::buffer_create(bytes, rt::buffer_fixed, 1);
      std::memcpy(rt::buffer_get_address(raw[k]), pixels[k].data(), static_cast<size_t>(bytes));
      rt::buffer_mark_written(raw[k], 0, bytes);
    }
    tavrin::image_set_current_buffers(t, raw);
    // The palette's colours are the catalogue's threads.
    control.catalogue.mapColorsToDmcNames = rt::ds_map_create();
    for (uint32_t c : palette()) rt::ds_map_set(control.catalogue.mapColorsToDmcNames, c & 0xFFFFFFu, "thread");
  }
  int side;
  std::vector<uint32_t> pixels[3];
  Controller control;
};

Chart& chart(int side) {
  static bool started = start_game();
  static Chart small(50), large(500);
  (void)started;
  return side == 50 ? small : large;
}

// One stroke frame of deconfetti: the 5 x 5 stitch brush in the middle of the
// chart, on each of the three layers in its own pixels.
void BM_DeconfettiBrush(benchmark::State& state) {
  Chart& c = chart(static_cast<int>(state.range(0)));
  ImageTab& t = c.control.image[0];
  const int x0 = c.side / 2 - 2, y0 = c.side / 2 - 2, x1 = x0 + 4, y1 = y0 + 4;
  for (auto _ : state) {
    tavrin::image_deconfetti_area(t.surfImageMainStitch, c.side, c.side, x0, y0, x1, y1, 0);
    tavrin::image_deconfetti_area(t.surfImagePartialStitch, 2 * c.side, 2 * c.side, 2 * x0, 2 * y0, 2 * x1 + 1,
                                  2 * y1 + 1, 1);
    tavrin::image_deconfetti_area(t.surfImageBackStitch, 8 * c.side, 8 * c.side, 8 * x0, 8 * y0, 8 * x1 + 7,
                                  8 * y1 + 7, 2);
  }
}
BENCHMARK(BM_DeconfettiBrush)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

// Erasing the back-stitch pixel under the pointer, once per frame.
// The 4000 x 4000 layer is the 500 x 500 chart's; the 40 x 40 one stands
// alone.
void BM_EraseBackStitchPixel(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  rt::Surface large = chart(500).control.image[0].surfImageBackStitch;
  static rt::Surface small = surface_of(layer(40, 5), 40);
  const rt::Surface s = side == 40 ? small : large;
  for (auto _ : state) tavrin::image_erase_pixel_through_buff(s, side / 2, side / 2);
}
BENCHMARK(BM_EraseBackStitchPixel)->Arg(40)->Arg(4000)->Unit(benchmark::kNanosecond);

// The Export Chart legend count over the three layers.
void BM_ExportChartCount(benchmark::State& state) {
  Chart& c = chart(500);
  for (auto _ : state) {
    int x = -1, y = -1;
    benchmark::DoNotOptimize(tavrin::image_export_chart_count_colours(c.control.image[c.control.projectState.tabIndex], c.control.catalogue, x, y));
  }
}
BENCHMARK(BM_ExportChartCount)->Unit(benchmark::kMillisecond);

// A plain read of the same three layers.
void BM_ReadThreeLayers(benchmark::State& state) {
  const Chart& c = chart(500);
  for (auto _ : state) {
    uint64_t sum = 0;
    for (const auto& px : c.pixels)
      for (uint32_t v : px) sum += v;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ReadThreeLayers)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
