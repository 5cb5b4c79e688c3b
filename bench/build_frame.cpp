// One whole frame of a build tab (views 0, 1 and 2) at 1920 x 1080: a
// 500 x 500 chart of 60 colours, 10 % quarter cells, 5,000 back stitches,
// grid on, the pointer over a quarter cell. The stitch view at 8, 16 and 32
// pixels per stitch, the progress and preview views fitted, the ledger.
// Beside it each view alone, the stitch view's parts (layers, grid, back
// stitches, hover, rulers) and five plain blits of the visible layer area,
// in the same run. The game data comes from TAVRIN_BIN_DIR when set, else
// the build's bin folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "build/build_state.hpp"
#include "build/cell_queries.hpp"
#include "build/project_pending.hpp"
#include "build/tab/sections.hpp"
#include "build/view/layers.hpp"
#include "build/view/rulers.hpp"
#include "build/view/segments.hpp"
#include "lib/program_state.hpp"
#include "project/tab_kinds.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_view.hpp"
#include "rt/headless.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "shell/build/main_control_build.hpp"
#include "shell/controller.hpp"
#include "ui/colour_schemes.hpp"

namespace {

using tavrin::BuildTab;
using tavrin::Controller;

constexpr int kSide = 500, kColours = 60, kSegments = 5000;
constexpr int kW = 1920, kH = 1080, kPaneW = 270, kPanelH = 124;
// Window position of the chart's top left corner, 40 pixels in from the corner of view 1: (310,
// 164).
constexpr double kChartX = kPaneW + 40, kChartY = kPanelH + 40;

rt::Buffer zeros(int64_t bytes) {
  const rt::Buffer b = rt::buffer_create(bytes, rt::buffer_fixed, 1);
  rt::buffer_fill(b, 0, rt::buffer_u8, 0, bytes);
  return b;
}

// The camera gets the same origin and size as the port, so drawing coordinates equal window pixels
// and the chart offsets can also be used for the pointer. Each call makes a new camera.
void view(int v, int x, int y, int w, int h) {
  rt::view_set_visible(v, true);
  rt::view_set_xport(v, x);
  rt::view_set_yport(v, y);
  rt::view_set_wport(v, w);
  rt::view_set_hport(v, h);
  rt::view_set_camera(v, rt::camera_create());
  rt::camera_set_view_pos(rt::view_get_camera(v), x, y);
  rt::camera_set_view_size(rt::view_get_camera(v), w, h);
}

// One controller and one filled chart serve all benchmarks, so whatever a benchmark changes stays
// for the next. The unique_ptr keeps the controller's address fixed, which the global program
// state relies on because it holds a raw pointer to it.
struct Scene {
  std::unique_ptr<Controller> control = std::make_unique<Controller>();
  int quarterX = 0, quarterY = 0;  // a quarter cell near the view's middle

  Scene() {
    rt::gfx::reset();
    rt::loop_use_graphics();
    rt::GameOptions options;
    options.window_width = kW;
    options.window_height = kH;
    rt::game_start(options, {});
    rt::gfx::application_surface_fit(kW, kH);
    const char* bin = std::getenv("TAVRIN_BIN_DIR");
    // A variable that is set but empty also falls back to the build folder.
    rt::gfx::load_game_data(bin != nullptr && *bin ? bin : TAVRIN_SOURCE_DIR "/build/release/bin");
    Controller& c = *control;
    tavrin::program().control = &c;
    tavrin::program().cursorInWindow = 1;
    tavrin::set_colour_palette(c.schemes);
    c.catalogue.mapAllColorsToInfo = rt::ds_map_create();
    view(0, 0, 0, kW, kPanelH);
    view(1, kPaneW, kPanelH, kW - kPaneW, kH - kPanelH);
    view(2, 0, kPanelH, kPaneW, kH - kPanelH);
    // fill_chart looks its tab up through tabIndex near its end, so the index must be set before
    // the call.
    c.projectState.tabIndex = 0;
    c.projectState.targetFileTypeIndex = tavrin::kTabBuild;
    fill_chart(c);
    c.ui[0].toggleGrid = true;
    c.ui[0].transitionAlpha = 1;
  }

