// The open Capture Chart terms dialog at 1920 x 1080: one whole frame of the
// game (the dialog measured, placed and drawn, software-rendered), and the
// measuring alone, which the dialog repeats every frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "dialogs/catalogue.hpp"
#include "dialogs/dialog_parts.hpp"
#include "dialogs/message_box.hpp"
#include "lib/program_state.hpp"
#include "rt/files.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_text.hpp"
#include "rt/gfx_view.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "shell/colour_schemes.hpp"
#include "shell/controller.hpp"
#include "ui/view_ids.hpp"

namespace {

using namespace tavrin;

struct Scene {
  std::unique_ptr<Controller> ctl = std::make_unique<Controller>();
  rt::Camera camera;
  Scene() {
    rt::gfx::reset();
    rt::loop_use_graphics();
    rt::GameOptions options;
    options.window_width = 1920;
    options.window_height = 1080;
    rt::game_start(options, {});
    // The game data beside the benchmarks' folder.
    rt::gfx::load_game_data(rt::working_directory() + "../bin/");
    camera = rt::camera_create();
    rt::view_set_camera(kViewWorkArea, camera);
    rt::view_set_visible(kViewWorkArea, true);
    rt::view_set_wport(kViewWorkArea, 1920);
    rt::view_set_hport(kViewWorkArea, 1080);
    rt::camera_set_view_size(camera, 1920, 1080);
    program().control = ctl.get();
    set_colour_palette(ctl->schemes);
    show_message_box(*ctl, kCaptureTermsText, messageBoxCaptureTerms);
    rt::game_step(20);
  }
  ~Scene() {
    message_box_destroy(*ctl);
    rt::game_shutdown();
    program().control = nullptr;
    rt::set_graphics_hooks({});
    rt::gfx::reset();
  }
};

void BM_TermsDialogFrame(benchmark::State& state) {
  Scene scene;
  // The camera moves a pixel every frame, so that no frame equals the last
  // and each one is drawn in full.
  double x = 0;
  for (auto _ : state) {
    x = 1 - x;
    rt::camera_set_view_pos(scene.camera, x, 0);
    rt::game_step(1);
  }
}
BENCHMARK(BM_TermsDialogFrame)->Unit(benchmark::kMillisecond);

void BM_TermsDialogMeasure(benchmark::State& state) {
  Scene scene;
  select_font(kFontTermsBody);
  const std::string s = dialog_lines(kCaptureTermsText);
  for (auto _ : state) {
    benchmark::DoNotOptimize(rt::string_width(s));
    benchmark::DoNotOptimize(rt::string_height(s));
  }
}
BENCHMARK(BM_TermsDialogMeasure)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
