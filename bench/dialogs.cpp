// The open Capture Chart terms dialog at 1920 x 1080: one whole frame of the
// game (the dialog measured, placed and drawn, software-rendered), and the
// measuring alone, which the dialog repeats every frame.
#include <benchmark/benchmark.h>

#include "dialog_scene.hpp"
#include "dialogs/catalogue.hpp"
#include "dialogs/dialog_parts.hpp"
#include "rt/gfx_text.hpp"

namespace {

using namespace tavrin;

struct Scene : DialogScene {
  Scene() {
    show_message_box(ctl->ui, kCaptureTermsText, messageBoxCaptureTerms);
    rt::game_step(20);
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
