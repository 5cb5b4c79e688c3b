// The build progress model on a 500 x 500 chart of 60 colours, a tenth of its
// cells with quarter stitches, half of them completed: marking a stitch and a
// block, the counts beside one read pass over the completed buffer, Find
// Incomplete with only the last cell open, undo, a whole-chart search click,
// padding on and off, and the colour totals beside one read of the three
// layers. The marking commands run without the stitch-view layers (no
// repaint) and with them built at 8 pixels per stitch, repainting the changed
// cells in place.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "build/cell_queries.hpp"
#include "build/mark_stitch.hpp"
#include "build/project_pending.hpp"
#include "build/searched_marks.hpp"
#include "build/ui_router_pending.hpp"
#include "build/undo_history.hpp"
#include "build/view/layers.hpp"
#include "dialogs/message_box.hpp"
#include "project/build_file.hpp"
#include "shell/project_files.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/files.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_view.hpp"
#include "rt/instance.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "shell/build/padding.hpp"
#include "shell/controller.hpp"
#include "shell/openers.hpp"

namespace {

using tavrin::BuildTab;
using tavrin::Controller;

// The chart has 500 * 500 = 250,000 cells. Layer sizes below are worked out in plain int: the
// largest, 64 words per cell, is 16,000,000, so a much larger side would need wider arithmetic.
constexpr int kSide = 500, kColours = 60;

// Copies 32-bit words into a new fixed buffer, four bytes each. The copy goes through the raw
// address instead of a buffer write call, so the written range is announced separately afterwards.
rt::Buffer buffer_of(const std::vector<uint32_t>& words) {
  rt::Buffer b = rt::buffer_create(static_cast<int64_t>(4 * words.size()), rt::buffer_fixed, 1);
  std::memcpy(rt::buffer_get_address(b), words.data(), 4 * words.size());
  rt::buffer_mark_written(b, 0, static_cast<int64_t>(4 * words.size()));
  return b;
}

// Brings up the graphics, the game and three cameras. It returns true only so that a member
// initialiser can call it.
bool start_game() {
  rt::gfx::reset();
  rt::loop_use_graphics();
  rt::GameOptions options;
  options.window_width = 1200;
  options.window_height = 640;
  rt::game_start(options, {});
  // The path is taken from the working directory, so the benchmark has to be started from a
  // directory that lies beside bin.
  rt::gfx::load_game_data(rt::working_directory() + "../bin/");  // the cell sprites
  for (int v = 0; v < 3; ++v) {
    rt::view_set_visible(v, true);
    rt::view_set_camera(v, rt::camera_create());
  }
  rt::camera_set_view_size(rt::view_get_camera(1), 1000, 600);
  return true;
}

// The one chart that the benchmarks here share. The three vectors stay in memory after their
// contents are copied into the tab's buffers, because BM_ReadThreeLayers reads them directly.
struct Chart {
  // Members are initialised in the order they are declared, so the runtime is up before the
  // controller is constructed. Moving this below control would reverse that.
  bool started = start_game();
  Controller control;
  std::vector<uint32_t> main, part, back;
  Chart() {
    // A fixed seed and plain remainders give the same chart on every run, which keeps timings
    // comparable between runs.
    std::mt19937 rng(5);
    std::vector<uint32_t> palette(kColours);
    // The colours serve as map keys, so they must differ. The last one, i = 59, is 59 * 197,895 +
    // 1,056,816 = 12,732,621, still below 2^24, so the mask cuts nothing off and the 60 values
    // stay distinct.
    for (int i = 0; i < kColours; ++i)
      palette[i] = (static_cast<uint32_t>(i) * 0x030507u + 0x102030u) & 0xFFFFFFu;
    main.resize(kSide * kSide);
    // Quarters are stored at twice the chart's width and height, four words per cell, and back
    // stitches at eight times, 64 words per cell.
    part.assign(4 * kSide * kSide, 0);
    back.assign(64 * kSide * kSide, 0);
    std::vector<uint32_t> completed(kSide * kSide, 0), searched(kSide * kSide, 0);
    for (int i = 0; i < kSide * kSide; ++i) {
      main[i] = 0xFF000000u | palette[rng() % kColours];
      // The width is even, so the parity of i is the parity of the column: odd columns start
      // completed and even ones open, 125,000 cells of each.
      completed[i] = i % 2;
      if (rng() % 10 == 0) {
        const int x = i % kSide, y = i / kSide;
        // Writes the lower right of the cell's four quarters, in rows of 1,000. For x = 3, y = 1
        // the index is 3 * 2 * 500 + 7 = 3007. The cell's full stitch in main stays set as well.
        part[(2 * y + 1) * 2 * kSide + 2 * x + 1] = 0xFF000000u | palette[rng() % kColours];
      }
    }
    // One back-stitch pixel in 50 is opaque, 320,000 in all. Steps of 50 taken modulo 60 reach
    // only the palette entries 0, 10, 20, 30, 40 and 50.
    for (int i = 0; i < 64 * kSide * kSide; i += 50) back[i] = 0xFF000000u | palette[i % kColours];
    tavrin::BuildFileContents r;
    r.meta.mainWidth = r.meta.mainHeight = kSide;
    for (int i = 0; i < kColours; ++i) {
      r.meta.colorSymbolKey.push_back(palette[i]);
      r.meta.colorSymbolVal.push_back(i);
      r.meta.colorInfoKey.push_back(palette[i]);
      // The info values form one flat list with three strings per colour, so key i owns the
      // entries 3 * i to 3 * i + 2.
      for (int k = 0; k < 3; ++k) r.meta.colorInfoVal.push_back("t");
    }
    r.buff_main_stitch = buffer_of(main);
    r.buff_partial_stitch = buffer_of(part);
    r.partWidth = r.partHeight = 2 * kSide;
    r.buff_back_stitch = buffer_of(back);
    r.backWidth = r.backHeight = 8 * kSide;
    r.buff_completed = buffer_of(completed);
    r.buff_searched = buffer_of(searched);
    control.catalogue.mapAllColorsToInfo = rt::ds_map_create();
    control.projectState.tabIndex = 0;
    // The program keeps a pointer to this member, so the Chart must stay where it was built. The
    // function-local static in chart() constructs it in place and hands out references only.
    tavrin::program().control = &control;
    tavrin::build_import_file_from_tavr(control, std::move(r));
    BuildTab& t = tab();
    // The block commands are called without a position, so their corner has to be in the tab
    // already. At 200, 200 a 10 x 10 block lies well clear of the chart's edges.
    t.buildLastRecTopLeftXArray = t.buildLastRecTopLeftYArray = 200;
  }
  BuildTab& tab() { return control.build[0]; }
};

// Built on the first call, which each benchmark makes before its timed loop. What one benchmark
// changes in the chart is still there for the next.
Chart& chart() {
  static Chart c;
  return c;
}

// The chart with its stitch-view layers (arg 1, built at 8 pixels per
// stitch, so marks repaint their cells) or without them (arg 0).
Chart& chart(const benchmark::State& state) {
  Chart& c = chart();
  BuildTab& t = c.tab();
  if (state.range(0) == 0) {
    // Without surfaces the marks have nothing to repaint, which is the case arg 0 measures.
    tavrin::build_clear_layer_surfaces(t);
  } else if (!rt::surface_exists(t.surfBuildCompletedStitch)) {
    // Reached only when the completed surface is missing, so a benchmark that the library calls
    // again with more iterations reuses the layers it already has.
    t.buildCellSize = 8;
    t.buildCellSizeVal = 3;
    tavrin::build_stitch_view_layers(t);
  }
  return c;
}

void BM_PencilMark(benchmark::State& state) {
  Chart& c = chart(state);
  // Column 1, row 2 is cell 2 * 500 + 1 = 1001. The first direction follows the cell's present
  // state, because an odd number of passes in an earlier call leaves it flipped; marking a cell
  // that is already marked would not be the change meant to be timed.
  bool add = c.tab().buildProgress > 0 && tavrin::build_completed_cells(c.tab())[1001] == 0;
  for (auto _ : state) {
    tavrin::build_remove_add_completed_stitch(build_tab_at(c.control.build, c.control.projectState.tabIndex),
                                              add, 1, 2);
    add = !add;
  }
}
BENCHMARK(BM_PencilMark)->ArgName("layers")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One Add Block and one Remove Block of 10 x 10, each with its undo push.
void BM_AddAndRemoveBlock(benchmark::State& state) {
  Chart& c = chart(state);
  for (auto _ : state) {
    tavrin::build_add_block(build_tab_at(c.control.build, c.control.projectState.tabIndex));
    tavrin::build_remove_block(build_tab_at(c.control.build, c.control.projectState.tabIndex));
  }
}
BENCHMARK(BM_AddAndRemoveBlock)->ArgName("layers")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReadCompletedBuffer(benchmark::State& state) {
  Chart& c = chart();
  const auto cells = tavrin::build_completed_cells(c.tab());
  for (auto _ : state) {
    // The sum has no other use, so it is handed to DoNotOptimize; otherwise the compiler could
    // drop the whole read.
    uint64_t sum = 0;
    for (uint32_t v : cells) sum += v != 0;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ReadCompletedBuffer)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CalculateProgress(benchmark::State& state) {
  Chart& c = chart();
  for (auto _ : state)
    tavrin::build_calculate_progress(build_tab_at(c.control.build, c.control.projectState.tabIndex));
}
BENCHMARK(BM_CalculateProgress)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Subtracting BM_CalculateProgress from this time leaves the cost of the prior searched count.
void BM_ProgressAndPriorSearched(benchmark::State& state) {
  Chart& c = chart();
  for (auto _ : state) {
    tavrin::build_calculate_progress(build_tab_at(c.control.build, c.control.projectState.tabIndex));
    tavrin::build_calculate_prior_searched_stitches(
        build_tab_at(c.control.build, c.control.projectState.tabIndex));
  }
}
BENCHMARK(BM_ProgressAndPriorSearched)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FindIncompleteLastCell(benchmark::State& state) {
  Chart& c = chart();
  BuildTab& t = c.tab();
  // A real copy, since the view taken next writes straight into the tab's buffer.
  const std::vector<uint32_t> saved(tavrin::build_completed_cells(t).begin(),
                                    tavrin::build_completed_cells(t).end());
  auto cells = tavrin::build_completed_cells(t);
  std::fill(cells.begin(), cells.end(), 1);
  // With only the last of the 250,000 cells open, a search from the start has to pass all the
  // others first.
  cells.back() = 0;
  // The fill bypassed the marking commands, so the counts have to be worked out again before the
  // search relies on them.
  tavrin::build_calculate_progress(build_tab_at(c.control.build, c.control.projectState.tabIndex));
  for (auto _ : state) {
    tavrin::build_find_missing_stitches(build_tab_at(c.control.build, c.control.projectState.tabIndex),
                                        c.control.ui);
    // The message box is destroyed with the clock stopped, so that boxes neither pile up from pass
    // to pass nor count towards the search.
    state.PauseTiming();
    rt::with<tavrin::o_messageBox>([](tavrin::o_messageBox& d) { rt::instance_destroy(&d); });
    state.ResumeTiming();
  }
  // The chart is shared, so the completed cells go back to their saved values and the counts are
  // brought into line with them.
  std::copy(saved.begin(), saved.end(), cells.begin());
  tavrin::build_calculate_progress(build_tab_at(c.control.build, c.control.projectState.tabIndex));
}
BENCHMARK(BM_FindIncompleteLastCell)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_UndoStep(benchmark::State& state) {
  Chart& c = chart(state);
  // Pushes a step for the loop to work on. The passes then alternate undo and redo, starting with
  // undo, so they move back and forth over that same step.
  tavrin::build_add_block(build_tab_at(c.control.build, c.control.projectState.tabIndex));
  bool redo = false;
  for (auto _ : state) {
    tavrin::build_undo_redo_changes(build_tab_at(c.control.build, c.control.projectState.tabIndex), redo);
    redo = !redo;
  }
}
BENCHMARK(BM_UndoStep)->ArgName("layers")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole-chart search click (alternately marking and unmarking) with its push.
void BM_SearchWholeChart(benchmark::State& state) {
  Chart& c = chart(state);
  // The click at 0, 0 acts on the whole chart only while this flag is set.
  c.tab().buildToggleOneBlockAllBlocks = true;
  for (auto _ : state)
    tavrin::build_remove_add_searched_stitch(build_tab_at(c.control.build, c.control.projectState.tabIndex),
                                             0, 0);
}
BENCHMARK(BM_SearchWholeChart)->ArgName("layers")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaddingOnAndOff(benchmark::State& state) {
  Chart& c = chart();
  // Padding is timed without stitch-view layers. The two toggles in each pass bring the chart back
  // to its starting size, which the cell index in BM_PencilMark depends on.
  tavrin::build_clear_layer_surfaces(c.tab());
  for (auto _ : state) {
    tavrin::toggle_build_padding(c.control);
    tavrin::toggle_build_padding(c.control);
  }
}
BENCHMARK(BM_PaddingOnAndOff)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor for BM_ColourTotals: 250,000 + 1,000,000 + 16,000,000 words, 69 MB, read once per pass
// with only the top byte of each word added up.
void BM_ReadThreeLayers(benchmark::State& state) {
  Chart& c = chart();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (const auto* layer : {&c.main, &c.part, &c.back})
      for (uint32_t v : *layer) sum += v >> 24;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ReadThreeLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColourTotals(benchmark::State& state) {
  Chart& c = chart();
  for (auto _ : state)
    tavrin::build_map_colors_to_indices_and_totals(
        build_tab_at(c.control.build, c.control.projectState.tabIndex));
}
BENCHMARK(BM_ColourTotals)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
