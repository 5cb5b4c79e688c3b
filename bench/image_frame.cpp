// One whole frame of the game loop drawing an image tab (views 0, 1 and 2)
// and presenting it at 1920 x 1080: a
// 500 x 500 chart with all three layers filled, fabric, grid and toolbar on,
// at zoom 1 (the chart covers the canvas) and at the fitted zoom (filtered).
// Beside it each view alone, the canvas's parts (fabric, layers, grid, the
// toolbar) and three plain blits of the layers at that zoom, in the same run.
// The game data comes from the install folder (TAVRIN_BIN_DIR, else the
// build's bin folder) when present.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

#include "api/compress.h"
#include "api/fill.h"
#include "ext/compress.hpp"
#include "ext/fill.hpp"
#include "image/edit/image_tools.hpp"
#include "image/tools.hpp"
#include "image/tab/blocks.hpp"
#include "shell/main_control_image.hpp"
#include "image/undo_history.hpp"
#include "lib/program_state.hpp"
#include "rt/ds.hpp"
#include "rt/headless.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_view.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "ui/colour_schemes.hpp"
#include "shell/controller.hpp"

namespace {

using tavrin::Controller;
using tavrin::FrameInput;
using tavrin::ImageTab;

constexpr int kSide = 500, kW = 1920, kH = 1080;
constexpr int kPaneW = 270, kStripH = 124;

rt::Surface layer(int side, uint32_t seed, int every) {
  std::mt19937 rng(seed);
  rt::Surface s = rt::surface_create(side, side);
  rt::SurfacePixels p = rt::surface_pixels(s);
  auto* px = reinterpret_cast<uint32_t*>(p.data);
  for (int64_t i = 0; i < int64_t{side} * side; ++i) px[i] = rng() % every == 0 ? (rng() | 0xFF000000u) : 0;
  return s;
}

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

struct Scene {
  Controller control;
  Scene() {
    rt::gfx::reset();
    rt::loop_use_graphics();
    rt::GameOptions options;
    options.window_width = kW;
    options.window_height = kH;
    rt::game_start(options, {});
    rt::gfx::application_surface_fit(kW, kH);
    const char* bin = std::getenv("TAVRIN_BIN_DIR");
    rt::gfx::load_game_data(bin != nullptr && *bin ? bin : TAVRIN_SOURCE_DIR "/build/release/bin");
    tavrin::ext_compress_buffers.bind(&CompressBuffers);
    tavrin::program().control = &control;
    tavrin::program().cursorInWindow = 1;
    tavrin::set_colour_palette(control.schemes);
    view(0, 0, 0, kW, kStripH);
    view(1, kPaneW, kStripH, kW - kPaneW, kH - kStripH);
    view(2, 0, kStripH, kPaneW, kH - kStripH);
    control.projectState.tabIndex = 0;
    ImageTab& t = control.image[0];
    t.imageMainStitchWidth = t.imageMainStitchHeight = kSide;
    t.imagePartialStitchWidth = t.imagePartialStitchHeight = 2 * kSide;
    t.imageBackStitchWidth = t.imageBackStitchHeight = 8 * kSide;
    t.surfImageMainStitch = layer(kSide, 1, 1);
    t.surfImagePartialStitch = layer(2 * kSide, 2, 3);
    t.surfImageBackStitch = layer(8 * kSide, 3, 20);
    t.listDropperColors = rt::ds_list_create();
    for (int i = 0; i < 20; ++i) rt::ds_list_add(t.listDropperColors, 0x101010 * i);
    tavrin::image_add_buffer_to_undo_redo_list(control.image[control.projectState.tabIndex]);
    control.ui[0].toggleGrid = true;
    control.ui[0].transitionAlpha = 1;
    rt::headless::mouse_move(kW / 2.0, kH / 2.0);
  }
  // Zoom 1 with the chart from the canvas's corner, or the fitted zoom.
  void zoom(bool fitted) {
    ImageTab& t = control.image[0];
    t.imageZoomVal = fitted ? (kH - kStripH) / (4.0 * kSide) * 0.8 : 1;
    t.imageMainStitchTopLeftX = kPaneW + 20;
    t.imageMainStitchTopLeftY = kStripH + 20;
  }
  void call(int v) {
    rt::gfx::begin_view_pass(v);
    tavrin::main_control_image(control);
    rt::gfx::end_pass();
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

// Draws the image tab in each view pass of the game's frame, as the
// controller's Draw event does, with one pixel that changes every frame so
// that no frame equals the last: each is drawn and presented whole.
class o_bench_frame : public rt::Instance {
 public:
  static constexpr const char* object_name = "o_bench_frame";
  void on_draw() override {
    tavrin::main_control_image(scene().control);
    if (rt::view_current() != 0) return;
    rt::draw_set_colour(rt::Colour((frame_++ & 1) != 0 ? 0xFFFFFF : 0));
    rt::draw_point(0, 0);
  }

 private:
  uint64_t frame_ = 0;
};

// Frames of the game loop with the image tab drawn in them.
void run_frames(benchmark::State& state) {
  rt::Instance* driver = rt::instance_create_depth<o_bench_frame>(0, 0, 0);
  const uint64_t drawn = rt::gfx::frames_drawn(), presented = rt::headless::frames_presented();
  for (auto _ : state) rt::game_step(1);
  // Both 1: every frame was drawn and presented.
  const double n = static_cast<double>(state.iterations());
  state.counters["drawn"] = static_cast<double>(rt::gfx::frames_drawn() - drawn) / n;
  state.counters["presented"] = static_cast<double>(rt::headless::frames_presented() - presented) / n;
  rt::instance_destroy(driver);
  rt::game_step(1);
}

void BM_Frame(benchmark::State& state) {
  Scene& s = scene();
  s.zoom(state.range(0) == 1);
  run_frames(state);
}
BENCHMARK(BM_Frame)->ArgName("fitted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_View(benchmark::State& state) {
  Scene& s = scene();
  s.zoom(state.range(1) == 1);
  rt::game_step(1);
  for (auto _ : state) s.call(static_cast<int>(state.range(0)));
}
BENCHMARK(BM_View)
    ->ArgNames({"view", "fitted"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Parts of the canvas in view 1: 0 fabric, 1 layers (and frame), 2 grid,
// 3 toolbar. Each is the canvas with that part on minus the canvas without.
void BM_CanvasPart(benchmark::State& state) {
  Scene& s = scene();
  s.zoom(state.range(1) == 1);
  const int part = static_cast<int>(state.range(0));
  Controller& c = s.control;
  ImageTab& t = c.image[0];
  FrameInput in;
  in.currentBuffers = {};
  c.settings.settingsToggleCheckerBoardBackground = part == 0;
  c.ui[0].toggleGrid = part == 2;
  const bool layers = part == 1;
  t.imageToggleMainStitch = t.imageTogglePartialStitch = t.imageToggleBackStitch = layers;
  rt::gfx::begin_view_pass(1);
  for (auto _ : state) {
    if (part == 3)
      tavrin::image_toolbar(active_image_records(c), c.ui, 0, c.colorPicker, c.catalogue, c.addText, c.schemes, c.settings, in);
    else
      tavrin::image_draw_canvas(c, in);
  }
  rt::gfx::end_pass();
  c.settings.settingsToggleCheckerBoardBackground = true;
  c.ui[0].toggleGrid = true;
  t.imageToggleMainStitch = t.imageTogglePartialStitch = t.imageToggleBackStitch = true;
}
BENCHMARK(BM_CanvasPart)
    ->ArgNames({"part", "fitted"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole frame at zoom 1 with the grab tool over a floating 200 x 200
// selection and a lifted wand region, both borders animating, beside the
// plain frame (fitted 0) above.
void BM_FrameWithSelections(benchmark::State& state) {
  Scene& s = scene();
  s.zoom(false);
  Controller& c = s.control;
  ImageTab& t = c.image[0];
  tavrin::ext_magic_wand_flood_fill_to_grid.bind(&MagicWandFloodFillToGrid);
  tavrin::ext_magic_wand_draw_surfaces.bind(&MagicWandDrawSurfaces);
  // A 40 x 40 block of one colour for the wand, apart from the selection.
  rt::SurfacePixels p = rt::surface_pixels(t.surfImageMainStitch);
  auto* px = reinterpret_cast<uint32_t*>(p.data);
  for (int y = 300; y < 340; ++y)
    for (int x = 300; x < 340; ++x) px[y * kSide + x] = 0xFF2040C0u;
  t.imageDrawMainPartialBack = {true, false, false, false};
  t.imageSelectStartX = t.imageSelectStartY = 10;
  t.imageSelectEndX = t.imageSelectEndY = 209;
  t.imageSelectState = tavrin::SelectState::Selected;
  tavrin::image_select_lift(c.image[c.projectState.tabIndex]);
  tavrin::image_magic_wand_select_at(tavrin::active_image_records(c), c.ui, tavrin::kLayerMain, 310, 310);
  tavrin::image_magic_wand_lift(c.image[c.projectState.tabIndex], c.project[c.projectState.tabIndex], c.exports[c.projectState.tabIndex]);
  t.imageToolTypeIndex = tavrin::kToolGrab;
  run_frames(state);
  tavrin::image_select_cancel(c.image[c.projectState.tabIndex]);
  tavrin::image_magic_wand_cancel(c.image[c.projectState.tabIndex]);
  t.imageToolTypeIndex = tavrin::kToolPencil;
}
BENCHMARK(BM_FrameWithSelections)->Unit(benchmark::kMillisecond)->UseRealTime();

// Three plain blits of the layers at the zoom, the lower bound of the canvas.
void BM_PlainLayerBlits(benchmark::State& state) {
  Scene& s = scene();
  s.zoom(state.range(0) == 1);
  const ImageTab& t = s.control.image[0];
  const double z = t.imageZoomVal, x = t.imageMainStitchTopLeftX, y = t.imageMainStitchTopLeftY;
  rt::gfx::begin_view_pass(1);
  for (auto _ : state) {
    rt::gpu_set_texfilter(4 * z < 2);
    rt::draw_surface_ext(t.surfImageMainStitch, x, y, 4 * z, 4 * z, 0, rt::c_white, 1);
    rt::gpu_set_texfilter(false);
    rt::draw_surface_ext(t.surfImagePartialStitch, x, y, 2 * z, 2 * z, 0, rt::c_white, 1);
    rt::draw_surface_ext(t.surfImageBackStitch, x, y, 0.5 * z, 0.5 * z, 0, rt::c_white, 1);
  }
  rt::gfx::end_pass();
}
BENCHMARK(BM_PlainLayerBlits)->ArgName("fitted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
