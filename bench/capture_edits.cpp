// Chart capture's later steps on a picture of about 4000 x 3000 pixels
// holding a printed chart of 150 x 110 stitches: a capture undo step in
// which the yellow and green overlays changed, beside CompressBuffers
// decompressing those two frames alone; and the commit of a 500 x 500 grid,
// with the time inside CompressBuffers (its image undo step) as a counter,
// beside uploading the two preview buffers into surfaces.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../tools/grid-corpus/chart_render.hpp"
#include "api/colour.h"
#include "api/compress.h"
#include "capture/pending.hpp"
#include "capture/ui_router_pending.hpp"
#include "capture/undo_history.hpp"
#include "ext/colour.hpp"
#include "ext/compress.hpp"
#include "image/undo_history.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "shell/controller.hpp"

namespace {

using Clock = std::chrono::steady_clock;
// A running total in wall seconds. BM_Commit500 sets it to zero before each commit and reads it
// afterwards.
double compressSeconds = 0;

// Stands in for the export with the same argument and result, so the undo code calls it unawares.
double timed_compress(void* p) {
  const auto t0 = Clock::now();
  const double r = CompressBuffers(p);
  compressSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
  return r;
}

bool start_game() {
  rt::gfx::reset();
  rt::loop_use_graphics();
  rt::GameOptions options;
  options.window_width = 1200;
  options.window_height = 640;
  rt::game_start(options, {});
  return true;
}

// Makes a sparse layer: in each run of 97 words the first three hold the seed and the other 94 are
// zero, so words 0 to 2 are set, then 97 to 99. A seed of 0 gives an empty layer. The size should
// be a multiple of 4, as a shorter tail would not be written.
rt::Buffer filled(int64_t bytes, uint32_t seed) {
  rt::Buffer b = rt::buffer_create(bytes, rt::buffer_fixed, 1);
  auto* p = static_cast<uint32_t*>(rt::buffer_get_address(b));
  for (int64_t i = 0; i < bytes / 4; ++i) p[i] = (i % 97 < 3) ? seed : 0;
  return b;
}

// Two capture steps that differ in the yellow and green overlays only.
struct Steps {
  // Has to come before control: members are initialised in the order of declaration, and the
  // runtime should be running when the controller is constructed.
  bool started = start_game();
  tavrin::Controller control;
  int w = 0, h = 0;
  Steps() {
    // The undo steps at the end of this constructor compress through this binding, so it has to be
    // made first.
    tavrin::ext_compress_buffers.bind(&timed_compress);
    tavrin::ext_count_unique_colors.bind(&CountUniqueColors);
    tavrin::gridcorpus::ChartSpec spec;
    spec.columns = 150;
    spec.rows = 110;
    spec.pitch = 26.6;
    spec.lineWidth = 2;
    spec.colours = 24;
    const tavrin::gridcorpus::Chart chart = tavrin::gridcorpus::render_chart(spec);
    w = chart.image.width;
    h = chart.image.height;
    tavrin::ImageTab& t = control.image[0];
    t.imageCaptureStitchWidth = w;
    t.imageCaptureStitchHeight = h;
    t.imageCaptureGridCellValue = {150, 110, 0.25, 0.13};
    tavrin::CaptureTab& k = control.capture[0];
    const int64_t S = int64_t{w} * h * 4;
    k.buffImageCaptureRedOverlayStitch = rt::buffer_create(S, rt::buffer_fixed, 1);
    // The red overlay holds the rendered picture, so one slot carries real image content while the
    // others hold the regular pattern of filled(). The image must have at least S bytes.
    std::memcpy(rt::buffer_get_address(k.buffImageCaptureRedOverlayStitch), chart.image.rgba.data(), size_t(S));
    k.buffImageCapturePreviewMainStitch = filled(150 * 110 * 4, 0xFF204080u);
    // 256 bytes per stitch are 8 x 8 pixels of four bytes, so this layer takes 150 * 110 * 256 =
    // 4,224,000 bytes.
    k.buffImageCapturePreviewBackStitch = filled(150 * 110 * 256, 0xFF0000FFu);
    k.buffImageCaptureYellowOverlayStitch = filled(S, 0xFF1EEBFFu);
    k.buffImageCaptureGreenOverlayStitch = filled(S, 0);
    k.buffImageCaptureDmcStitches = filled(150 * 110 * 4, 0xFFFFFFFFu);
    // This becomes entry 0 of the undo list, which BM_DecompressYellowAndGreenAlone later looks up
    // by that index.
    tavrin::image_capture_add_buffer_to_undo_redo_list({control.image[0], control.capture[0], control.lib},
                                                       true);
    // The yellow words now differ in their top byte alone, and the green layer goes from empty to
    // patterned. The other four buffers are left as they were, so a step between the two entries
    // has just these overlays to change.
    k.buffImageCaptureYellowOverlayStitch = filled(S, 0xFE1EEBFFu);
    k.buffImageCaptureGreenOverlayStitch = filled(S, 0xFF00C800u);
    // Becomes entry 1 and leaves the history standing on its newer end, so the first move has to
    // go back.
    tavrin::image_capture_add_buffer_to_undo_redo_list({control.image[0], control.capture[0], control.lib},
                                                       true);
  }
};

// Built once, on first use and outside the timed loops. The benchmarks that use it share one
// history and its current position.
Steps& steps() {
  static Steps s;
  return s;
}

void BM_StepYellowAndGreen(benchmark::State& state) {
  Steps& s = steps();
  bool forward = false;
  for (auto _ : state) {
    tavrin::image_capture_undo_redo_changes({s.control.image[0], s.control.capture[0], s.control.lib},
                                            s.control.ui[0], forward);
    forward = !forward;
  }
}
BENCHMARK(BM_StepYellowAndGreen)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The same step followed by what an edit of both overlays does first: taking
// their buffers' addresses to write through, which parts each buffer from
// the surface showing it.
void BM_StepYellowAndGreenThenWriteBoth(benchmark::State& state) {
  Steps& s = steps();
  tavrin::CaptureTab& k = s.control.capture[0];
  bool forward = false;
  for (auto _ : state) {
    tavrin::image_capture_undo_redo_changes({s.control.image[0], s.control.capture[0], s.control.lib},
                                            s.control.ui[0], forward);
    benchmark::DoNotOptimize(rt::buffer_get_address(k.buffImageCaptureYellowOverlayStitch));
    benchmark::DoNotOptimize(rt::buffer_get_address(k.buffImageCaptureGreenOverlayStitch));
    forward = !forward;
  }
}
BENCHMARK(BM_StepYellowAndGreenThenWriteBoth)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_DecompressYellowAndGreenAlone(benchmark::State& state) {
  Steps& s = steps();
  const tavrin::CaptureTab& k = s.control.capture[0];
  const int64_t S = int64_t{s.w} * s.h * 4;
  // The first index is the undo entry and the second the overlay, 0 for yellow and 1 for green.
  // The handles are borrowed from the history, so they are not deleted at the end as the
  // destinations are.
  rt::Buffer frames[2][2];
  for (int e = 0; e < 2; ++e) {
    frames[e][0] = k.listImageCaptureCompressedUndoRedo[size_t(e)].buffs[tavrin::kCaptureSlotYellowOverlay];
    frames[e][1] = k.listImageCaptureCompressedUndoRedo[size_t(e)].buffs[tavrin::kCaptureSlotGreenOverlay];
  }
  // Each destination has to hold a whole overlay, the S bytes that were compressed, and S is also
  // the room its record states.
  rt::Buffer dst[2] = {rt::buffer_create(S, rt::buffer_fixed, 1), rt::buffer_create(S, rt::buffer_fixed, 1)};
  // The header takes 16 bytes and each of the two records 48, so the block has 112 bytes.
  rt::Buffer block = rt::buffer_create(16 + 48 * 2, rt::buffer_fixed, 1);
  int e = 0;
  for (auto _ : state) {
    tavrin::ext::write_compress_request(block, TAVRIN_COMPRESS_MODE_DECOMPRESS, 2);
    for (uint32_t i = 0; i < 2; ++i) {
      tavrin::ext::write_compress_record(block, i, rt::buffer_get_address(frames[e][i]),
                                         uint64_t(rt::buffer_get_size(frames[e][i])), rt::buffer_get_address(dst[i]),
                                         uint64_t(S));
      // Resets the part of the record that follows the two addresses and sizes, so each pass hands
      // over an equally fresh block. For i = 1 these are bytes 96 to 111, the last of the block.
      std::memset(static_cast<uint8_t*>(rt::buffer_get_address(block)) + 16 + 48 * i + 32, 0, 16);
    }
    // The export is called directly, so this time does not enter compressSeconds.
    benchmark::DoNotOptimize(CompressBuffers(rt::buffer_get_address(block)));
    // Switches to the other entry, so that successive passes read different frames, as stepping
    // back and forth does.
    e = 1 - e;
  }
  rt::buffer_delete(block);
  for (rt::Buffer b : dst) rt::buffer_delete(b);
}
BENCHMARK(BM_DecompressYellowAndGreenAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// A 500 x 500 capture ready to commit: its previews and a picture-sized
// image tab.
struct Ready {
  bool started = start_game();
  tavrin::Controller control;
  // These need the runtime as well, so they follow started. The back layer is 8 * 500 = 4000
  // pixels on a side, 64,000,000 bytes against 1,000,000 for main.
  rt::Buffer main = filled(500 * 500 * 4, 0xFF336699u), back = filled(4000 * 4000 * 4, 0xFF0000FFu);
  Ready() {
    tavrin::ext_compress_buffers.bind(&timed_compress);
    tavrin::ext_count_unique_colors.bind(&CountUniqueColors);
    control.projectState.tabIndex = 0;
    control.image[0].imageCaptureGridCellValue = {500, 500, 0.25, 0.13};
    control.image[0].imageCaptureStitchWidth = 4000;
    control.image[0].imageCaptureStitchHeight = 3000;
  }
  // Puts the capture tab back into the state a commit starts from, and so has to run before each
  // commit. The main preview and the segment buffer are made anew every time, the back preview
  // only when its surface no longer exists.
  void arm() {
    tavrin::CaptureTab& k = control.capture[0];
    k.surfImageCapturePreviewMainStitch = rt::surface_create(500, 500);
    rt::buffer_set_surface(main, k.surfImageCapturePreviewMainStitch, 0);
    k.buffImageCaptureBackStitchSegments = rt::buffer_create(4, rt::buffer_fixed, 1);
    // The segment buffer consists of this single zero word, so it carries no segment records.
    rt::buffer_poke(k.buffImageCaptureBackStitchSegments, 0, rt::buffer_s32, 0);
    if (!rt::surface_exists(k.surfImageCapturePreviewBackStitch))
      k.surfImageCapturePreviewBackStitch = rt::surface_create(4000, 4000);
  }
};

Ready& ready() {
  static Ready r;
  return r;
}

void BM_Commit500(benchmark::State& state) {
  Ready& r = ready();
  double inside = 0;
  for (auto _ : state) {
    // Preparing the previews is not part of the commit, so it happens with the clock stopped. The
    // total is cleared here too, so what is added to inside afterwards comes from this commit
    // only.
    state.PauseTiming();
    r.arm();
    compressSeconds = 0;
    state.ResumeTiming();
    tavrin::image_capture_rebuild_surfaces_using_preview_surfaces(
        {r.control.image[0], r.control.capture[0], r.control.lib});
    inside += compressSeconds;
  }
  // The value is already an average, so the counter is shown as it is. With 5 passes and 0.25 s
  // inside compression it reads 1000 * 0.25 / 5 = 50.
  state.counters["undo_step_ms"] =
      benchmark::Counter(1000 * inside / double(state.iterations()), benchmark::Counter::kDefaults);
}
// The number of passes is fixed. Left to itself the library repeats until enough timed work has
// gathered, and the untimed preparation would be repeated along with it.
BENCHMARK(BM_Commit500)->Unit(benchmark::kMillisecond)->Iterations(5);

// The commit's own image undo step on the layers it leaves, alone: the
// commit's time less this one is the commit apart from its undo step.
void BM_ImageUndoStepAfterCommit(benchmark::State& state) {
  Ready& r = ready();
  r.arm();
  // One commit outside the loop leaves the layers that the undo step then saves in each pass.
  tavrin::image_capture_rebuild_surfaces_using_preview_surfaces(
      {r.control.image[0], r.control.capture[0], r.control.lib});
  for (auto _ : state) tavrin::image_add_buffer_to_undo_redo_list(r.control.image[r.control.projectState.tabIndex]);
}
BENCHMARK(BM_ImageUndoStepAfterCommit)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_UploadTwoPreviews(benchmark::State& state) {
  Ready& r = ready();
  // The surfaces are created once, so the loop times the copying alone. The second has 64 times
  // the pixels of the first and accounts for nearly all the bytes moved.
  rt::Surface a = rt::surface_create(500, 500), b = rt::surface_create(4000, 4000);
  for (auto _ : state) {
    rt::buffer_set_surface(r.main, a, 0);
    rt::buffer_set_surface(r.back, b, 0);
  }
  rt::surface_free(a);
  rt::surface_free(b);
}
BENCHMARK(BM_UploadTwoPreviews)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
