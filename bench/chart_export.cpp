// The chart export of a 500 x 500 chart of 60 threads (10 % quarter cells,
// 2,000 back stitches) in "Page", through the path an Export click runs: the
// image tab's driver renders the 63 chart pages, the legend, the preview and
// three key sheets, writes every sheet and .bs file into the page folder, and
// CreatePdf joins them. Every iteration starts with no pictures and no
// segment list, so the split covers the whole export.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "api/backstitch.h"
#include "api/pdf.h"
#include "export/chart_export.hpp"
#include "ext/backstitch.hpp"
#include "ext/pdf_create.hpp"
#include "image/tab/export_chart/pdf_export.hpp"
#include "msgbox/msgbox.hpp"
#include "palette/catalogue.hpp"
#include "project/tab_kinds.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/files.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "rt/value.hpp"
#include "shell/controller.hpp"
#include "shell/export_records.hpp"

namespace {

using namespace tavrin;
namespace fs = std::filesystem;
// Stitches per side, threads and back stitches. The three layers hold 1, 2 and 8 pixels per
// stitch, so they are 500, 1,000 and 4,000 pixels wide.
constexpr int kSide = 500, kColours = 60, kSegments = 2000;

// User plus system time of the whole process in seconds. The time of every thread is summed, so a
// difference of two readings can exceed the wall time between them.
double cpu_now() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Builds the program state for one filled image tab and takes it down again. The order matters:
// the runtime starts before any buffer, map or surface is created, and the controller is released
// before the runtime shuts down.
struct Scene {
  std::unique_ptr<Controller> ctl = std::make_unique<Controller>();
  fs::path folder;
  Scene() {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tavrin-bench-export-XXXXXX";
    folder = ::mkdtemp(pattern);
    fs::create_directory(folder / "out");
    ::setenv("TAVRIN_SAVE_AREA", folder.c_str(), 1);
    rt::gfx::reset();
    rt::loop_use_graphics();
    rt::game_start(rt::GameOptions{}, {});
    rt::gfx::load_game_data(rt::working_directory() + "../bin/");
    // The controller is reached through program() as well as through ctl. Scene keeps the
    // ownership, and the destructor clears this plain pointer.
    program().control = ctl.get();
    build_dmc_catalogue(ctl->catalogue, rt::working_directory() + "../bin/" + kSwatchSheetFile);
    ctl->colorPicker.mapMyStash = rt::ds_map_create();
    ctl->projectState.targetFileName = "Rose";
    ctl->projectState.tabIndex = 0;
    ctl->projectState.targetFileTypeIndex = kTabImage;
    ext_extract_back_stitch_segments.bind(&ExtractBackStitchSegments);
    ext_create_pdf.bind(&CreatePdf);

    // Tab 0 matches the tabIndex set above, which the benchmark uses to pick its export state.
    ImageTab& t = ctl->image[0];
    t.imageMainStitchWidth = t.imageMainStitchHeight = kSide;
    t.imagePartialStitchWidth = t.imagePartialStitchHeight = 2 * kSide;
    t.imageBackStitchWidth = t.imageBackStitchHeight = 8 * kSide;
    auto cache = std::make_unique<CurrentBuffers>();
    for (int l = 0; l < 3; ++l) {
      // At 4 bytes a pixel the layers take 1,000,000, 4,000,000 and 64,000,000 bytes.
      const int64_t side = kSide * (l == 0 ? 1 : l == 1 ? 2 : 8);
      cache->buffs[l] = rt::buffer_create(side * side * 4, rt::buffer_fixed, 1);
      // The two finer layers are drawn only in places below, so every pixel not touched there has
      // to start at zero, with alpha 0.
      rt::buffer_fill(cache->buffs[l], 0, rt::buffer_u32, 0, side * side * 4);
    }
    auto* full = static_cast<uint32_t*>(rt::buffer_get_address(cache->buffs[0]));
    auto* part = static_cast<uint32_t*>(rt::buffer_get_address(cache->buffs[1]));
    auto* back = static_cast<uint32_t*>(rt::buffer_get_address(cache->buffs[2]));
    // A fixed seed gives the same chart in each run, so timings can be compared. Adding, dropping
    // or reordering an rng() call changes everything drawn after it.
    std::mt19937 rng(7);
    std::vector<uint32_t> colours;
    // Takes every seventh catalogue entry, 0 to 413, so the list must hold at least 414 colours.
    for (int i = 0; i < kColours; ++i)
      colours.push_back(static_cast<uint32_t>(
          rt::as_number(rt::ds_list_find_value(ctl->catalogue.listDmcColors, i * 7))));
    t.mapImageColorsToIndices = rt::ds_map_create();
    t.mapImageColorsToTotalCounts = rt::ds_map_create();
    // The map keys are the colours without alpha, while the pixels below carry alpha 255.
    for (int i = 0; i < kColours; ++i) {
      rt::ds_map_set(t.mapImageColorsToIndices, static_cast<double>(colours[i]), i);
      rt::ds_map_set(t.mapImageColorsToTotalCounts, static_cast<double>(colours[i]), 4000);
    }
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        // Gives diagonal bands with ragged edges: at x = 20, y = 12 the index is 2 + 2 plus 0 to
        // 2, so one of threads 4 to 6.
        const uint32_t c = colours[(x / 7 + y / 5 + rng() % 3) % kColours];
        full[y * kSide + x] = 0xFF000000u | c;
        // Picks the top right quarter of the stitch. For x = 3, y = 2 the index is 4 * 1000 + 7 =
        // 4007, row 4 and column 7 of the finer layer.
        if (rng() % 10 == 0)  // a quarter of another colour
          part[(2 * y) * 2 * kSide + 2 * x + 1] = 0xFF000000u | colours[rng() % kColours];
      }
    // Back stitches one or two stitches long on the half-stitch lattice.
    for (int i = 0; i < kSegments; ++i) {
      // Starts lie between 1 and 994 on a lattice of 4 pixels per half stitch. The longest line
      // from 994 ends at pixel 4 * 994 - 1 + 16 = 3991, still inside the 4,000 of the layer.
      const int nx = 1 + static_cast<int>(rng() % (2 * kSide - 6)), ny = 1 + static_cast<int>(rng() % (2 * kSide - 6));
      const int len = 2 + 2 * static_cast<int>(rng() % 2);
      const bool horizontal = rng() % 2;
      const uint32_t c = 0xFF000000u | colours[rng() % kColours];
      // Both ends are included: a length of 2 half stitches draws 9 pixels, a length of 4 draws
      // 17.
      for (int d = 0; d <= 4 * len; ++d) {
        const int px = 4 * nx - 1 + (horizontal ? d : 0), py = 4 * ny - 1 + (horizontal ? 0 : d);
        back[py * 8 * kSide + px] = c;
      }
    }
    t.imageTotalUniqueColors = {kColours, kColours, 0, 0};
    t.imageTotalUniqueColorsUnknown = false;
    // After the move cache is null, so the buffers are reached through the tab from here on.
    t.mapImageCurrentBuffs = std::move(cache);
    t.listImageCompressedUndoRedo.emplace_back();
    t.listImageCompressedUndoRedo.back().id = 1;
    t.imageUndoRedoIndex = 0;
    t.surfImageBackStitch = rt::surface_create(8 * kSide, 8 * kSide);
    // The surface must show the same lines as the buffer, so the copy comes after the drawing
    // loop.
    rt::buffer_set_surface(t.mapImageCurrentBuffs->buffs[2], t.surfImageBackStitch, 0);
    ExportTab& e = ctl->exports[0];
    t.imageToggleExportChart = true;
    e.imageExportChartColorRadioButton = {false, true};
    e.imageExportChartPageRadioButton = {false, true};
  }
  ~Scene() {
    ext_extract_back_stitch_segments.bind(nullptr);
    ext_create_pdf.bind(nullptr);
    ctl.reset();
    // TAVRIN_BENCH_KEEP set: the sheets and the PDF stay for a look.
    std::error_code ec;
    // The overload with an error code reports a failed removal there instead of throwing a
    // filesystem_error out of the destructor.
    if (std::getenv("TAVRIN_BENCH_KEEP") == nullptr) fs::remove_all(folder, ec);
    else std::fprintf(stderr, "sheets kept in %s\n", folder.c_str());
    rt::game_shutdown();
    program().control = nullptr;
    rt::gfx::reset();
    ::unsetenv("TAVRIN_SAVE_AREA");
  }
};

