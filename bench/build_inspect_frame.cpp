// The inspect window and the colour list on a 500 x 500 chart of 60 colours
// (10 % quarter cells, half the cells completed, some searched) with 5,000
// back stitches, at 1920 x 1080: the work area's inspect window open on a
// 10 x 10 block with the pointer over a quarter cell under a back stitch, and
// its parts (cells, grid with back stitches, panel, pointer); the whole frame
// (views 0, 1 and 2) with it open, and each view; the colour list
// of 60 rows sorted by colour in both modes, its rebuild alone, and a row
// click (one symbol marked over the chart with its undo entry).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "build/build_state.hpp"
#include "build/cell_queries.hpp"
#include "build/project_pending.hpp"
#include "build/tab/colour_list/colour_list.hpp"
#include "build/tab/colour_list/marking.hpp"
#include "build/tab/colour_list/model.hpp"
#include "build/tab/frame_input.hpp"
#include "build/tab/input.hpp"
#include "build/tab/inspect/draw.hpp"
#include "build/tab/inspect/inspect_window.hpp"
#include "build/tab/inspect/layout.hpp"
#include "build/undo_history.hpp"
#include "build/view/view_state.hpp"
#include "lib/program_state.hpp"
#include "project/tab_kinds.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/files.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_text.hpp"
#include "rt/gfx_view.hpp"
#include "rt/headless.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "shell/build/main_control_build.hpp"
#include "shell/controller.hpp"
#include "ui/colour_schemes.hpp"

