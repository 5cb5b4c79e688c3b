// The image tab's PDF export of a 500 x 500 chart of 60 threads in "Page"
// layout (63 chart sheets, the preview, the legend and the key sheets): the
// export driver up to the PDF writer, against encoding the same sheets with
// stb_image_write alone on one thread; and one frame of the "Page" preview.
#include <benchmark/benchmark.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "api/backstitch.h"
#include "export/chart_export.hpp"
#include "ext/backstitch.hpp"
#include "ext/pdf_create.hpp"
#include "image/tab/export_chart/pdf_export.hpp"
#include "image/tab/frame_input.hpp"
#include "shell/main_control_image.hpp"
#include "palette/catalogue.hpp"
#include "project/tab_kinds.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/files.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_view.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "rt/value.hpp"
#include "ui/colour_schemes.hpp"
#include "shell/controller.hpp"
#include "shell/export_records.hpp"

namespace {

using namespace tavrin;
namespace fs = std::filesystem;
// Sizes follow from kSide: the partial layer is 2 * 500 = 1000 pixels a side and the back stitch
// layer 8 * 500 = 4000. The catalogue is sampled at i * 7, so 60 colours reach index 59 * 7 = 413
// and the list must hold at least 414 threads.
constexpr int kSide = 500, kColours = 60;

// Bound in place of the PDF writer, so the export's time holds no PDF writing.
double no_pdf(const char*, const char*, const char*) { return 0; }

// Owns the controller and a temporary folder. The constructor also sets process-wide state (the
// runtime, the extension bindings, program().control, an environment variable) that the destructor
// takes down, so two scenes must not be alive at once; each benchmark keeps its own as a local.
struct Scene {
  std::unique_ptr<Controller> ctl = std::make_unique<Controller>();
  fs::path folder;
  Scene() {
    // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/tavrin-bench-image-export-XXXXXX";
    folder = ::mkdtemp(pattern);
    ::setenv("TAVRIN_SAVE_AREA", folder.c_str(), 1);
    rt::gfx::reset();
    rt::loop_use_graphics();
    rt::game_start(rt::GameOptions{}, {});
    rt::gfx::load_game_data(rt::working_directory() + "../bin/");
    program().control = ctl.get();
    build_dmc_catalogue(ctl->catalogue, rt::working_directory() + "../bin/" + kSwatchSheetFile);
    ctl->colorPicker.mapMyStash = rt::ds_map_create();
    ctl->projectState.targetFileName = "Rose";
    ctl->projectState.tabIndex = 0;
    ctl->projectState.targetFileTypeIndex = kTabImage;
    set_colour_palette(ctl->schemes);
    // The segment extractor is the real library function; the PDF writer is the one replaced by a
    // stub.
    ext_extract_back_stitch_segments.bind(&ExtractBackStitchSegments);
    ext_create_pdf.bind(&no_pdf);

    ImageTab& t = ctl->image[0];
    t.imageMainStitchWidth = t.imageMainStitchHeight = kSide;
    t.imagePartialStitchWidth = t.imagePartialStitchHeight = 2 * kSide;
    t.imageBackStitchWidth = t.imageBackStitchHeight = 8 * kSide;
    auto cache = std::make_unique<CurrentBuffers>();
    for (int l = 0; l < 3; ++l) {
      // One stitch is 1, 2 or 8 pixels wide by layer, which gives sides of 500, 1000 and 4000 and,
      // at 4 bytes a pixel, buffers of 1, 4 and 64 million bytes.
      const int64_t side = kSide * (l == 0 ? 1 : l == 1 ? 2 : 8);
      cache->buffs[l] = rt::buffer_create(side * side * 4, rt::buffer_fixed, 1);
      // Zero is a fully transparent pixel. The partial layer, buffs[1], stays this way, as the
      // code below draws into layers 0 and 2 alone.
      rt::buffer_fill(cache->buffs[l], 0, rt::buffer_u32, 0, side * side * 4);
    }
    auto* full = static_cast<uint32_t*>(rt::buffer_get_address(cache->buffs[0]));
    auto* back = static_cast<uint32_t*>(rt::buffer_get_address(cache->buffs[2]));
    // The fixed seed gives both export benchmarks the same chart, so their times can be compared.
    std::mt19937 rng(7);
    std::vector<uint32_t> colours;
    t.mapImageColorsToIndices = rt::ds_map_create();
    t.mapImageColorsToTotalCounts = rt::ds_map_create();
    for (int i = 0; i < kColours; ++i) {
      colours.push_back(static_cast<uint32_t>(
          rt::as_number(rt::ds_list_find_value(ctl->catalogue.listDmcColors, i * 7))));
      rt::ds_map_set(t.mapImageColorsToIndices, static_cast<double>(colours[i]), i);
      // A flat figure near 500 * 500 / 60 = 4167, not a count of the pixels drawn below.
      rt::ds_map_set(t.mapImageColorsToTotalCounts, static_cast<double>(colours[i]), 4000);
    }
    // Neighbouring stitches share or nearly share a colour, with a jitter of 0 to 2. At x = 20, y
    // = 12 the index is 20 / 7 + 12 / 5 = 4 plus the jitter, so colour 4, 5 or 6; the modulo wraps
    // larger sums.
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) full[y * kSide + x] = 0xFF000000u | colours[(x / 7 + y / 5 + rng() % 3) % kColours];
    for (int i = 0; i < 2000; ++i) {  // back stitches of one stitch along cell edges
      const int x = 1 + static_cast<int>(rng() % (kSide - 2)), y = 1 + static_cast<int>(rng() % (kSide - 2));
      // Nine pixels, since both ends of the edge are included. x is at most 498, so the last pixel
      // is 8 * 498 + 8 = 3992 and stays within the row of 4000.
      for (int d = 0; d <= 8; ++d) back[(8 * y) * 8 * kSide + 8 * x + d] = 0xFF000000u | colours[rng() % kColours];
    }
    // The tab owns the buffers from here and cache is null, so the surface below is filled through
    // the tab's pointer.
    t.mapImageCurrentBuffs = std::move(cache);
    t.listImageCompressedUndoRedo.emplace_back();
    t.listImageCompressedUndoRedo.back().id = 1;
    t.imageUndoRedoIndex = 0;
    t.surfImageBackStitch = rt::surface_create(8 * kSide, 8 * kSide);
    rt::buffer_set_surface(t.mapImageCurrentBuffs->buffs[2], t.surfImageBackStitch, 0);
    t.imageTotalUniqueColors = {kColours, kColours, 0, 0};
    t.imageTotalUniqueColorsUnknown = false;
    t.imageToggleExportChart = true;
    t.imageZoomVal = 0.5;
    t.imageMainStitchTopLeftX = 400;
    t.imageMainStitchTopLeftY = 200;
    ExportTab& e = ctl->exports[0];
    e.imageExportChartColorRadioButton = {false, true};
    e.imageExportChartPageRadioButton = {false, true};
  }
  ~Scene() {
    ext_extract_back_stitch_segments.bind(nullptr);
    ext_create_pdf.bind(nullptr);
    ctl.reset();
    // The error_code overload reports a failure instead of throwing; an exception leaving a
    // destructor would end the process.
    std::error_code ec;
    fs::remove_all(folder, ec);
    rt::game_shutdown();
    program().control = nullptr;
    rt::gfx::reset();
    ::unsetenv("TAVRIN_SAVE_AREA");
  }
};

