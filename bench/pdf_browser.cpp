// The PDF page browser: one home-screen frame (top panel and work area)
// showing a 2480 x 3508 page fitted into a 1920 x 1080 window, drawn by the
// software renderer with linear filtering (target under 8 ms); and loading 20
// page files of that size (35 MB each) into buffers against a plain read of
// the same bytes into fresh memory (target within 2x).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "temp_folder.hpp"
#include "image/release.hpp"
#include "lib/program_state.hpp"
#include "project/tab_kinds.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/game.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_view.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "ui/colour_schemes.hpp"
#include "shell/controller.hpp"
#include "shell/pdf_browser.hpp"
#include "ui/view_ids.hpp"

using namespace tavrin;

namespace {

constexpr uint32_t kPageW = 2480, kPageH = 3508;
constexpr int kPages = 20;
// The top panel takes the first 124 rows and the work area the 956 below it, so the two views
// placed from these numbers cover the window exactly.
constexpr int kWinW = 1920, kWinH = 1080, kTop = 124;

const std::string& folder() { return bench::temp_folder("tavrin-bench-pdf-browser"); }

// The index is padded to four digits, as in PDF0007.bin and PDF0012.bin, which holds for indexes
// up to 99.
std::string page_path(int i) { return folder() + "PDF" + std::string(i < 10 ? "000" : "00") + std::to_string(i) + ".bin"; }

// A page with some structure: bands of colour, rows top to bottom.
void write_pages() {
  // The benchmarks share these files and the library may call a benchmark function several times,
  // so the 20 pages, about 696 MB in all, are written once per process.
  static bool written = false;
  if (written) return;
  std::vector<uint8_t> row(std::size_t{kPageW} * 4);
  for (int i = 0; i < kPages; ++i) {
    std::ofstream f(page_path(i), std::ios::binary);
    // Each file starts with 12 bytes: width, height and bytes per pixel as native 32-bit integers.
    // The byte totals reported by the loading benchmarks count them.
    const uint32_t header[3] = {kPageW, kPageH, 4};
    f.write(reinterpret_cast<const char*>(header), sizeof header);
    for (uint32_t y = 0; y < kPageH; ++y) {
      for (uint32_t x = 0; x < kPageW; ++x) {
        uint8_t* p = &row[std::size_t{x} * 4];
        // The casts wrap modulo 256: x = 2479 on page 0 gives 309, stored as 53. Adding i shifts
        // the red bands so that the pages differ.
        p[0] = static_cast<uint8_t>(x / 8 + i), p[1] = static_cast<uint8_t>(y / 8), p[2] = static_cast<uint8_t>(x ^ y),
        p[3] = 255;
      }
      f.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    }
  }
  written = true;
}

// Runs the controller's Draw event each frame.
class o_bench_driver : public rt::Instance {
 public:
  static constexpr const char* object_name = "o_bench_driver";
  void on_draw() override { program().control->draw(); }
};

// Port and camera get the same origin and size, so one room unit covers one window pixel and both
// coordinate systems agree. The work area, for example, has both at y = 124 with height 956.
void place(int view, double y, double h) {
  rt::view_set_xport(view, 0);
  rt::view_set_yport(view, static_cast<int>(y));
  rt::view_set_wport(view, kWinW);
  rt::view_set_hport(view, static_cast<int>(h));
  rt::Camera cam = rt::camera_create();
  rt::camera_set_view_pos(cam, 0, y);
  rt::camera_set_view_size(cam, kWinW, h);
  rt::view_set_camera(view, cam);
  rt::view_set_visible(view, true);
}

void BM_BrowserFrame(benchmark::State& state) {
  write_pages();
  ::setenv("TAVRIN_SAVE_AREA", folder().c_str(), 1);
  rt::gfx::reset();
  rt::loop_use_graphics();
  rt::GameOptions options;
  options.window_width = kWinW;
  options.window_height = kWinH;
  rt::game_start(options, {});
  // The install folder beside bench/.
  rt::gfx::load_game_data((std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin").string());
  // This state is global and outlives a call of the function, so it is reset first; a reset any
  // later would wipe the window size and controller set below.
  program() = ProgramState{};
  program().windowWidth = kWinW, program().windowHeight = kWinH;
  program().cursorInWindow = kViewTopPanel;
  auto c = std::make_unique<Controller>();
  // The unique_ptr keeps ownership. o_bench_driver draws through this pointer, so it must be set
  // before the first game step.
  program().control = c.get();
  set_colour_palette(c->schemes);
  c->home.listExtractPdfImages = rt::ds_list_create();
  c->projectState.targetFileTypeIndex = kTabNone;
  c->projectState.tabIndex = -1;
  place(kViewTopPanel, 0, kTop);
  place(kViewWorkArea, kTop, kWinH - kTop);
  rt::ds_list_add(c->home.listExtractPdfImages, static_cast<double>(load_page_image_file(page_path(0), nullptr).id));
  c->home.toggleExtractPdfImages = true;
  c->projectState.noneExtractPdfsPageAlpha = 1;
  rt::instance_create_depth<o_bench_driver>(0, 0, 0);
  rt::game_step(3);  // the surface is built and drawn
  // An error raised here leaves the loop below with no iterations, and the teardown still runs
  // because the function does not return.
  if (!rt::surface_exists(c->home.surfNoneExtractPdfImagesPage)) state.SkipWithError("no page surface");
  const uint64_t drawn0 = rt::gfx::frames_drawn();
  double shift = 1;
  for (auto _ : state) {
    // A picture that changes each frame, so every frame is drawn.
    c->home.noneZoomableStitchTopLeftX += shift;
    // The offset alternates between its start and one above it, so the picture changes without
    // drifting away over a long run.
    shift = -shift;
    rt::game_step(1);
  }
  // Each step must have drawn exactly one frame, or the average would include steps that did no
  // rendering.
  if (rt::gfx::frames_drawn() - drawn0 != static_cast<uint64_t>(state.iterations())) state.SkipWithError("frames were not drawn");
  image_clear_pdf_pages(c->home);
  // The game shuts down while the controller still exists, since the driver instance reaches it
  // through program().control.
  rt::game_shutdown();
  c.reset();
  program().control = nullptr;
  rt::set_graphics_hooks({});
  rt::gfx::reset();
  ::unsetenv("TAVRIN_SAVE_AREA");
}
BENCHMARK(BM_BrowserFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadPages(benchmark::State& state) {
  write_pages();
  Controller c;
  c.home.listExtractPdfImages = rt::ds_list_create();
  for (auto _ : state) {
    load_pdf_pages(c, folder());
    if (rt::ds_list_size(c.home.listExtractPdfImages) != kPages) state.SkipWithError("pages were skipped");
    // Clearing the pages stays off the clock, just as BM_PlainRead frees its buffers untimed.
    state.PauseTiming();
    image_clear_pdf_pages(c.home);
    state.ResumeTiming();
  }
  // Twenty files of 34,799,372 bytes make 695,987,440 bytes per iteration, the same figure as in
  // BM_PlainRead, so the two rates compare directly.
  state.SetBytesProcessed(state.iterations() * kPages * (int64_t{12} + int64_t{kPageW} * kPageH * 4));
}
BENCHMARK(BM_LoadPages)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes read whole into fresh memory, kept until all are read.
void BM_PlainRead(benchmark::State& state) {
  write_pages();
  for (auto _ : state) {
    // While the earlier pages are held, the allocator cannot hand their memory to the next one.
    std::vector<std::unique_ptr<uint8_t[]>> held;
    for (int i = 0; i < kPages; ++i) {
      const int fd = ::open(page_path(i).c_str(), O_RDONLY | O_CLOEXEC);
      const off_t size = ::lseek(fd, 0, SEEK_END);
      // Plain new[] leaves the bytes uninitialised, so no zeroing pass is added to the read time.
      std::unique_ptr<uint8_t[]> bytes(new uint8_t[static_cast<std::size_t>(size)]);
      std::size_t done = 0;
      // pread may return fewer bytes than asked, so the loop continues from the count so far. Its
      // explicit offset makes the position left by lseek irrelevant.
      while (done < static_cast<std::size_t>(size)) {
        const ssize_t n = ::pread(fd, bytes.get() + done, static_cast<std::size_t>(size) - done, static_cast<off_t>(done));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(fd);
      benchmark::DoNotOptimize(bytes.get());
      held.push_back(std::move(bytes));
    }
    state.PauseTiming();
    held.clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kPages * (int64_t{12} + int64_t{kPageW} * kPageH * 4));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
