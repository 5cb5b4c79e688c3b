// The colour picker at 1920 x 1080: one whole frame of the game with the
// picker in DMC mode and the other threads dimmed (its most drawing),
// software-rendered; and the nearest-thread match of a colour.
#include <benchmark/benchmark.h>

#include "dialog_scene.hpp"
#include "colorpicker/open_picker.hpp"
#include "colorpicker/picker_body.hpp"
#include "shell/dialog_body.hpp"
#include "palette/catalogue.hpp"
#include "palette/lookup_tables.hpp"
#include "rt/buffer.hpp"

namespace {

using namespace tavrin;

struct Scene : DialogScene {
  std::string tables = rt::working_directory() + "colour_picker_tables/";
  Scene() {
    program().cursorInWindow = 1;
    Controller& c = *ctl;
    fill_colour_field(c.colorPicker);
    build_dmc_catalogue(c.catalogue, gameData + kSwatchSheetFile);
    rt::directory_create(tables);
    if (!rt::file_exists(tables + kLabTableFile)) create_lab_lookup_table(tables);
    c.colourTable.buffLABLookUpTable = rt::buffer_load(tables + kLabTableFile);
    register_colour_picker_dialogs();
    c.projectState.tabIndex = 0;
    c.image[0].imageToggleColorPickerDMC = true;
    c.image[0].imageColorRectangleLeft = 0x3060C0;
    open_colour_picker(c.colorPicker, c.ui, c.image[0].imageToggleColorPickerDMC, 0, kColourSourceDrawing);
    rt::game_step(20);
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
    benchmark::DoNotOptimize(picker_nearest_thread(scene.ctl->colourTable, scene.ctl->catalogue, rt::Colour(colour)));
  }
}
BENCHMARK(BM_NearestThread)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
