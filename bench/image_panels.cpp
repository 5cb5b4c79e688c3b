// The image tab's panels on a 500 x 500 chart with all three layers:
// - the Edit Colors preview's compute (working copies, reduction to 40
//   colours, pruning, the Edit Colors step), with the time spent inside the
//   extension calls it makes (GenerateCentroids, ExecuteCentroidsLab and the
//   step's CompressBuffers) counted beside it as ext_ms;
// - the Brightness preview's compute, with AdjustBrightness and
//   CountUniqueColors counted as ext_ms;
// - Export Image "Large" (4000 x 4000), beside saving a 4000 x 4000 surface
//   alone (the same PNG encoder, stb_image_write).
// The ratio counter is the whole over its extension part in wall time;
// cpu_ratio is the same in CPU time over all the process's threads (the
// extension runs its work on worker threads, the rest of the preview on the
// calling thread). Figures are upper bounds on a loaded machine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "api/colour.h"
#include "api/compress.h"
#include "api/palette.h"
#include "ext/colour.hpp"
#include "ext/compress.hpp"
#include "ext/palette.hpp"
#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/frame_input.hpp"
#include "image/undo_history.hpp"
#include "lib/program_state.hpp"
#include "palette/catalogue.hpp"
#include "palette/edit_colors_history.hpp"
#include "palette/lookup_tables.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_view.hpp"
#include "rt/headless.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "ui/colour_schemes.hpp"
#include "shell/controller.hpp"

