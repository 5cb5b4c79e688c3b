// The Add Text dialog's parts, software-rendered into a surface: one frame of
// the font list with its nine faces in view loaded, the first frame that
// loads them, and one frame of the preview of a 100 x 20 mask at 10 pixels
// per stitch with 60 back-stitch segments.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "addtext/add_text_font_list.hpp"
#include "addtext/add_text_fonts.hpp"
#include "addtext/add_text_preview.hpp"
#include "addtext/add_text_state.hpp"
#include "dialog_scene.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_text.hpp"

namespace {

using namespace tavrin;

struct Scene : DialogScene {
  MessageBoxState d;
  rt::Surface target = rt::surface_create(800, 600);
  Scene() {
    // The catalogue faces are looked up beside the program: the install
    // folder's fonts/ serves the benchmarks' folder too.
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path fonts = rt::working_directory() + "fonts";
    if (!fs::exists(fonts)) fs::create_directory_symlink(gameData + "fonts", fonts, ec);
    add_text_set_fonts(ctl->addText);
    program().cursorInWindow = 1;
  }
  ~Scene() { rt::surface_free(target); }
  bool list() {
    rt::surface_set_target(target);
    rt::draw_set_font(rt::font_find("fnt_text"));
    const bool picked = show_message_box_add_text_font_list(ctl->addText, ctl->schemes, d, 0, 122, 230, 343, false, false);
    rt::surface_reset_target();
    return picked;
  }
  void preview() {
    rt::surface_set_target(target);
    show_message_box_add_text_preview(ctl->addText, d, 250, 36, 530, 270);
    rt::surface_reset_target();
  }
};

void BM_FontListFrame(benchmark::State& state) {
  Scene scene;
  scene.list();
  int loaded = 0;
  for (const rt::Font f : scene.ctl->addText.addedTextFontAsset) loaded += rt::font_exists(f) ? 1 : 0;
  for (auto _ : state) benchmark::DoNotOptimize(scene.list());
  state.counters["faces_loaded"] = loaded;
}
BENCHMARK(BM_FontListFrame)->Unit(benchmark::kMillisecond);

void BM_FontListColdFrame(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    state.PauseTiming();
    add_text_set_fonts(scene.ctl->addText);  // every face not loaded yet
    state.ResumeTiming();
    benchmark::DoNotOptimize(scene.list());
  }
}
BENCHMARK(BM_FontListColdFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PreviewFrame(benchmark::State& state) {
  Scene scene;
  constexpr int w = 100, h = 20;
  scene.d.addTextOutBuff = rt::buffer_create(12 + 4 * w * h, rt::buffer_fixed, 1);
  for (int i = 0; i < w * h; ++i)
    rt::buffer_poke(scene.d.addTextOutBuff, 8 + 4 * i, rt::buffer_u32, i % 3 == 0 ? 0xFF000000u : 0u);
  scene.d.addTextMaskWidth = w;
  scene.d.addTextMaskHeight = h;
  for (int k = 0; k < 60; ++k) {
    const double x = 2 * (k % 20) + 10, y = 2 * (k / 20) + 4;
    scene.d.addTextBackSegs.insert(scene.d.addTextBackSegs.end(), {x, y, x + 2, y + 1});
  }
  scene.d.addTextViewFit = false;
  scene.d.addTextViewScale = 10;
  scene.d.addTextViewX = -30;
  scene.d.addTextViewY = 20;
  scene.d.addTextViewMaskWidth = w;
  scene.d.addTextViewMaskHeight = h;
  for (auto _ : state) scene.preview();
}
BENCHMARK(BM_PreviewFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