namespace {

constexpr int kSide = 500, kColours = 60, kBackStitches = 5000;

rt::Buffer zeros(int64_t bytes) {
  const rt::Buffer b = rt::buffer_create(bytes, rt::buffer_fixed, 1);
  rt::buffer_fill(b, 0, rt::buffer_u8, 0, bytes);
  return b;
}

struct Scene {
  std::unique_ptr<tavrin::Controller> control;
  tavrin::BuildTab& tab() { return control->build[0]; }
};

void port(int v, int x, int y, int w, int h) {
  rt::view_set_visible(v, true);
  rt::view_set_xport(v, x);
  rt::view_set_yport(v, y);
  rt::view_set_wport(v, w);
  rt::view_set_hport(v, h);
  rt::view_set_camera(v, rt::camera_create());
  rt::camera_set_view_pos(rt::view_get_camera(v), x, y);
  rt::camera_set_view_size(rt::view_get_camera(v), w, h);
}

Scene& scene() {
  static Scene s = [] {
    Scene sc;
    rt::loop_use_graphics();
    rt::GameOptions options;
    options.window_width = 1920;
    options.window_height = 1080;
    rt::game_start(options, {});
    rt::gfx::load_game_data(rt::working_directory() + "../bin/");
    port(0, 0, 0, 1920, 124);
    port(1, 300, 124, 1620, 956);
    port(2, 0, 124, 300, 956);
    sc.control = std::make_unique<tavrin::Controller>();
    tavrin::Controller& c = *sc.control;
    tavrin::program().control = &c;
    tavrin::set_colour_palette(c.schemes);
    c.projectState.tabIndex = 0;
    c.projectState.targetFileTypeIndex = tavrin::kTabBuild;
    tavrin::BuildTab& t = c.build[0];
    t.buildMainStitchWidth = t.buildMainStitchHeight = kSide;
    t.buildPartialStitchWidth = t.buildPartialStitchHeight = 2 * kSide;
    const int64_t cells = int64_t{kSide} * kSide;
    t.buffBuildMainStitch = zeros(cells * 4);
    t.buffBuildPartialStitch = zeros(cells * 16);
    t.buffBuildPackedPartialStitch = zeros(cells * 16);
    t.buffBuildCompletedStitch = zeros(cells * 4);
    t.buffBuildSearchedStitch = zeros(cells * 4);
    t.buildSymbols.assign(cells, 0);
    t.buildBlackAndWhiteColors.assign(cells, 0x808080);
    for (int i = 0; i < kColours; ++i) {
      const uint32_t col = (0x0B1D07u * static_cast<uint32_t>(i + 1) + 0x203040u) & 0xFFFFFF;
      t.buildSymbolsToColors.push_back(col);
      t.mapBuildColorsToSymbols[col] = i;
      t.mapBuildColorInfo[col] = {"Thread " + std::to_string(i), std::to_string(100 + i), "#"};
    }
    t.buildTotalColors = kColours;
    t.buildCellSize = 8;
    t.buildCellSizeVal = 3;
    t.buildSymbolsInfoFlash.assign(kColours, false);
    auto* main = static_cast<uint32_t*>(rt::buffer_get_address(t.buffBuildMainStitch));
    auto* quarters = static_cast<uint32_t*>(rt::buffer_get_address(t.buffBuildPackedPartialStitch));
    auto* done = static_cast<uint32_t*>(rt::buffer_get_address(t.buffBuildCompletedStitch));
    auto* searched = static_cast<uint32_t*>(rt::buffer_get_address(t.buffBuildSearchedStitch));
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> colour(0, kColours - 1), pct(0, 99);
    for (int64_t i = 0; i < cells; ++i) {
      const int s = (static_cast<int>(i % kSide) / 7 + static_cast<int>(i / kSide) / 5 + colour(rng) / 20) % kColours;
      t.buildSymbols[i] = s;
      const bool quarter = pct(rng) < 10 || i == 3 * kSide + 3;
      if (quarter) {
        quarters[i * 4] = 0xFF000000u | t.buildSymbolsToColors[s];
        quarters[i * 4 + 3] = 0xFF000000u | t.buildSymbolsToColors[colour(rng)];
      } else {
        main[i] = 0xFF000000u | t.buildSymbolsToColors[s];
      }
      done[i] = pct(rng) < 50;
      if (!done[i] && pct(rng) < 5) searched[i] = quarter ? 1 : 16;
    }
    // Back stitches, one through the middle of cell (3, 3).
    std::vector<int32_t> records{6, 7, 8, 7, static_cast<int32_t>(t.buildSymbolsToColors[7])};
    std::uniform_int_distribution<int> node(0, 2 * kSide), step(-4, 4);
    for (int i = 1; i < kBackStitches; ++i) {
      const int x = node(rng), y = node(rng);
      records.insert(records.end(),
                     {x, y, x + step(rng), y + step(rng), static_cast<int32_t>(t.buildSymbolsToColors[colour(rng)])});
    }
    t.buffBuildBackStitchSegments = zeros(static_cast<int64_t>(records.size() * 4));
    std::memcpy(rt::buffer_get_address(t.buffBuildBackStitchSegments), records.data(), records.size() * 4);
    t.buildBackStitchSegmentCount = kBackStitches;
    tavrin::build_map_colors_to_indices_and_totals(build_tab_at(c.build, c.projectState.tabIndex));
    tavrin::build_add_buffer_to_undo_redo_list(build_tab_at(c.build, c.projectState.tabIndex));
    t.buildRecTopLeftXArray = t.buildRecTopLeftYArray = 0;
    t.buildLastRecTopLeftXArray = t.buildLastRecTopLeftYArray = 0;
    tavrin::build_toggle_display_block(t, c.ui, 0);
    c.settings.settingsCycleSortByIndexColorsStitchCount = 2;
    // The pointer over the quarter cell (3, 3) of the block.
    rt::draw_set_font(rt::font_find("fnt_ui"));
    tavrin::InspectLayout l = tavrin::inspect_layout(tavrin::inspect_measure(t));
    rt::headless::mouse_move(l.cell_x(3) + l.pitch / 2, l.cell_y(3) + l.pitch / 2);
    rt::game_step(1);
    return sc;
  }();
  return s;
}

// The inspect window's records of slot 0.
tavrin::InspectRecords records(tavrin::Controller& c) {
  return {&c.build[0], c.ui, c.schemes, c.settings, c.catalogue};
}

tavrin::BuildInput input() {
  tavrin::BuildInput in;
  in.centreColumn = in.centreRow = 250;
  in.searchedAlpha = 0.75;
  return in;
}

// Arg 0: the whole inspect window; 1 cells; 2 grid and back stitches; 3
// panel; 4 pointer and hover.
void BM_InspectWindow(benchmark::State& state) {
  Scene& sc = scene();
  tavrin::Controller& c = *sc.control;
  tavrin::program().cursorInWindow = 1;
  for (auto _ : state) {
    rt::gfx::begin_view_pass(1);
    rt::draw_set_font(rt::font_find("fnt_ui"));
    tavrin::BuildInput in = input();
    if (state.range(0) == 0) {
      tavrin::build_inspect_window(records(c), 0, in);
    } else {
      tavrin::InspectLayout l = tavrin::inspect_layout(tavrin::inspect_measure(sc.tab()));
      tavrin::inspect_grid_edges(l, sc.tab());
      switch (state.range(0)) {
        case 1: tavrin::inspect_draw_cells(sc.tab(), l, in.searchedAlpha); break;
        case 2:
          tavrin::inspect_draw_grid(sc.tab(), l, in);
          break;
        case 3: tavrin::inspect_panel(records(c), 0, sc.tab(), l, in); break;
        default:
          tavrin::inspect_draw_grid(sc.tab(), l, in);  // the hit test the pointer reads
          tavrin::inspect_pointer(c.schemes, c.settings, sc.tab(), c.catalogue, l, in);
          break;
      }
    }
    rt::gfx::end_pass();
  }
}
BENCHMARK(BM_InspectWindow)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The whole frame as the program draws it, views 0, 1 and 2 through the tab's
// controller, the inspect window open over the work area; view 3 stands for
// all three. The colour list shows all colours or the block's. drawHidden 1
// also draws the layers under the window's cells (the frame is the same).
void BM_InspectFrame(benchmark::State& state) {
  Scene& sc = scene();
  tavrin::Controller& c = *sc.control;
  sc.tab().buildToggleAllLocalColors = state.range(1) == 1;
  tavrin::build_tab_control().drawHiddenLayers = state.range(2) == 1;
  tavrin::program().cursorInWindow = 1;
  const int view = static_cast<int>(state.range(0));
  auto call = [&](int v) {
    rt::gfx::begin_view_pass(v);
    tavrin::main_control_build(c);
    rt::gfx::end_pass();
  };
  auto frame = [&] {
    rt::game_step(1);
    for (int v = 0; v < 3; ++v) call(v);
  };
  for (int i = 0; i < 3; ++i) frame();  // the layers and the list made
  for (auto _ : state) {
    if (view == 3) {
      frame();
    } else {
      rt::game_step(1);
      call(view);
    }
  }
  tavrin::build_tab_control().drawHiddenLayers = false;
}
BENCHMARK(BM_InspectFrame)
    ->ArgNames({"view", "blockColours", "drawHidden"})
    ->ArgsProduct({{3, 0, 1, 2}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arg 0: all colours; 1: the block's colours.
void BM_ColourList(benchmark::State& state) {
  Scene& sc = scene();
  sc.tab().buildToggleAllLocalColors = state.range(0) == 1;
  tavrin::program().cursorInWindow = 2;
  for (auto _ : state) {
    rt::gfx::begin_view_pass(2);
    tavrin::BuildInput in = input();
    tavrin::build_colour_list(tavrin::build_tab_at(sc.control->build, sc.control->projectState.tabIndex),
                              sc.control->buildState, sc.control->ui[sc.control->projectState.tabIndex],
                              sc.control->schemes, sc.control->settings, sc.control->dialogs, in);
    rt::gfx::end_pass();
  }
  state.counters["rows"] = static_cast<double>(sc.control->buildState.listColors.size());
}
BENCHMARK(BM_ColourList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ColourListRebuild(benchmark::State& state) {
  Scene& sc = scene();
  sc.tab().buildToggleAllLocalColors = state.range(0) == 1;
  for (auto _ : state)
    tavrin::build_rebuild_colour_list(sc.control->buildState, sc.control->settings, sc.tab());
}
BENCHMARK(BM_ColourListRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One row press: marks symbol 7 over the chart, then unmarks it, each with its
// undo entry; the figure is per click.
void BM_ColourListClick(benchmark::State& state) {
  Scene& sc = scene();
  tavrin::BuildInput in = input();
  in.mouseLeftPressed = true;
  bool mark = true;
  for (auto _ : state) {
    tavrin::build_colour_list_click(
        tavrin::build_tab_at(sc.control->build, sc.control->projectState.tabIndex), {true, 7, mark, 0}, in);
    mark = !mark;
  }
  // How many cells one mark click changes (0 would mean the click was refused).
  if (!mark)
    tavrin::build_colour_list_click(
        tavrin::build_tab_at(sc.control->build, sc.control->projectState.tabIndex), {true, 7, false, 0}, in);
  tavrin::build_colour_list_click(tavrin::build_tab_at(sc.control->build, sc.control->projectState.tabIndex),
                                  {true, 7, true, 0}, in);
  const auto* searched = static_cast<const uint32_t*>(rt::buffer_get_address(sc.tab().buffBuildSearchedStitch));
  int64_t marked = 0;
  for (int64_t i = 0; i < int64_t{kSide} * kSide; ++i) marked += searched[i] != 0 && sc.tab().buildSymbols[i] == 7;
  state.counters["cells_of_7_searched"] = static_cast<double>(marked);
  tavrin::build_colour_list_click(tavrin::build_tab_at(sc.control->build, sc.control->projectState.tabIndex),
                                  {true, 7, false, 0}, in);
}
BENCHMARK(BM_ColourListClick)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
