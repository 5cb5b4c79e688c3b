// My Stash at 1920 x 1080: one whole frame of the game with the dialog in
// its grid layout and all 482 threads owned (the list rebuilt and sorted,
// 482 owned marks), software-rendered; and the dialog body alone.
#include <benchmark/benchmark.h>

#include "colorpicker/picker_body.hpp"
#include "shell/dialog_body.hpp"
#include "colorpicker/stash/stash_frame.hpp"
#include "colorpicker/stash_entry.hpp"
#include "dialog_scene.hpp"
#include "palette/catalogue.hpp"
#include "rt/ds.hpp"

namespace {

using namespace tavrin;

struct Scene : DialogScene {
  Scene() {
    program().cursorInWindow = 1;
    Controller& c = *ctl;
    build_dmc_catalogue(c.catalogue, gameData + kSwatchSheetFile);
    register_colour_picker_dialogs();
    c.colorPicker.mapMyStash = rt::ds_map_create();
    for (const auto& column : c.catalogue.colorPickerDMCNames)
      for (const std::string& name : column)
        if (!name.empty()) rt::ds_map_set(c.colorPicker.mapMyStash, name, 3);
    show_message_box_create_my_stash(c.ui, true, false);
    rt::game_step(20);
  }
};

void BM_MyStashGridAllOwned(benchmark::State& state) {
  Scene scene;
  o_messageBox* d = message_box_current();
  if (d == nullptr || rt::ds_map_size(d->mapMyStashWorking) != 482) state.SkipWithError("the stash is not open");
  // The bobbing pointer changes every frame, so each frame is drawn in full.
  for (auto _ : state) rt::game_step(1);
}
BENCHMARK(BM_MyStashGridAllOwned)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The dialog body alone, outside the frame: the list rebuilt and sorted, the
// rows drawn into the list surface, the grid picture and its 482 marks.
void BM_MyStashBodyAllOwned(benchmark::State& state) {
  Scene scene;
  o_messageBox* d = message_box_current();
  if (d == nullptr || rt::ds_map_size(d->mapMyStashWorking) != 482) state.SkipWithError("the stash is not open");
  for (auto _ : state) show_message_box_my_stash(picker_records(*scene.ctl), *d);
}
BENCHMARK(BM_MyStashBodyAllOwned)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