  void fill_chart(Controller& c) {
    BuildTab& t = c.build[0];
    t.buildMainStitchWidth = t.buildMainStitchHeight = kSide;
    t.buildTotalPodsWidth = t.buildTotalPodsHeight = kSide / 10;
    const int64_t cells = int64_t{kSide} * kSide;
    // The main, completed and searched buffers hold one 32-bit value per cell (1,000,000 bytes),
    // the quarter buffers four. The back stitch grid has 8 x 8 values per cell, 4000 x 4000 in
    // all, or 64,000,000 bytes.
    t.buffBuildMainStitch = zeros(cells * 4);
    t.buffBuildPackedPartialStitch = zeros(cells * 16);
    t.buffBuildPartialStitch = zeros(cells * 16);
    t.buildPartialStitchWidth = t.buildPartialStitchHeight = 2 * kSide;
    t.buffBuildBackStitch = zeros(cells * 64 * 4);
    t.buildBackStitchWidth = t.buildBackStitchHeight = 8 * kSide;
    t.buffBuildCompletedStitch = zeros(cells * 4);
    t.buffBuildSearchedStitch = zeros(cells * 4);
    t.buildSymbols.assign(cells, 0);
    t.buildBlackAndWhiteColors.assign(cells, 0x808080);
    for (int i = 0; i < kColours; ++i) {
      // The odd multiplier keeps the 60 colours distinct after the 24-bit mask, so no map entry
      // overwrites another. Symbol 0 gets 0x2B4D47.
      const uint32_t col = (0x0B1D07u * static_cast<uint32_t>(i + 1) + 0x203040u) & 0xFFFFFF;
      t.buildSymbolsToColors.push_back(col);
      t.mapBuildColorsToSymbols[col] = i;
      t.mapBuildColorInfo[col] = {"Thread " + std::to_string(i), std::to_string(100 + i), "#000000"};
    }
    t.buildTotalColors = kColours;
    auto* main = static_cast<uint32_t*>(rt::buffer_get_address(t.buffBuildMainStitch));
    auto* quarters = static_cast<uint32_t*>(rt::buffer_get_address(t.buffBuildPackedPartialStitch));
    auto* done = static_cast<uint32_t*>(rt::buffer_get_address(t.buffBuildCompletedStitch));
    // The fixed seed repeats the same chart on every run with the same standard library. Adding or
    // moving a draw changes everything generated after it.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> colour(0, kColours - 1), pct(0, 99);
    for (int64_t i = 0; i < cells; ++i) {
      // Gives diagonal bands with a little noise: the division by 20 turns the random colour into
      // 0, 1 or 2. Column 60, row 50 gives 8 + 10 plus that noise, so symbol 18, 19 or 20.
      const int s = (static_cast<int>(i % kSide) / 7 + static_cast<int>(i / kSide) / 5 + colour(rng) / 20) % kColours;
      t.buildSymbols[i] = s;
      // A cell gets either two quarters (slots 0 and 3) or a full stitch, not both. The 0xFF top
      // byte keeps a filled value from being zero, which stands for empty.
      if (pct(rng) < 10) {
        quarters[i * 4] = 0xFF000000u | t.buildSymbolsToColors[s];
        quarters[i * 4 + 3] = 0xFF000000u | t.buildSymbolsToColors[colour(rng)];
      } else {
        main[i] = 0xFF000000u | t.buildSymbolsToColors[s];
      }
      done[i] = pct(rng) < 50;
    }
    quarterX = 60;
    quarterY = 50;
    // Cell index 50 * 500 + 60 = 25060. Its full stitch is cleared first, since the random fill
    // may have put one there, and then two quarters of different colours are set.
    const int64_t q = int64_t{quarterY} * kSide + quarterX;
    main[q] = 0;
    quarters[q * 4] = 0xFF000000u | t.buildSymbolsToColors[1];
    quarters[q * 4 + 3] = 0xFF000000u | t.buildSymbolsToColors[2];
    std::vector<int32_t> records;
    std::uniform_int_distribution<int> node(0, 2 * kSide), step(-12, 12);
    for (int i = 0; i < kSegments; ++i) {
      // Ends lie on a grid of two nodes per cell, so a step of 12 nodes spans six cells. The
      // second end can fall up to 12 nodes outside the chart.
      const int32_t x = node(rng), y = node(rng);
      // A braced list is evaluated left to right, so the random draws keep a fixed order.
      for (int32_t v : {x, y, x + step(rng), y + step(rng), static_cast<int32_t>(t.buildSymbolsToColors[colour(rng)])})
        records.push_back(v);
    }
    // Each record is five 32-bit values, two ends and a colour, so 5,000 segments take 100,000
    // bytes.
    t.buffBuildBackStitchSegments = rt::buffer_create(static_cast<int64_t>(records.size()) * 4, rt::buffer_fixed, 1);
    std::memcpy(rt::buffer_get_address(t.buffBuildBackStitchSegments), records.data(), records.size() * 4);
    t.buildBackStitchSegmentCount = kSegments;
    t.buildDisplaySymbolsType = 1;
    tavrin::build_map_colors_to_indices_and_totals(build_tab_at(c.build, c.projectState.tabIndex));
    tavrin::build_calculate_progress(build_tab_at(c.build, c.projectState.tabIndex));
  }

