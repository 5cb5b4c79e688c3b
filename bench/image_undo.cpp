// The image undo history and flip/rotate on a 500 x 500 chart of about 40
// colours with a sparse quarter-stitch layer and a back-stitch layer of thin
// lines (about 2 % of its pixels), beside a plain memcpy of the three raw
// layers (69 MB) in the same run. Adding a step and undoing/redoing are timed
// whole, the colour recount included; the transforms alone and the whole
// commands with their undo step. The library works on several threads, so
// the CPU column of those is the process's over all threads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "api/colour.h"
#include "api/compress.h"
#include "ext/colour.hpp"
#include "ext/compress.hpp"
#include "image/flip_rotate.hpp"
#include "image/undo_history.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_view.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "shell/controller.hpp"

namespace {

using tavrin::Controller;
using tavrin::ImageTab;

constexpr int kSide = 500;

std::vector<uint32_t> main_layer() {
  std::mt19937 rng(7);
  std::vector<uint32_t> palette(40);
  for (auto& c : palette) c = (rng() & 0xFFFFFFu) | 0xFF000000u;
  std::vector<uint32_t> px(kSide * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide;) {
      const uint32_t c = palette[rng() % palette.size()];
      for (int run = 1 + static_cast<int>(rng() % 12); run > 0 && x < kSide; --run) px[y * kSide + x++] = c;
    }
  return px;
}

std::vector<uint32_t> quarter_layer() {
  std::mt19937 rng(11);
  std::vector<uint32_t> px(4 * kSide * kSide, 0);
  for (int i = 0; i < kSide * kSide / 50; ++i) px[rng() % px.size()] = 0xFF3050A0u;
  return px;
}

// Lines of 2 pixels' width along the lattice, about 2 % of the pixels inked.
std::vector<uint32_t> back_layer() {
  const int side = 8 * kSide;
  std::mt19937 rng(13);
  std::vector<uint32_t> px(static_cast<size_t>(side) * side, 0);
  const size_t target = px.size() / 50;
  size_t inked = 0;
  while (inked < target) {
    const bool across = rng() % 2;
    const int fixed = 4 * static_cast<int>(rng() % (side / 4 - 1)) + 3;
    const int start = static_cast<int>(rng() % (side - 40)), len = 4 * (1 + static_cast<int>(rng() % 8));
    for (int t = start; t < start + len; ++t)
      for (int w = 0; w < 2; ++w) {
        uint32_t& p = across ? px[static_cast<size_t>(fixed + w) * side + t] : px[static_cast<size_t>(t) * side + fixed + w];
        inked += p == 0 ? 1 : 0;
        p = 0xFF101010u;
      }
  }
  return px;
}

rt::Surface surface_of(const std::vector<uint32_t>& px, int w, int h) {
  rt::Surface s = rt::surface_create(w, h);
  rt::Buffer b = rt::buffer_create(static_cast<int64_t>(px.size()) * 4, rt::buffer_fixed, 1);
  std::memcpy(rt::buffer_get_address(b), px.data(), px.size() * 4);
  rt::buffer_mark_written(b, 0, static_cast<int64_t>(px.size()) * 4);
  rt::buffer_set_surface(b, s, 0);
  rt::buffer_delete(b);
  return s;
}

// A headless game whose work area (view 1) is 1000 x 600, for the refit.
bool start_game() {
  rt::gfx::reset();
  rt::loop_use_graphics();
  rt::GameOptions options;
  options.window_width = 1200;
  options.window_height = 640;
  rt::game_start(options, {});
  rt::view_set_visible(1, true);
  rt::view_set_camera(1, rt::camera_create());
  rt::camera_set_view_size(rt::view_get_camera(1), 1000, 600);
  return true;
}

struct Chart {
  bool started = start_game();
  std::vector<uint32_t> main = main_layer(), quarter = quarter_layer(), back = back_layer();
  Controller control;
  Chart() {
    tavrin::ext_compress_buffers.bind(&CompressBuffers);
    tavrin::ext_count_unique_colors.bind(&CountUniqueColors);
    ImageTab& t = control.image[0];
    t.imageMainStitchWidth = t.imageMainStitchHeight = kSide;
    t.imagePartialStitchWidth = t.imagePartialStitchHeight = 2 * kSide;
    t.imageBackStitchWidth = t.imageBackStitchHeight = 8 * kSide;
    t.surfImageMainStitch = surface_of(main, kSide, kSide);
    t.surfImagePartialStitch = surface_of(quarter, 2 * kSide, 2 * kSide);
    t.surfImageBackStitch = surface_of(back, 8 * kSide, 8 * kSide);
    tavrin::image_add_buffer_to_undo_redo_list(control.image[control.projectState.tabIndex]);
  }
};

Chart& chart() {
  static Chart c;
  return c;
}

void BM_MemcpyThreeLayers(benchmark::State& state) {
  const Chart& c = chart();
  std::vector<uint32_t> a(c.main.size()), b(c.quarter.size()), d(c.back.size());
  for (auto _ : state) {
    std::memcpy(a.data(), c.main.data(), a.size() * 4);
    std::memcpy(b.data(), c.quarter.data(), b.size() * 4);
    std::memcpy(d.data(), c.back.data(), d.size() * 4);
    benchmark::DoNotOptimize(d.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>((a.size() + b.size() + d.size()) * 4));
}
BENCHMARK(BM_MemcpyThreeLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AddUndoStep(benchmark::State& state) {
  Chart& c = chart();
  for (auto _ : state) tavrin::image_add_buffer_to_undo_redo_list(c.control.image[c.control.projectState.tabIndex]);
}
BENCHMARK(BM_AddUndoStep)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A step after an edit: one pixel of the main layer changed (a pencil
// stroke's worth of work for the history), or one pixel of every layer.
void BM_AddUndoStepEdited(benchmark::State& state) {
  Chart& c = chart();
  ImageTab& t = c.control.image[0];
  const bool everyLayer = state.range(0) != 0;
  uint32_t ink = 0xFF000001u;
  for (auto _ : state) {
    ++ink;
    for (rt::Surface s :
         {t.surfImageMainStitch.get(), t.surfImagePartialStitch.get(), t.surfImageBackStitch.get()}) {
      auto* px = reinterpret_cast<uint32_t*>(rt::surface_pixels(s).data);
      px[(ink * 7919u) % (static_cast<uint32_t>(rt::surface_get_width(s)) * rt::surface_get_height(s))] = ink;
      if (!everyLayer) break;
    }
    tavrin::image_add_buffer_to_undo_redo_list(c.control.image[c.control.projectState.tabIndex]);
  }
}
BENCHMARK(BM_AddUndoStepEdited)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// A step of another size than the last, as a resample's Apply records: a
// 400 x 300 chart (a 4000 x 3000 photograph at cells of 10), one stitch
// narrower every other step, its quarter and back-stitch layers empty. The
// cache gets new buffers at every step.
void BM_AddResizedStep(benchmark::State& state) {
  chart();  // the game
  static Controller control;
  ImageTab& t = control.image[0];
  struct Layers {
    int w;
    tavrin::Owned<rt::Surface> main, quarter, back;
  };
  std::vector<Layers> sizes;
  for (const int w : {400, 399}) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * 300);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | static_cast<uint32_t>((i / 7) % 40) * 0x030507u;
    sizes.push_back({w, surface_of(px, w, 300), rt::surface_create(2 * w, 600), rt::surface_create(8 * w, 2400)});
  }
  size_t k = 0;
  for (auto _ : state) {
    Layers& l = sizes[k];
    t.imageMainStitchWidth = l.w;
    t.imageMainStitchHeight = 300;
    std::swap(t.surfImageMainStitch, l.main);
    std::swap(t.surfImagePartialStitch, l.quarter);
    std::swap(t.surfImageBackStitch, l.back);
    tavrin::image_add_buffer_to_undo_redo_list(t);
    std::swap(t.surfImageMainStitch, l.main);
    std::swap(t.surfImagePartialStitch, l.quarter);
    std::swap(t.surfImageBackStitch, l.back);
    k = 1 - k;
  }
}
BENCHMARK(BM_AddResizedStep)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The colour count of the three layers alone, as a step makes it.
void BM_CountColours(benchmark::State& state) {
  Chart& c = chart();
  std::vector<unsigned char> block(TAVRIN_COLOUR_UNIQUE_FIRST + 3 * TAVRIN_COLOUR_UNIQUE_ENTRY_SIZE, 0);
  const std::vector<uint32_t>* layers[3] = {&c.main, &c.quarter, &c.back};
  const int32_t three = 3;
  std::memcpy(block.data() + TAVRIN_COLOUR_UNIQUE_COUNT, &three, 4);
  for (int i = 0; i < 3; ++i) {
    unsigned char* e = block.data() + TAVRIN_COLOUR_UNIQUE_FIRST + i * TAVRIN_COLOUR_UNIQUE_ENTRY_SIZE;
    const void* px = layers[i]->data();
    const auto n = static_cast<int32_t>(layers[i]->size());
    std::memcpy(e + TAVRIN_COLOUR_UNIQUE_ENTRY_PIXELS, &px, sizeof px);
    std::memcpy(e + TAVRIN_COLOUR_UNIQUE_ENTRY_PIXEL_COUNT, &n, 4);
  }
  for (auto _ : state) benchmark::DoNotOptimize(CountUniqueColors(block.data()));
}
BENCHMARK(BM_CountColours)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The frame sizes of the current step, in kB, beside the raw layers.
void BM_FrameSizes(benchmark::State& state) {
  Chart& c = chart();
  const tavrin::ImageUndoEntry& e = c.control.image[0].listImageCompressedUndoRedo.back();
  for (auto _ : state) benchmark::DoNotOptimize(e.id);
  const char* names[3] = {"main_kB", "part_kB", "back_kB"};
  for (size_t i = 0; i < 3; ++i)
    state.counters[names[i]] = static_cast<double>(rt::buffer_get_size(e.buffs[i].get())) / 1000.0;
  state.counters["raw_kB"] =
      static_cast<double>(c.main.size() + c.quarter.size() + c.back.size()) * 4 / 1000.0;
}
BENCHMARK(BM_FrameSizes)->Iterations(1);

// Back and forth between two steps: the same layers (0), or one pixel apart
// on every layer (1).
void BM_UndoRedoStep(benchmark::State& state) {
  Chart& c = chart();
  tavrin::image_add_buffer_to_undo_redo_list(c.control.image[c.control.projectState.tabIndex]);
  if (state.range(0) != 0) {
    ImageTab& t = c.control.image[0];
    for (rt::Surface s :
         {t.surfImageMainStitch.get(), t.surfImagePartialStitch.get(), t.surfImageBackStitch.get()})
      reinterpret_cast<uint32_t*>(rt::surface_pixels(s).data)[12345] ^= 0x00FFFFFFu;
    tavrin::image_add_buffer_to_undo_redo_list(c.control.image[c.control.projectState.tabIndex]);
  }
  // One move there and back first: the spare buffers that later moves
  // decompress into are then in use, as after any first undo.
  tavrin::image_undo_redo_changes(active_image_records(c.control), false);
  tavrin::image_undo_redo_changes(active_image_records(c.control), true);
  bool redo = false;
  for (auto _ : state) {
    tavrin::image_undo_redo_changes(active_image_records(c.control), redo);
    redo = !redo;
  }
}
BENCHMARK(BM_UndoRedoStep)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_TransformLayers(benchmark::State& state) {
  const Chart& c = chart();
  const auto t = static_cast<tavrin::LayerTransform>(state.range(0));
  std::vector<uint32_t> a(c.main.size()), b(c.quarter.size()), d(c.back.size());
  for (auto _ : state) {
    tavrin::transform_layer_pixels(c.main.data(), a.data(), kSide, kSide, t);
    tavrin::transform_layer_pixels(c.quarter.data(), b.data(), 2 * kSide, 2 * kSide, t);
    tavrin::transform_layer_pixels(c.back.data(), d.data(), 8 * kSide, 8 * kSide, t);
    benchmark::DoNotOptimize(d.data());
  }
}
BENCHMARK(BM_TransformLayers)
    ->Arg(static_cast<int>(tavrin::LayerTransform::FlipX))
    ->Arg(static_cast<int>(tavrin::LayerTransform::FlipY))
    ->Arg(static_cast<int>(tavrin::LayerTransform::RotateCw))
    ->Arg(static_cast<int>(tavrin::LayerTransform::RotateCcw))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FlipCommand(benchmark::State& state) {
  Chart& c = chart();
  for (auto _ : state) tavrin::image_flip(c.control.image[c.control.projectState.tabIndex], state.range(0) != 0);
}
BENCHMARK(BM_FlipCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_RotateCommand(benchmark::State& state) {
  Chart& c = chart();
  for (auto _ : state) tavrin::image_rotate(c.control.image[c.control.projectState.tabIndex], c.control.project[c.control.projectState.tabIndex], c.control.exports[c.control.projectState.tabIndex], state.range(0) != 0);
}
BENCHMARK(BM_RotateCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