// The driver: every sheet rendered and written, the writer answering 0.
void BM_ExportPagesDriver(benchmark::State& state) {
  Scene scene;
  Controller& c = *scene.ctl;
  export_chart_ensure_pictures({c.image[c.projectState.tabIndex], c.exports[c.projectState.tabIndex], c.lib,
                                c.catalogue, c.colorPicker,
                                c.projectState});  // the pages as the preview made them
  for (auto _ : state) image_export_chart_to_pdf(active_export_records(c), c.ui, scene.folder.string() + "/chart.pdf");
  // Counts whatever entries the page folder holds after the last run, while the benchmark below
  // counts the PNG files it could decode.
  state.counters["sheets"] = static_cast<double>(std::distance(fs::directory_iterator(scene.folder.string() + "/" + kPageFolder), {}));
}
// Wall time is reported because work done on other threads would not show in the calling thread's
// CPU time.
BENCHMARK(BM_ExportPagesDriver)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The same sheets' pixels encoded by stb_image_write alone, one thread.
void BM_ExportPagesStbAlone(benchmark::State& state) {
  Scene scene;
  Controller& c = *scene.ctl;
  // One untimed export puts the sheets on disk; they are then decoded into memory, so the loop
  // below neither renders nor reads them.
  image_export_chart_to_pdf(active_export_records(c), c.ui, scene.folder.string() + "/chart.pdf");
  std::vector<std::string> sheets;
  for (const auto& f : fs::directory_iterator(scene.folder.string() + "/" + kPageFolder))
    if (f.path().extension() == ".png") sheets.push_back(f.path().string());
  // Index i means the same sheet in pixels and sizes: both grow together, and a sheet that fails
  // to decode is added to neither.
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<std::pair<int, int>> sizes;
  for (const std::string& s : sheets) {
    int w = 0, h = 0, comp = 0;
    // The final 4 asks for RGBA whatever the file holds, so a row is w * 4 bytes here and in the
    // encoder's stride below.
    unsigned char* p = stbi_load(s.c_str(), &w, &h, &comp, 4);
    if (p == nullptr) continue;
    pixels.emplace_back(p, p + static_cast<size_t>(w) * h * 4);
    sizes.emplace_back(w, h);
    stbi_image_free(p);
  }
  // The time covers writing the files as well as compressing them. They go beside the page folder,
  // not into it, and later iterations overwrite them.
  for (auto _ : state)
    for (size_t i = 0; i < pixels.size(); ++i)
      stbi_write_png((scene.folder / ("stb_" + std::to_string(i) + ".png")).c_str(), sizes[i].first, sizes[i].second,
                     4, pixels[i].data(), sizes[i].first * 4);
  state.counters["sheets"] = static_cast<double>(pixels.size());
}
BENCHMARK(BM_ExportPagesStbAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// One frame of the work area while the "Page" preview shows. The first frame
// also extracts the back stitches (once per image state); it is timed on its
// own, and the frames after it are the ones measured.
void BM_PagePreviewFrame(benchmark::State& state) {
  Scene scene;
  Controller& c = *scene.ctl;
  for (int v = 0; v < 3; ++v) {
    rt::view_set_visible(v, true);
    if (!rt::camera_exists(rt::view_get_camera(v))) rt::view_set_camera(v, rt::camera_create());
  }
  // Port and camera share one rectangle, 900 x 516 at (300, 124), so one drawing unit is one pixel
  // and positions match the window's.
  rt::view_set_xport(1, 300);
  rt::view_set_yport(1, 124);
  rt::view_set_wport(1, 900);
  rt::view_set_hport(1, 516);
  rt::camera_set_view_size(rt::view_get_camera(1), 900, 516);
  rt::camera_set_view_pos(rt::view_get_camera(1), 300, 124);
  export_chart_ensure_pictures({c.image[c.projectState.tabIndex], c.exports[c.projectState.tabIndex], c.lib,
                                c.catalogue, c.colorPicker, c.projectState});
  // Steps the loop first, then draws view 1 by hand; the draw call has to sit between
  // begin_view_pass and end_pass.
  const auto frame = [&] {
    rt::game_step(1);
    rt::gfx::begin_view_pass(1);
    main_control_image(c);
    rt::gfx::end_pass();
  };
  const auto t0 = std::chrono::steady_clock::now();
  frame();
  state.counters["first_frame_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  for (auto _ : state) frame();
}
// With no fixed iteration count the library may call the function several times to settle on one.
// Each call builds a new Scene, so the first frame is a true first one every time.
BENCHMARK(BM_PagePreviewFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