// Drops every message, so no box can hold up the timed export.
void quiet_box(const std::string&, const std::string&, platform::MessageIcon) {}

void BM_ChartExportPage(benchmark::State& state) {
  Scene scene;
  Controller& c = *scene.ctl;
  platform::set_message_box_hook_for_testing(&quiet_box);
  const std::string pdf = (scene.folder / "out" / "chart.pdf").string();
  PdfExportTimes split;
  double cpuTotal = 0;
  int64_t pdfBytes = 0;
  for (auto _ : state) {
    // Clearing the previous export stays outside both clocks: the timer is paused, and cpu0 is
    // read only after it resumes.
    state.PauseTiming();
    image_delete_export_chart(
        c.exports[c.projectState.tabIndex]);  // a cold export: pages, legend and segments made anew
    c.image[0].imageBackStitchSegmentsSource = -2;
    state.ResumeTiming();
    const double cpu0 = cpu_now();
    if (image_export_chart_to_pdf(active_export_records(c), c.ui, pdf, &split) != PdfExportResult::Saved) state.SkipWithError("export failed");
    cpuTotal += cpu_now() - cpu0;
    // Each iteration writes the same path, so the size kept is that of the last PDF.
    pdfBytes = static_cast<int64_t>(fs::file_size(pdf));
  }
  // split and cpuTotal are treated as sums over all iterations; dividing turns them into seconds
  // per export.
  const double iters = static_cast<double>(state.iterations());
  state.counters["pages_s"] = split.pages / iters;
  state.counters["legend_s"] = split.legend / iters;
  state.counters["preview_s"] = split.preview / iters;
  state.counters["key_sheets_s"] = split.keys / iters;
  state.counters["sheet_drawing_s"] = split.sheets / iters;
  state.counters["bs_and_extract_s"] = split.vectors / iters;
  state.counters["encode_wait_s"] = split.encodeWait / iters;
  state.counters["encode_cpu_s"] = split.encodeCpu / iters;
  state.counters["create_pdf_s"] = split.writer / iters;
  // Divided by the wall time of an iteration, this tells how many cores were busy on average.
  state.counters["cpu_s"] = cpuTotal / iters;
  state.counters["pdf_MB"] = static_cast<double>(pdfBytes) / 1e6;
  state.counters["segments"] = c.image[0].imageCapturePreviewSegmentCount;
  state.counters["threads"] = std::thread::hardware_concurrency();
  platform::set_message_box_hook_for_testing(nullptr);
}
// Real time is reported because the default CPU clock follows only the calling thread. The fixed
// count of two keeps a slow export from being repeated many times.
BENCHMARK(BM_ChartExportPage)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

}  // namespace
BENCHMARK_MAIN();
