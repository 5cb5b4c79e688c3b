// Chart capture on a picture of about 4000 x 3000 pixels holding a printed
// chart of 150 x 110 stitches: one capture undo step beside the
// CompressBuffers call on the same six buffers alone, and the whole grid
// estimate with the time spent inside EstimateGridImage and CompressBuffers
// as counters (rest: everything else, the undo step's own work included),
// in wall time and in CPU time of all threads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../tools/grid-corpus/chart_render.hpp"
#include "api/colour.h"
#include "api/compress.h"
#include "api/grid.h"
#include "capture/grid_estimate.hpp"
#include "capture/undo_history.hpp"
#include "ext/colour.hpp"
#include "ext/compress.hpp"
#include "ext/grid.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_view.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "shell/controller.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// CPU seconds of every thread of the process (the library's workers too).
double process_cpu() {
  // This clock adds up all threads, so it can run faster than wall time: four threads busy for 10
  // ms count as 40 ms.
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Wall and process CPU seconds spent inside one library export.
struct Inside {
  // Both totals grow with each call until someone assigns a fresh Inside.
  double wall = 0, cpu = 0;
  template <class F>
  double time(F f, void* p) {
    // The wall clock starts first and stops last, so the small cost of the two CPU readings falls
    // into wall and not into cpu.
    const auto t0 = Clock::now();
    const double c0 = process_cpu();
    const double r = f(p);
    cpu += process_cpu() - c0;
    wall += std::chrono::duration<double>(Clock::now() - t0).count();
    return r;
  }
};
// Plain totals without a lock, so the wrapped exports have to be called from one thread at a time.
Inside inGrid, inCompress;

// The wrappers take and return exactly what the exports do, so they can be bound in their place
// and the calling code behaves the same.
double timed_grid(void* p) { return inGrid.time(&EstimateGridImage, p); }
double timed_compress(void* p) { return inCompress.time(&CompressBuffers, p); }

bool start_game() {
  rt::gfx::reset();
  rt::loop_use_graphics();
  rt::GameOptions options;
  options.window_width = 1200;
  options.window_height = 640;
  rt::game_start(options, {});
  return true;
}

struct Capture {
  // Declared ahead of control so that the runtime is started before the controller is constructed.
  bool started = start_game();
  tavrin::Controller control;
  int w = 0, h = 0;
  Capture() {
    // The exports have to be bound before the estimate at the end of this constructor, which calls
    // them. That estimate also adds to inGrid and inCompress.
    tavrin::ext_compress_buffers.bind(&timed_compress);
    tavrin::ext_count_unique_colors.bind(&CountUniqueColors);
    tavrin::ext_estimate_grid_image.bind(&timed_grid);
    tavrin::gridcorpus::ChartSpec spec;
    spec.columns = 150;
    spec.rows = 110;
    // At 26.6 pixels per stitch the grid measures 150 * 26.6 = 3990 by 110 * 26.6 = 2926 pixels,
    // which gives the picture its size.
    spec.pitch = 26.6;
    spec.lineWidth = 2;
    spec.tenthLines = true;
    spec.colours = 24;
    const tavrin::gridcorpus::Chart chart = tavrin::gridcorpus::render_chart(spec);
    w = chart.image.width;
    h = chart.image.height;
    tavrin::ImageTab& t = control.image[0];
    t.imageCaptureStitchWidth = w;
    t.imageCaptureStitchHeight = h;
    // The first two values repeat the columns and rows of the spec and have to change together
    // with them, as does the 150 * 110 in the buffer size further down.
    t.imageCaptureGridCellValue = {150, 110, 0.25, 0.13};
    tavrin::CaptureTab& cap = control.capture[0];
    cap.buffImageCaptureStitch = rt::buffer_create(int64_t{w} * h * 4, rt::buffer_fixed, 1);
    // The copy is as long as the rendered image, so that image must hold no more than the w * h *
    // 4 bytes just allocated.
    std::memcpy(rt::buffer_get_address(cap.buffImageCaptureStitch), chart.image.rgba.data(), chart.image.rgba.size());
    cap.surfImageCaptureStitch = rt::surface_create(w, h);
    rt::buffer_set_surface(cap.buffImageCaptureStitch, cap.surfImageCaptureStitch, 0);
    cap.buffImageCaptureDmcStitches = rt::buffer_create(150 * 110 * 4, rt::buffer_fixed, 1);
    // This first estimate supplies the previews and overlays that six() returns; only the last of
    // its six buffers is created here. It therefore has to run before any compression or undo
    // step.
    tavrin::image_capture_estimate_main_preview_blue_grid_red_cells_exclude_yellow_mask(
        {control.image[0], control.capture[0], control.lib});
    // A failure is only printed and the benchmarks still run, so their times mean little once this
    // message has appeared.
    if (!cap.imageCaptureEstimateGridSuccess) std::fprintf(stderr, "the grid estimate failed\n");
  }
  // The handles still belong to the capture tab, so callers must not delete them.
  std::vector<rt::Buffer> six() {
    tavrin::CaptureTab& k = control.capture[0];
    return {k.buffImageCapturePreviewMainStitch,   k.buffImageCapturePreviewBackStitch,
            k.buffImageCaptureRedOverlayStitch,    k.buffImageCaptureYellowOverlayStitch,
            k.buffImageCaptureGreenOverlayStitch,  k.buffImageCaptureDmcStitches};
  }
};

Capture& capture() {
  static Capture c;
  return c;
}

void BM_CompressSixBuffersAlone(benchmark::State& state) {
  Capture& c = capture();
  const std::vector<rt::Buffer> src = c.six();
  std::vector<rt::Buffer> dst;
  // Each destination is 24 bytes larger than its source, and that full size is what its record
  // passes on as the room available.
  for (rt::Buffer b : src) dst.push_back(rt::buffer_create(rt::buffer_get_size(b) + 24, rt::buffer_fixed, 1));
  // A request is a 16-byte header followed by one 48-byte record per buffer, here 16 + 48 * 6 =
  // 304 bytes.
  rt::Buffer block = rt::buffer_create(16 + 48 * 6, rt::buffer_fixed, 1);
  for (auto _ : state) {
    tavrin::ext::write_compress_request(block, TAVRIN_COMPRESS_MODE_COMPRESS, 6);
    for (uint32_t i = 0; i < 6; ++i) {
      tavrin::ext::write_compress_record(block, i, rt::buffer_get_address(src[i]),
                                         static_cast<uint64_t>(rt::buffer_get_size(src[i])),
                                         rt::buffer_get_address(dst[i]), static_cast<uint64_t>(rt::buffer_get_size(dst[i])));
      // Clears the last 16 bytes of the record, so that nothing from the pass before remains in
      // the reused block. For i = 5 this covers bytes 288 to 303, the end of the block.
      std::memset(static_cast<uint8_t*>(rt::buffer_get_address(block)) + 16 + 48 * i + 32, 0, 16);
    }
    // Calls the export itself and not timed_compress, so inCompress stays untouched.
    benchmark::DoNotOptimize(CompressBuffers(rt::buffer_get_address(block)));
  }
  rt::buffer_delete(block);
  for (rt::Buffer b : dst) rt::buffer_delete(b);
}
// Wall time decides how many passes are run, while the CPU column covers the library's worker
// threads too.
BENCHMARK(BM_CompressSixBuffersAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_CaptureUndoStep(benchmark::State& state) {
  Capture& c = capture();
  for (auto _ : state)
    tavrin::image_capture_add_buffer_to_undo_redo_list(
        {c.control.image[0], c.control.capture[0], c.control.lib}, true);
}
BENCHMARK(BM_CaptureUndoStep)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The step after a thread was given to back stitches or to cells: only the
// slots that assignment writes are compressed, the others keep their frames.
void BM_CaptureUndoStepAfterBackStitchThread(benchmark::State& state) {
  Capture& c = capture();
  // A full step goes first, so that the slots left out of the mask have frames to keep.
  tavrin::image_capture_add_buffer_to_undo_redo_list(
      {c.control.image[0], c.control.capture[0], c.control.lib}, true);
  // The mask has one bit per slot; two of the six are set here.
  for (auto _ : state)
    tavrin::image_capture_add_buffer_to_undo_redo_list(
        {c.control.image[0], c.control.capture[0], c.control.lib}, true,
        (1u << tavrin::kCaptureSlotBackPreview) | (1u << tavrin::kCaptureSlotGreenOverlay));
}
BENCHMARK(BM_CaptureUndoStepAfterBackStitchThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_CaptureUndoStepAfterCellThread(benchmark::State& state) {
  Capture& c = capture();
  tavrin::image_capture_add_buffer_to_undo_redo_list(
      {c.control.image[0], c.control.capture[0], c.control.lib}, true);
  // Three of the six slots are set: the main preview, the red overlay and the stitch colours.
  for (auto _ : state)
    tavrin::image_capture_add_buffer_to_undo_redo_list(
        {c.control.image[0], c.control.capture[0], c.control.lib}, true,
        (1u << tavrin::kCaptureSlotMainPreview) | (1u << tavrin::kCaptureSlotRedOverlay) |
            (1u << tavrin::kCaptureSlotDmcStitches));
}
BENCHMARK(BM_CaptureUndoStepAfterCellThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Counters, per estimate: the time inside EstimateGridImage and inside
// CompressBuffers (the undo step's compression), and the rest, the
// estimate's own work; as wall time and as CPU time of all threads.
void BM_GridEstimate(benchmark::State& state) {
  Capture& c = capture();
  // Drops what the constructor, other benchmarks and earlier calls of this function have added, so
  // the totals match this loop alone.
  inGrid = inCompress = Inside();
  const auto t0 = Clock::now();
  const double c0 = process_cpu();
  for (auto _ : state)
    tavrin::image_capture_estimate_main_preview_blue_grid_red_cells_exclude_yellow_mask(
        {c.control.image[0], c.control.capture[0], c.control.lib});
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count(), cpu = process_cpu() - c0;
  const double n = static_cast<double>(state.iterations());
  // For example, 10 passes in 2.0 s of wall time, with 1.5 s in the grid export and 0.3 s in
  // compression, leave 0.2 s, so rest_ms is 20.
  const double restWall = wall - inGrid.wall - inCompress.wall, restCpu = cpu - inGrid.cpu - inCompress.cpu;
  state.counters["library_ms"] = 1000 * inGrid.wall / n;
  state.counters["compress_ms"] = 1000 * inCompress.wall / n;
  state.counters["rest_ms"] = 1000 * restWall / n;
  // The share is relative to the grid export's time and not to the whole: 0.2 / 1.5 gives about
  // 0.13, and a value above 1 is possible.
  state.counters["rest_share"] = restWall / inGrid.wall;
  state.counters["library_cpu_ms"] = 1000 * inGrid.cpu / n;
  state.counters["rest_cpu_ms"] = 1000 * restCpu / n;
  state.counters["rest_cpu_share"] = restCpu / inGrid.cpu;
  state.counters["width"] = c.w;
  state.counters["height"] = c.h;
}
BENCHMARK(BM_GridEstimate)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
