// The build tab's layers and back stitches on a 500 x 500 chart of 60
// colours, 10 % quarter cells, half the cells completed, some searched,
// every symbol shown: the seven layers built at 8 and at 16 pixels per
// stitch, beside creating and clearing the same surfaces; then 262,144
// back-stitch segments drawn in a 1920 x 1080 view and hit-tested, beside the
// same work on a list holding only the segments the view shows. A drawing
// repeated unchanged (the steady frame) reuses the lines and their pixels
// kept from the one before; BM_DrawSegmentsFirst gives a first drawing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "build/build_state.hpp"
#include "build/view/layers.hpp"
#include "build/view/segments.hpp"
#include "rt/buffer.hpp"
#include "rt/files.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_view.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "shell/controller.hpp"

namespace {

constexpr int kSide = 500, kColours = 60;
constexpr int kSegments = 262144;

rt::Buffer zeros(int64_t bytes) {
  const rt::Buffer b = rt::buffer_create(bytes, rt::buffer_fixed, 1);
  rt::buffer_fill(b, 0, rt::buffer_u8, 0, bytes);
  return b;
}

struct Scene {
  std::unique_ptr<tavrin::Controller> control;
  std::vector<uint8_t> all, visible;  // segment records
  int64_t visibleCount = 0;
};

Scene& scene() {
  static Scene s = [] {
    Scene sc;
    rt::loop_use_graphics();
    rt::game_start(rt::GameOptions{}, {});
    rt::gfx::load_game_data(rt::working_directory() + "../bin/");
    rt::view_set_camera(1, rt::camera_create());
    rt::camera_set_view_pos(rt::view_get_camera(1), 0, 0);
    rt::camera_set_view_size(rt::view_get_camera(1), 1920, 1080);
    sc.control = std::make_unique<tavrin::Controller>();
    tavrin::BuildTab& t = sc.control->build[0];
    t.buildMainStitchWidth = t.buildMainStitchHeight = kSide;
    const int64_t cells = int64_t{kSide} * kSide;
    t.buffBuildMainStitch = zeros(cells * 4);
    t.buffBuildPackedPartialStitch = zeros(cells * 16);
    t.buffBuildCompletedStitch = zeros(cells * 4);
    t.buffBuildSearchedStitch = zeros(cells * 4);
    t.buildSymbols.assign(cells, 0);
    t.buildBlackAndWhiteColors.assign(cells, 0x808080);
    for (int i = 0; i < kColours; ++i) {
      const uint32_t c = (0x0B1D07u * static_cast<uint32_t>(i + 1) + 0x203040u) & 0xFFFFFF;
      t.buildSymbolsToColors.push_back(c);
      t.mapBuildColorsToSymbols[c] = i;
    }
    auto* main = static_cast<uint32_t*>(rt::buffer_get_address(t.buffBuildMainStitch));
    auto* quarters = static_cast<uint32_t*>(rt::buffer_get_address(t.buffBuildPackedPartialStitch));
    auto* done = static_cast<uint32_t*>(rt::buffer_get_address(t.buffBuildCompletedStitch));
    auto* searched = static_cast<uint32_t*>(rt::buffer_get_address(t.buffBuildSearchedStitch));
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> colour(0, kColours - 1), pct(0, 99);
    for (int64_t i = 0; i < cells; ++i) {
      const int s = (static_cast<int>(i % kSide) / 7 + static_cast<int>(i / kSide) / 5 + colour(rng) / 20) % kColours;
      t.buildSymbols[i] = s;
      if (pct(rng) < 10) {
        quarters[i * 4] = 0xFF000000u | t.buildSymbolsToColors[s];
        quarters[i * 4 + 3] = 0xFF000000u | t.buildSymbolsToColors[colour(rng)];
      } else {
        main[i] = 0xFF000000u | t.buildSymbolsToColors[s];
      }
      done[i] = pct(rng) < 50;
      if (pct(rng) < 5) searched[i] = 16;
    }
    t.buildDisplaySymbolsType = 2;
    // Segments over the chart, 1 to 12 half stitches long, half of them in
    // the part of the chart the view shows at 8 pixels per stitch.
    std::uniform_int_distribution<int> node(0, 2 * kSide), step(-12, 12);
    for (int i = 0; i < kSegments; ++i) {
      int32_t r[5] = {node(rng), node(rng), 0, 0, static_cast<int32_t>(t.buildSymbolsToColors[colour(rng)])};
      r[2] = r[0] + step(rng);
      r[3] = r[1] + step(rng);
      const uint8_t* p = reinterpret_cast<const uint8_t*>(r);
      sc.all.insert(sc.all.end(), p, p + 20);
      const bool shows = std::max(r[0], r[2]) * 4.0 >= -1 && std::min(r[0], r[2]) * 4.0 <= 1921 &&
                         std::max(r[1], r[3]) * 4.0 >= -1 && std::min(r[1], r[3]) * 4.0 <= 1081;
      if (shows) {
        sc.visible.insert(sc.visible.end(), p, p + 20);
        ++sc.visibleCount;
      }
    }
    return sc;
  }();
  return s;
}

void use_segments(tavrin::BuildTab& t, const std::vector<uint8_t>& records) {
  const rt::Buffer b = zeros(static_cast<int64_t>(records.size()));
  std::memcpy(rt::buffer_get_address(b), records.data(), records.size());
  t.buffBuildBackStitchSegments = b;
  t.buildBackStitchSegmentCount = static_cast<double>(records.size() / 20);
}

// At 8 and 16 pixels per stitch; CPU time over all threads beside wall time.
void layer_runs(benchmark::internal::Benchmark* b) {
  b->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();
}

void BM_BuildLayers(benchmark::State& state) {
  Scene& sc = scene();
  tavrin::BuildTab& t = sc.control->build[0];
  t.buildCellSize = static_cast<double>(state.range(0));
  int64_t bytes = 0;
  for (auto _ : state) {
    tavrin::build_clear_layer_surfaces(t);
    tavrin::build_rebuild_missing_layers(sc.control->build[sc.control->projectState.tabIndex],
                                         sc.control->ui[sc.control->projectState.tabIndex]);
    bytes = 0;
    for (rt::Surface s : {t.surfBuildWhiteBackgroundStitch.get(), t.surfBuildTemplateStitch.get(),
                          t.surfBuildCompletedStitch.get(), t.surfBuildSearchedStitch.get(),
                          t.surfBuildSymbolsStitch.get(), t.surfBuildProgressStitch.get(), t.surfBuildPreviewStitch.get()})
      bytes += int64_t{rt::surface_get_width(s)} * rt::surface_get_height(s) * 4;
  }
  state.counters["surface_MB"] = static_cast<double>(bytes) / 1e6;
  tavrin::build_clear_layer_surfaces(t);
}
BENCHMARK(BM_BuildLayers)->Apply(layer_runs);

// The same seven surfaces created and cleared, nothing drawn.
void BM_ClearSameSurfaces(benchmark::State& state) {
  const int64_t c = state.range(0) > 16 ? 16 : state.range(0);
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    std::vector<rt::Surface> made;
    for (int k = 0; k < 7; ++k) {
      const int64_t side = k == 1 ? 2 * kSide : k >= 5 ? 8 * kSide : c * kSide;
      const rt::Surface s = rt::surface_create(static_cast<int>(side), static_cast<int>(side));
      rt::surface_set_target(s);
      rt::draw_clear_alpha(rt::Colour(0xD7D7D7), 1);
      rt::surface_reset_target();
      made.push_back(s);
      bytes += side * side * 4;
    }
    for (rt::Surface s : made) rt::surface_free(s);
  }
  state.counters["surface_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ClearSameSurfaces)->Apply(layer_runs);

// Arg 0: all 262,144 segments through the index; 1: only the visible ones.
// With `first` the origin moves by half a pixel every drawing, through eight
// places, so that every drawing is a first one (nothing kept from the
// drawings before helps); without, the same drawing is repeated (the steady
// frame).
void draw_segments(benchmark::State& state, bool first) {
  Scene& sc = scene();
  tavrin::BuildTab& t = sc.control->build[0];
  use_segments(t, state.range(0) ? sc.visible : sc.all);
  const rt::Surface target = rt::surface_create(1920, 1080);
  rt::surface_set_target(target);
  tavrin::build_draw_back_stitch_segments(sc.control->build[sc.control->projectState.tabIndex], 0, 0, 8, 2,
                                          -1, 1);  // builds the index
  int place = 0;
  for (auto _ : state) {
    if (first) place = (place + 1) % 8;
    tavrin::build_draw_back_stitch_segments(sc.control->build[sc.control->projectState.tabIndex], place * 0.5,
                                            0, 8, 2, -1, 1);
  }
  rt::surface_reset_target();
  rt::surface_free(target);
  state.counters["visible"] = static_cast<double>(sc.visibleCount);
}
void BM_DrawSegments(benchmark::State& state) { draw_segments(state, false); }
void BM_DrawSegmentsFirst(benchmark::State& state) { draw_segments(state, true); }
BENCHMARK(BM_DrawSegments)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawSegmentsFirst)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The visible segments' lines of BM_DrawSegments, drawn by the runtime alone:
// batched 0 one call per line, 1 one batch; captured 0 into a surface, 1 into
// the application surface inside a frame capture (as the program draws; the
// clear's colour changes, so every frame is drawn).
void BM_LineCalls(benchmark::State& state) {
  Scene& sc = scene();
  tavrin::BuildTab& t = sc.control->build[0];
  use_segments(t, sc.visible);
  rt::gfx::recorder_set_enabled(true);
  rt::gfx::recorder_clear();
  const rt::Surface probe = rt::surface_create(1920, 1080);
  rt::surface_set_target(probe);
  tavrin::build_draw_back_stitch_segments(sc.control->build[sc.control->projectState.tabIndex], 0, 0, 8, 2,
                                          -1, 1);
  rt::surface_reset_target();
  rt::surface_free(probe);
  std::vector<rt::LineSegment> lines;
  for (const auto& d : rt::gfx::recorder_calls())
    if (d.name == "draw_line_width_colour")
      lines.push_back({d.args[0], d.args[1], d.args[2], d.args[3], rt::Colour(static_cast<uint32_t>(d.args[5]))});
  rt::gfx::recorder_set_enabled(false);
  const bool batched = state.range(0) == 1, captured = state.range(1) == 1;
  const rt::Surface target = rt::surface_create(1920, 1080);
  if (captured) rt::gfx::application_surface_fit(1920, 1080);
  uint32_t shade = 0;
  for (auto _ : state) {
    if (captured) rt::gfx::frame_capture_begin();
    if (!captured) rt::surface_set_target(target);
    rt::draw_clear(rt::Colour(0x404040 + (++shade & 1)));
    if (batched) {
      rt::draw_line_width_colour_batch(lines.data(), lines.size(), 2);
    } else {
      for (const rt::LineSegment& g : lines) rt::draw_line_width_colour(g.x1, g.y1, g.x2, g.y2, 2, g.colour, g.colour);
    }
    if (!captured) rt::surface_reset_target();
    if (captured) rt::gfx::frame_capture_end();
  }
  rt::surface_free(target);
  state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_LineCalls)
    ->ArgNames({"batched", "captured"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_HitTest(benchmark::State& state) {
  Scene& sc = scene();
  tavrin::BuildTab& t = sc.control->build[0];
  use_segments(t, state.range(0) ? sc.visible : sc.all);
  double x = 3;
  for (auto _ : state) {
    x = x > 1900 ? 3 : x + 37.5;
    benchmark::DoNotOptimize(tavrin::build_find_back_stitch_at(
        sc.control->build[sc.control->projectState.tabIndex], x, 540, 0, 0, 8, 2));
  }
}
BENCHMARK(BM_HitTest)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