  // The stitch view at a cell size, its layers made, the pointer over the
  // quarter cell.
  void stitch_view(double cell) {
    Controller& c = *control;
    BuildTab& t = c.build[0];
    // The value is the base-2 logarithm of the cell size (2^3 = 8). Any size other than 8 or 16
    // gets 5, so only 8, 16 and 32 may be passed.
    const double val = cell == 8 ? 3 : cell == 16 ? 4 : 5;
    // Surfaces made for another cell size must go before the size changes. A repeat of the same
    // size keeps them.
    if (t.buildCellSize != cell) {
      tavrin::build_clear_layer_surfaces(t);
      t.buildCellSize = cell;
      t.buildCellSizeVal = val;
    }
    t.buildViewTypeIndex = 0;
    t.buildToggleShowLedger = false;
    t.buildMainStitchTopLeftX = kChartX;
    t.buildMainStitchTopLeftY = kChartY;
    t.buildMainStitchTotalWidth = t.buildMainStitchTotalHeight = kSide * cell;
    // Half a cell is added to hit the middle: at 8 pixels the pointer goes to (794, 568).
    rt::headless::mouse_move(kChartX + (quarterX + 0.5) * cell, kChartY + (quarterY + 0.5) * cell);
    frame();
  }
  // The ledger is a flag on top of view type 0, while 2 and 3 are view types themselves. Two
  // untimed frames run before any measuring.
  void zoomable(int type) {
    BuildTab& t = control->build[0];
    t.buildToggleShowLedger = type == 4;
    t.buildViewTypeIndex = type == 4 ? 0 : type;
    rt::headless::mouse_move(kW / 2.0, kH / 2.0);
    frame();
    frame();
  }
  void call(int v) {
    rt::gfx::begin_view_pass(v);
    tavrin::main_control_build(*control);
    rt::gfx::end_pass();
  }
  void frame() {
    // One step comes before the three views, so they all draw from the same step's input.
    rt::game_step(1);
    for (int v = 0; v < 3; ++v) call(v);
  }
};

// Built on first use, so the graphics start once, and only when a benchmark asks for the scene.
Scene& scene() {
  static Scene s;
  return s;
}

// Arg: cell size 8, 16 or 32 for the stitch view; 2 progress, 3 preview,
// 4 ledger.
void select(Scene& s, int64_t arg) {
  if (arg >= 8)
    s.stitch_view(static_cast<double>(arg));
  else
    s.zoomable(static_cast<int>(arg));
}

void BM_Frame(benchmark::State& state) {
  Scene& s = scene();
  // The library may call this function several times while it settles the iteration count, so the
  // setup has to be repeatable. It stays outside the timed loop.
  select(s, state.range(0));
  for (auto _ : state) s.frame();
}
BENCHMARK(BM_Frame)->ArgName("content")->Arg(8)->Arg(16)->Arg(32)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_View(benchmark::State& state) {
  Scene& s = scene();
  select(s, state.range(1));
  // Stepped once here and not in the loop, so the figure leaves out the step that BM_Frame
  // includes.
  rt::game_step(1);
  for (auto _ : state) s.call(static_cast<int>(state.range(0)));
}
BENCHMARK(BM_View)
    ->ArgNames({"view", "content"})
    ->ArgsProduct({{0, 1, 2}, {8, 16, 32, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Parts of the stitch view in view 1: 0 layers (no grid, no back stitches),
// 1 layers and grid, 2 back stitches, 3 hover (pointer, marking, hover boxes), 4 rulers.
void BM_StitchPart(benchmark::State& state) {
  Scene& s = scene();
  s.stitch_view(static_cast<double>(state.range(1)));
  Controller& c = *s.control;
  BuildTab& t = c.build[0];
  const int part = static_cast<int>(state.range(0));
  rt::game_step(1);
  // Taken once after the step, so every iteration works on the same input and the cost of the
  // snapshot is not timed.
  tavrin::BuildInput in = tavrin::build_take_snapshot(t, c.buildState, c.schemes, c.settings, 1);
  const double cs = t.buildCellSize;
  // One pass spans the whole loop, so opening and closing it is not in the figure, unlike in
  // BM_View.
  rt::gfx::begin_view_pass(1);
  for (auto _ : state) {
    if (part <= 1) {
      // The grid switched off or on as its toggle does; the grid's own cost
      // is part 1 less part 0.
      const bool grid = c.ui[0].toggleGrid, back = t.buildToggleDisplayBackStitches;
      c.ui[0].toggleGrid = part == 1;
      t.buildToggleDisplayBackStitches = false;
      tavrin::build_stitch_layers(t, c.project[0], c.ui[0], c.imageState, c.settings, c.dialogs, in);
      // Both toggles are put back each time because the scene is shared with the other benchmarks.
      c.ui[0].toggleGrid = grid;
      t.buildToggleDisplayBackStitches = back;
    } else if (part == 2) {
      // The line width is a quarter of a cell: 2, 4 and 8 pixels for the three sizes.
      tavrin::build_draw_back_stitch_segments(t, kChartX, kChartY, cs, std::max(1.0, cs * 0.25), -1, 1);
    } else if (part == 3) {
      tavrin::StitchPointer p;
      // Marking and hover need the pointer record this call fills in. When it returns false, the
      // iteration times the call alone.
      if (tavrin::build_stitch_pointer(t, c.buildState, c.ui, 0, c.settings, c.dialogs, in, p)) {
        tavrin::build_stitch_marking(t, in, p);
        tavrin::build_stitch_hover(t, c.schemes, c.settings, c.catalogue, p);
      }
    } else {
      tavrin::build_draw_bars_coordinates_triangles(c.build[c.projectState.tabIndex], c.schemes, c.settings,
                                                    in.centreColumn, in.centreRow, in.cellSizeCapped);
    }
  }
  rt::gfx::end_pass();
}
BENCHMARK(BM_StitchPart)
    ->ArgNames({"part", "cell"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {8, 16, 32}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Five plain blits of a layer's visible area (the stitch view draws up to
// five layers).
void BM_PlainBlits(benchmark::State& state) {
  Scene& s = scene();
  const double cell = static_cast<double>(state.range(0));
  // The frame drawn in here has to come first, as the loop draws a layer surface of the tab.
  s.stitch_view(cell);
  BuildTab& t = s.control->build[0];
  // At 32 pixels the surface is drawn at twice its size, at 8 and 16 one to one.
  const double scale = cell == 32 ? 2 : 1;
  rt::gfx::begin_view_pass(1);
  for (auto _ : state)
    for (int i = 0; i < 5; ++i)
      rt::draw_surface_ext(t.surfBuildCompletedStitch, kChartX, kChartY, scale, scale, 0, rt::c_white, 1);
  rt::gfx::end_pass();
}
BENCHMARK(BM_PlainBlits)->ArgName("cell")->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