namespace {

using tavrin::Controller;
using tavrin::FrameInput;
using tavrin::ImageTab;
using Clock = std::chrono::steady_clock;

// The work area left beside the pane and under the strip is 1920 - 270 = 1650 by 1080 - 124 = 956
// pixels, with its corner at (270, 124).
constexpr int kSide = 500, kW = 1920, kH = 1080, kPaneW = 270, kStripH = 124;

// CPU seconds used so far by every thread of the process.
double process_cpu_seconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  // Joins whole seconds and microseconds: 2 s and 500000 us give 2.5.
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

// Running sums written by timed() and zeroed by run_timed() before a preview. They are plain
// doubles without a lock, so the wrapped extension calls must not overlap on different threads.
double g_extSeconds = 0, g_extCpuSeconds = 0;
// Runs f, adds its wall and CPU time to the sums and passes its result on, so f must return a
// value. The CPU figure is the whole process's, which is how work on the extension's worker
// threads gets counted. A timed call inside another would be counted twice.
template <class F>
auto timed(F f) {
  const auto t0 = Clock::now();
  const double c0 = process_cpu_seconds();
  auto r = f();
  g_extSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
  g_extCpuSeconds += process_cpu_seconds() - c0;
  return r;
}
// These wrappers keep the signatures of the extension functions, so Scene can bind them in their
// place and the program's own calls are timed without changing it.
double generate(void* p) { return timed([&] { return GenerateCentroids(p); }); }
double execute(void* p, const char* f, void* px) { return timed([&] { return ExecuteCentroidsLab(p, f, px); }); }
double compress(void* p) { return timed([&] { return CompressBuffers(p); }); }
double brightness(void* px, double n, double f) { return timed([&] { return AdjustBrightness(px, n, f); }); }
double count(void* p) { return timed([&] { return CountUniqueColors(p); }); }

// Fills about one pixel in `every` and leaves the rest transparent; 1 fills them all. A colour
// number below `colours` is multiplied to spread it over the 32 bits, then made opaque: 0 gives
// 0xFF000000 and 1 gives 0xFF3779B1. The multiplier is odd, so different small numbers keep
// different colours. The same seed gives the same layer.
rt::Surface layer(int side, uint32_t seed, int every, int colours) {
  std::mt19937 rng(seed);
  rt::Surface s = rt::surface_create(side, side);
  rt::SurfacePixels p = rt::surface_pixels(s);
  auto* px = reinterpret_cast<uint32_t*>(p.data);
  for (int64_t i = 0; i < int64_t{side} * side; ++i)
    px[i] = rng() % every == 0 ? ((static_cast<uint32_t>(rng() % colours) * 2654435761u) | 0xFF000000u) : 0;
  return s;
}

// Gives the view's port and its camera the same rectangle, so drawing positions equal window
// positions. Each call creates a new camera, so call it once per view.
void view(int v, int x, int y, int w, int h) {
  rt::view_set_visible(v, true);
  rt::view_set_xport(v, x);
  rt::view_set_yport(v, y);
  rt::view_set_wport(v, w);
  rt::view_set_hport(v, h);
  rt::view_set_camera(v, rt::camera_create());
  rt::camera_set_view_pos(rt::view_get_camera(v), x, y);
  rt::camera_set_view_size(rt::view_get_camera(v), w, h);
}

// Sets up the runtime, the bindings, the data files and a filled image tab once for the whole
// process; the destructor removes the temporary folder.
struct Scene {
  Controller control;
  std::string folder;
  Scene() {
    rt::gfx::reset();
    rt::loop_use_graphics();
    rt::GameOptions options;
    options.window_width = kW;
    options.window_height = kH;
    rt::game_start(options, {});
    rt::gfx::application_surface_fit(kW, kH);
    const char* bin = std::getenv("TAVRIN_BIN_DIR");
    // An empty variable counts as unset and falls back to the build's folder.
    const std::string data = bin != nullptr && *bin ? bin : TAVRIN_SOURCE_DIR "/build/release/bin";
    rt::gfx::load_game_data(data);
    // The process id keeps runs made at the same time out of each other's folder.
    folder = (std::filesystem::temp_directory_path() / ("tavrin-bench-panels-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    tavrin::create_lab_lookup_table(folder + "/");
    tavrin::build_dmc_catalogue(control.catalogue, data + "/" + tavrin::kSwatchSheetFile);
    tavrin::write_dmc_data_files(control.catalogue, folder + "/");
    // Has to follow the loads above: data may be a relative path from the environment, which would
    // no longer resolve from the new working directory.
    std::filesystem::current_path(folder);
    tavrin::ext_compress_buffers.bind(&compress);
    tavrin::ext_generate_centroids.bind(&generate);
    tavrin::ext_execute_centroids_lab.bind(&execute);
    tavrin::ext_adjust_brightness.bind(&brightness);
    tavrin::ext_count_unique_colors.bind(&count);
    tavrin::program().control = &control;
    tavrin::program().cursorInWindow = 1;
    tavrin::set_colour_palette(control.schemes);
    view(0, 0, 0, kW, kStripH);
    view(1, kPaneW, kStripH, kW - kPaneW, kH - kStripH);
    view(2, 0, kStripH, kPaneW, kH - kStripH);
    control.projectState.tabIndex = 0;
    ImageTab& t = control.image[0];
    t.imageMainStitchWidth = t.imageMainStitchHeight = kSide;
    t.imagePartialStitchWidth = t.imagePartialStitchHeight = 2 * kSide;
    t.imageBackStitchWidth = t.imageBackStitchHeight = 8 * kSide;
    // All 250000 main pixels are filled from 300 colours, about 33000 of the partial layer's
    // million from 40, and about 80000 of the back stitch layer's 16 million from 10.
    t.surfImageMainStitch = layer(kSide, 1, 1, 300);
    t.surfImagePartialStitch = layer(2 * kSide, 2, 30, 40);
    t.surfImageBackStitch = layer(8 * kSide, 3, 200, 10);
    // 956 / 2000 * 0.8 = 0.3824. A stitch is 4 * zoom pixels wide, so the chart is about 765
    // pixels high and fits the 956 of the work area.
    t.imageZoomVal = (kH - kStripH) / (4.0 * kSide) * 0.8;
    t.imageMainStitchTopLeftX = kPaneW + 20;
    t.imageMainStitchTopLeftY = kStripH + 20;
    tavrin::image_add_buffer_to_undo_redo_list(control.image[control.projectState.tabIndex]);
  }
  ~Scene() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

// Built on first use and shared by all the benchmarks here, so whatever one leaves changed is seen
// by the next; each panel benchmark therefore toggles its panel back at the end.
Scene& scene() {
  static Scene s;
  return s;
}

// Seconds summed over all iterations. wall and cpu include the extension's share, which ext and
// extCpu hold apart.
struct Totals {
  double wall = 0, ext = 0, cpu = 0, extCpu = 0;
};

// Times one run of the preview, wall and CPU, with its extension part.
template <class F>
void run_timed(Totals& totals, F preview) {
  // Drops extension time gathered earlier, such as during the scene's setup, so the sums read
  // below belong to this preview alone.
  g_extSeconds = g_extCpuSeconds = 0;
  const auto t0 = Clock::now();
  const double c0 = process_cpu_seconds();
  preview();
  totals.cpu += process_cpu_seconds() - c0;
  totals.wall += std::chrono::duration<double>(Clock::now() - t0).count();
  totals.ext += g_extSeconds;
  totals.extCpu += g_extCpuSeconds;
}

// Times are averaged per iteration, while the ratios come straight from the totals. With 5
// iterations, 2.0 s of wall time and 1.6 s in the extension, ext_ms is 320 and ratio 1.25. A ratio
// of 0 means no extension time was recorded.
void report(benchmark::State& state, const Totals& t) {
  const double n = static_cast<double>(state.iterations());
  state.counters["ext_ms"] = benchmark::Counter(t.ext * 1000 / n);
  state.counters["ratio"] = t.ext > 0 ? t.wall / t.ext : 0;
  state.counters["cpu_ms"] = benchmark::Counter(t.cpu * 1000 / n);
  state.counters["ext_cpu_ms"] = benchmark::Counter(t.extCpu * 1000 / n);
  state.counters["cpu_ratio"] = t.extCpu > 0 ? t.cpu / t.extCpu : 0;
}

// Export Image "Large" through the panel's button. It runs first: after the
// preview benchmarks below the button's click no longer reaches the export
// in this scene (nothing is written; the row checks that with "written").
void BM_ExportLarge(benchmark::State& state) {
  Scene& s = scene();
  Controller& c = s.control;
  ImageTab& t = c.image[0];
  tavrin::image_toggle_export_png(active_image_records(c));
  t.imageExportPNGRadioButton = {true, false, false};
  const std::string path = s.folder + "/large.png";
  // Works out to (1809, 279), which must lie on the export button; if the panel's layout moves,
  // these offsets have to move with it.
  const double x = kW - 116 + 5, y = kStripH + 150 + 5;
  rt::headless::mouse_move(x, y);
  rt::game_step(1);
  // Records the press at the point where the mouse is released, so the release counts as a click
  // begun on the button.
  tavrin::image_tab_control().pressX[1] = x;
  tavrin::image_tab_control().pressY[1] = y;
  for (auto _ : state) {
    // The file name has to be supplied before the panel runs, and again for each export.
    rt::headless::answer_file(path);
    FrameInput in;
    in.mouseLeftReleased = true;
    in.currentBuffers = tavrin::image_get_current_buffers(t);
    rt::gfx::begin_view_pass(1);
    tavrin::image_panel_export_png(c.image[c.projectState.tabIndex], c.projectState, c.exportState, c.schemes, c.settings, c.ui, in);
    rt::gfx::end_pass();
  }
  // The file is not deleted between iterations, so 1 shows that at least one of them wrote it, not
  // that all did.
  state.counters["written"] = std::filesystem::exists(path) ? 1 : 0;
  tavrin::image_toggle_export_png(active_image_records(c));
}
// Google Benchmark runs benchmarks in order of registration, so this one has to stay above the
// others.
BENCHMARK(BM_ExportLarge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_EditColorsCompute(benchmark::State& state) {
  Scene& s = scene();
  Controller& c = s.control;
  ImageTab& t = c.image[0];
  tavrin::image_toggle_edit_colors(tavrin::active_image_records(c), c.palette[c.projectState.tabIndex]);
  t.imageToggleEditColorsUseDmc = true;
  t.imageSliderVal = 40;
  FrameInput in;
  in.currentBuffers = tavrin::image_get_current_buffers(t);
  Totals totals;
  for (auto _ : state) {
    // Putting the panel back to its starting state is kept out of the reported time.
    state.PauseTiming();
    tavrin::image_edit_colors_clear_undo_redo(c.palette[c.projectState.tabIndex]);
    // Hands the previous run's surfaces to the spare slots, so the preview has to compute its
    // result again. On the first iteration there may be none to move.
    for (size_t k = 0; k < 3; ++k)
      if (rt::surface_exists(t.surfImageIntermediateStitch[k]))
        t.surfImageIntermediateSpare[k] = std::move(t.surfImageIntermediateStitch[k]);
    state.ResumeTiming();
    // The view pass is inside the timed call, so its cost falls in the whole and not in the
    // extension's part.
    run_timed(totals, [&] {
      rt::gfx::begin_view_pass(1);
      tavrin::image_preview_edit_colors(t, c.palette[c.projectState.tabIndex], c.colorPicker, c.lib, in);
      rt::gfx::end_pass();
    });
  }
  report(state, totals);
  tavrin::image_toggle_edit_colors(tavrin::active_image_records(c), c.palette[c.projectState.tabIndex]);
}
BENCHMARK(BM_EditColorsCompute)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_BrightnessCompute(benchmark::State& state) {
  Scene& s = scene();
  Controller& c = s.control;
  ImageTab& t = c.image[0];
  tavrin::image_toggle_brightness(active_image_records(c));
  t.imageSliderVal = 70;
  FrameInput in;
  in.currentBuffers = tavrin::image_get_current_buffers(t);
  Totals totals;
  for (auto _ : state) {
    state.PauseTiming();
    // The same reset as for Edit Colors, without a colour history to clear.
    for (size_t k = 0; k < 3; ++k)
      if (rt::surface_exists(t.surfImageIntermediateStitch[k]))
        t.surfImageIntermediateSpare[k] = std::move(t.surfImageIntermediateStitch[k]);
    state.ResumeTiming();
    run_timed(totals, [&] {
      rt::gfx::begin_view_pass(1);
      tavrin::image_preview_adjustments(t, c.lib, in);
      rt::gfx::end_pass();
    });
  }
  report(state, totals);
  tavrin::image_toggle_brightness(active_image_records(c));
}
BENCHMARK(BM_BrightnessCompute)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);


// The same 4000 x 4000 picture's PNG alone.
void BM_SavePng4000(benchmark::State& state) {
  Scene& s = scene();
  const ImageTab& t = s.control.image[0];
  // The picture is composed once, outside the loop, so the loop measures saving alone.
  rt::Surface big = rt::surface_create(8 * kSide, 8 * kSide);
  rt::surface_set_target(big);
  rt::draw_clear_alpha(rt::c_black, 0);
  // The scales bring each layer to 4000 pixels: 500 * 8, 1000 * 4, and the back stitches at their
  // own size.
  rt::draw_surface_ext(t.surfImageMainStitch, 0, 0, 8, 8, 0, rt::c_white, 1);
  rt::draw_surface_ext(t.surfImagePartialStitch, 0, 0, 4, 4, 0, rt::c_white, 1);
  rt::draw_surface(t.surfImageBackStitch, 0, 0);
  // Ends drawing into big before it is saved and later freed.
  rt::surface_reset_target();
  const std::string path = s.folder + "/plain.png";
  for (auto _ : state) benchmark::DoNotOptimize(rt::surface_save(big, path));
  rt::surface_free(big);
}
BENCHMARK(BM_SavePng4000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
