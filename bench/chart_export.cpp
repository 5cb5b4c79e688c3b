// The chart export of a 500 x 500 chart of 60 threads (10 % quarter cells,
// back stitches) in "Page": 63 chart pages, the preview, the legend, three
// key sheets and every .bs file, then CreatePdf, timed stage by stage. Until
// the image tab's export driver lands, this file places the sheets as the
// driver will (legend and pages at the 96-pixel margin on white sheets) and
// encodes them itself: on worker threads at zlib level 1, since CreatePdf
// decodes and re-encodes every sheet anyway.
#include <benchmark/benchmark.h>
#include <stb_image_write.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "api/backstitch.h"
#include "api/pdf.h"
#include "core/parallel.hpp"
#include "export/chart_export.hpp"
#include "ext/backstitch.hpp"
#include "msgbox/msgbox.hpp"
#include "palette/catalogue.hpp"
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

extern "C" thread_local int tavrin_png_zlib_level;

namespace {

using namespace tavrin;
namespace fs = std::filesystem;
constexpr int kSide = 500, kColours = 60, kSegments = 2000;
constexpr int kPngLevel = 1;

double cpu_now() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
double wall_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Scene {
  std::unique_ptr<Controller> ctl = std::make_unique<Controller>();
  fs::path folder;
  Scene() {
    rt::gfx::reset();
    rt::loop_use_graphics();
    rt::game_start(rt::GameOptions{}, {});
    rt::gfx::load_game_data(rt::working_directory() + "../bin/");
    program().control = ctl.get();
    build_dmc_catalogue(ctl->catalogue, rt::working_directory() + "../bin/" + kSwatchSheetFile);
    ctl->colorPicker.mapMyStash = rt::ds_map_create();
    ctl->projectState.targetFileName = "Rose";
    ext_extract_back_stitch_segments.bind(&ExtractBackStitchSegments);
    char pattern[] = "/tmp/tavrin-bench-export-XXXXXX";
    folder = ::mkdtemp(pattern);
    fs::create_directory(folder / "out");

    ImageTab& t = ctl->image[0];
    t.imageMainStitchWidth = t.imageMainStitchHeight = kSide;
    t.imagePartialStitchWidth = t.imagePartialStitchHeight = 2 * kSide;
    t.imageBackStitchWidth = t.imageBackStitchHeight = 8 * kSide;
    auto cache = std::make_unique<CurrentBuffers>();
    for (int l = 0; l < 3; ++l) {
      const int64_t side = kSide * (l == 0 ? 1 : l == 1 ? 2 : 8);
      cache->buffs[l] = rt::buffer_create(side * side * 4, rt::buffer_fixed, 1);
      rt::buffer_fill(cache->buffs[l], 0, rt::buffer_u32, 0, side * side * 4);
    }
    auto* full = static_cast<uint32_t*>(rt::buffer_get_address(cache->buffs[0]));
    auto* part = static_cast<uint32_t*>(rt::buffer_get_address(cache->buffs[1]));
    auto* back = static_cast<uint32_t*>(rt::buffer_get_address(cache->buffs[2]));
    std::mt19937 rng(7);
    std::vector<uint32_t> colours;
    for (int i = 0; i < kColours; ++i)
      colours.push_back(static_cast<uint32_t>(
          rt::as_number(rt::ds_list_find_value(ctl->catalogue.listDmcColors, i * 7))));
    t.mapColorsToIndices = rt::ds_map_create();
    t.mapColorsToTotalCounts = rt::ds_map_create();
    for (int i = 0; i < kColours; ++i) {
      rt::ds_map_set(t.mapColorsToIndices, static_cast<double>(colours[i]), i);
      rt::ds_map_set(t.mapColorsToTotalCounts, static_cast<double>(colours[i]), 4000);
    }
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const uint32_t c = colours[(x / 7 + y / 5 + rng() % 3) % kColours];
        full[y * kSide + x] = 0xFF000000u | c;
        if (rng() % 10 == 0)  // a quarter of another colour
          part[(2 * y) * 2 * kSide + 2 * x + 1] = 0xFF000000u | colours[rng() % kColours];
      }
    // Back stitches one or two stitches long on the half-stitch lattice.
    for (int i = 0; i < kSegments; ++i) {
      const int nx = 1 + static_cast<int>(rng() % (2 * kSide - 6)), ny = 1 + static_cast<int>(rng() % (2 * kSide - 6));
      const int len = 2 + 2 * static_cast<int>(rng() % 2);
      const bool horizontal = rng() % 2;
      const uint32_t c = 0xFF000000u | colours[rng() % kColours];
      for (int d = 0; d <= 4 * len; ++d) {
        const int px = 4 * nx - 1 + (horizontal ? d : 0), py = 4 * ny - 1 + (horizontal ? 0 : d);
        back[py * 8 * kSide + px] = c;
      }
    }
    t.mapImageCurrentBuffs = std::move(cache);
    t.listCompressedUndoRedo.emplace_back();
    t.listCompressedUndoRedo.back().id = 1;
    t.undoRedoIndex = 0;
    t.surfImageBackStitch = rt::surface_create(8 * kSide, 8 * kSide);
    rt::buffer_set_surface(t.mapImageCurrentBuffs->buffs[2], t.surfImageBackStitch, 0);
    ExportTab& e = ctl->exports[0];
    t.imageToggleExportChart = true;
    e.imageExportChartColorRadioButton = {false, true};
    e.imageExportChartPageRadioButton = {false, true};
  }
  ~Scene() {
    ext_extract_back_stitch_segments.bind(nullptr);
    ctl.reset();
    // TAVRIN_BENCH_KEEP set: the sheets and the PDF stay for a look.
    std::error_code ec;
    if (std::getenv("TAVRIN_BENCH_KEEP") == nullptr) fs::remove_all(folder, ec);
    else std::fprintf(stderr, "sheets kept in %s\n", folder.c_str());
    rt::game_shutdown();
    program().control = nullptr;
    rt::gfx::reset();
  }
};

