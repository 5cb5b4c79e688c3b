// The colour picker at 1920 x 1080: one whole frame of the game with the
// picker in DMC mode and the other threads dimmed (its most drawing),
// software-rendered; and the nearest-thread match of a colour.
#include <benchmark/benchmark.h>

#include <memory>

#include "colorpicker/open_picker.hpp"
#include "colorpicker/picker_state.hpp"
#include "dialogs/message_box.hpp"
#include "lib/program_state.hpp"
#include "palette/catalogue.hpp"
#include "palette/lookup_tables.hpp"
#include "rt/buffer.hpp"
#include "rt/files.hpp"
#include "rt/gfx_frame.hpp"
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
  std::string folder = rt::working_directory() + "../bin/";
  std::string tables = rt::working_directory() + "colour_picker_tables/";
  Scene() {
    rt::gfx::reset();
    rt::loop_use_graphics();
    rt::GameOptions options;
    options.window_width = 1920;
    options.window_height = 1080;
    rt::game_start(options, {});
    rt::gfx::load_game_data(folder);
    camera = rt::camera_create();
    rt::view_set_camera(kViewWorkArea, camera);
    rt::view_set_visible(kViewWorkArea, true);
    rt::view_set_wport(kViewWorkArea, 1920);
    rt::view_set_hport(kViewWorkArea, 1080);
    rt::camera_set_view_size(camera, 1920, 1080);
    program().control = ctl.get();
    program().cursorInWindow = 1;
    Controller& c = *ctl;
    set_colour_palette(c.schemes);
    fill_colour_field(c.colorPicker);
    build_dmc_catalogue(c.catalogue, folder + kSwatchSheetFile);
    rt::directory_create(tables);
    if (!rt::file_exists(tables + kLabTableFile)) create_lab_lookup_table(tables);
    c.colourTable.buffLABLookUpTable = rt::buffer_load(tables + kLabTableFile);
    register_colour_picker_dialogs();
    c.projectState.tabIndex = 0;
    c.image[0].imageToggleColorPickerDMC = true;
    c.image[0].imageColorRectangleLeft = 0x3060C0;
    show_message_box_create_color_picker(c, 0, kColourSourceDrawing);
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

void BM_PickerFrameDmcDimmed(benchmark::State& state) {
  Scene scene;
  o_messageBox* d = message_box_current();
  // The number typed again: the selected thread is matched, the rest dimmed.
  d->colorPickerSearchText.clear();
  rt::game_step(2);
  if (!d->colorPickerSearchMatched) state.SkipWithError("the typed thread is not matched");
  // The bouncing arrow changes every frame, so each frame is drawn in full.
  for (auto _ : state) rt::game_step(1);
}
BENCHMARK(BM_PickerFrameDmcDimmed)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_NearestThread(benchmark::State& state) {
  Scene scene;
  uint32_t colour = 0x102030;
  for (auto _ : state) {
    colour = (colour * 1103515245u + 12345u) & 0xFFFFFFu;
    benchmark::DoNotOptimize(picker_nearest_thread(*scene.ctl, rt::Colour(colour)));
  }
}
BENCHMARK(BM_NearestThread)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