struct Sheet {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  std::string path;
};
// A white sheet with a picture placed on it, taken out of the runtime.
Sheet place(rt::Surface picture, int w, int h, int x, int y, const std::string& path) {
  const rt::Surface s = rt::surface_create(w, h);
  rt::surface_set_target(s);
  rt::draw_clear_alpha(rt::Colour{0xFFFFFF}, 1);
  if (!picture.is_none()) rt::draw_surface(picture, x, y);
  rt::surface_reset_target();
  const rt::SurfacePixels p = rt::surface_pixels(s);
  Sheet out{std::vector<uint8_t>(p.data, p.data + p.size_bytes()), w, h, path};
  rt::surface_free(s);
  return out;
}

void quiet_box(const std::string&, const std::string&, platform::MessageIcon) {}

void BM_ChartExportPage(benchmark::State& state) {
  Scene scene;
  Controller& c = *scene.ctl;
  platform::set_message_box_hook_for_testing(&quiet_box);
  const std::string dir = scene.folder.string() + "/";
  double place_s = 0, extract = 0, pages = 0, legend = 0, key = 0, preview = 0, bs = 0, encode = 0, pdf = 0;
  double cpuTotal = 0;
  int64_t pdfBytes = 0, segments = 0;
  for (auto _ : state) {
    c.image[0].imageBackStitchSegmentsSource = -2;  // a fresh export extracts
    image_delete_export_chart(c);
    const double cpu0 = cpu_now();
    double t = wall_now();
    const auto lap = [&](double& into) {
      const double n = wall_now();
      into += n - t;
      t = n;
    };
    image_back_stitch_segments_current(c);
    segments = static_cast<int64_t>(c.image[0].imageCapturePreviewSegmentCount);
    lap(extract);
    export_chart_ensure_pictures(c);  // pages and legend
    lap(pages);
    ExportTab& e = c.exports[0];
    // (the legend was made with the pages; time a redraw of it alone)
    for (auto& b : e.buffDmcLedgerStitch) b.reset();
    create_dmc_cover_surface(c, image_legend_chart(c));
    lap(legend);
    image_export_chart_save_symbol_key(c, dir);
    lap(key);
    std::vector<Sheet> sheets;
    {
      const int side = 2 * kPreviewSheetOrigin + kPreviewCellSize * kSide;
      const rt::Surface s = rt::surface_create(side, side);
      rt::surface_set_target(s);
      rt::draw_clear_alpha(rt::Colour{0xFFFFFF}, 1);
      image_export_chart_draw_preview_cells(c, kPreviewSheetOrigin, kPreviewSheetOrigin);
      rt::surface_reset_target();
      sheets.push_back(place(s, side, side, 0, 0, dir + "preview.png"));
      rt::surface_free(s);
    }
    lap(preview);
    for (size_t p = 0; p < 2; ++p)
      if (rt::surface_exists(e.surfDmcLedgerStitch[p]))
        sheets.push_back(place(e.surfDmcLedgerStitch[p], kSheetWidth, kSheetHeight, kSheetMargin, kSheetMargin,
                               dir + "dmc information_" + std::to_string(p) + ".png"));
    int n = 0;
    for (const PageRecord& r : *e.imageExportChartStitchPages) {
      char name[32];
      std::snprintf(name, sizeof name, "chart_%02d.png", ++n);
      sheets.push_back(place(r.surface, kSheetWidth, kSheetHeight, kSheetMargin, kSheetMargin, dir + name));
    }
    lap(place_s);
    // Encoded on worker threads.
    ext::ParallelFor(static_cast<uint64_t>(sheets.size()), [&](uint64_t begin, uint64_t end) {
      tavrin_png_zlib_level = kPngLevel;
      for (uint64_t i = begin; i < end; ++i)
        stbi_write_png(sheets[i].path.c_str(), sheets[i].w, sheets[i].h, 4, sheets[i].rgba.data(), sheets[i].w * 4);
      tavrin_png_zlib_level = 0;
    });
    lap(encode);
    image_export_chart_save_back_stitch_vectors(c, dir + "preview", kPreviewSheetOrigin, kPreviewSheetOrigin,
                                                kPreviewCellSize, 0, 0, kSide, kSide);
    n = 0;
    for (const PageRecord& r : *e.imageExportChartStitchPages) {
      char name[32];
      std::snprintf(name, sizeof name, "chart_%02d", ++n);
      const int c0 = kPageColumns * r.column, r0 = kPageRows * r.row;
      image_export_chart_save_back_stitch_vectors(c, dir + name, kSheetMargin, kSheetMargin, kChartCellSize, c0, r0,
                                                  std::min(kPageColumns, kSide - c0), std::min(kPageRows, kSide - r0));
    }
    lap(bs);
    if (CreatePdf(dir.c_str(), (dir + "out").c_str(), "bench") != 1.0) state.SkipWithError("CreatePdf failed");
    lap(pdf);
    cpuTotal += cpu_now() - cpu0;
    pdfBytes = static_cast<int64_t>(fs::file_size(scene.folder / "out" / "bench.pdf"));
  }
  const double iters = static_cast<double>(state.iterations());
  state.counters["extract_s"] = extract / iters;
  state.counters["pages_and_legend_s"] = pages / iters;
  state.counters["legend_s"] = legend / iters;
  state.counters["key_sheets_s"] = key / iters;
  state.counters["preview_s"] = preview / iters;
  state.counters["place_sheets_s"] = place_s / iters;
  state.counters["encode_s"] = encode / iters;
  state.counters["bs_files_s"] = bs / iters;
  state.counters["create_pdf_s"] = pdf / iters;
  state.counters["cpu_s"] = cpuTotal / iters;
  state.counters["pdf_MB"] = static_cast<double>(pdfBytes) / 1e6;
  state.counters["segments"] = static_cast<double>(segments);
  platform::set_message_box_hook_for_testing(nullptr);
}
BENCHMARK(BM_ChartExportPage)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

}  // namespace
BENCHMARK_MAIN();
