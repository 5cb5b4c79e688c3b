// Scaled surface blits: a 500 x 500 layer drawn at 4x into a 1920 x 1080
// target, nearest and bilinear, opaque and translucent; and a full-window
// rectangle fill.
#include <benchmark/benchmark.h>

#include "rt/graphics.hpp"

namespace {

// Measures draws that cover a 1920 x 1080 surface. A benchmark builds its own Scene, which resets
// the drawing state, paints the layer and leaves the target selected, so the timed loops draw
// without naming a target. Filter and alpha are set after the Scene is built, because building it
// resets them. Items are counted as target pixels, which makes the rates comparable.
struct Scene {
  rt::Surface layer, target;
  explicit Scene(bool translucent) {
    rt::gfx::reset();
    layer = rt::surface_create(500, 500);
    target = rt::surface_create(1920, 1080);
    rt::surface_set_target(layer);
    // Steps of 10 give 50 x 50 tiles, 2500 in all. Different corner colours keep the layer from
    // being flat.
    for (int y = 0; y < 500; y += 10)
      for (int x = 0; x < 500; x += 10)
        rt::draw_rectangle_colour(x, y, x + 9, y + 9, rt::make_colour_rgb(x / 2, y / 2, 90), rt::c_white,
                                  rt::c_black, rt::c_red, false);
    rt::surface_reset_target();
    if (translucent) {
      rt::surface_set_target(layer);
      // The source adds nothing and the layer is multiplied by source alpha, so the rectangle at
      // 0.5 halves columns 0 to 249 and leaves the right half alone.
      rt::gpu_set_blendmode_ext(rt::bm_zero, rt::bm_src_alpha);
      rt::draw_set_alpha(0.5);
      rt::draw_rectangle(0, 0, 249, 499, false);
      rt::draw_set_alpha(1);
      rt::gpu_set_blendmode(rt::bm_normal);
      rt::surface_reset_target();
    }
    rt::surface_set_target(target);
  }
  ~Scene() { rt::gfx::reset(); }
};

void BM_Blit4x(benchmark::State& state) {
  Scene scene(state.range(1) != 0);
  rt::gpu_set_texfilter(state.range(0) != 0);
  for (auto _ : state) {
    // The scaled layer is 2000 x 2000 and spans x -40 to 1960 and y -460 to 1540, so it covers the
    // whole target and the item count holds.
    rt::draw_surface_ext(scene.layer, -40, -460, 4, 4, 0, rt::c_white, 1);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_Blit4x)
    ->ArgNames({"bilinear", "translucent"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_Blit4xTinted(benchmark::State& state) {
  Scene scene(false);
  for (auto _ : state) {
    rt::draw_surface_ext(scene.layer, -40, -460, 4, 4, 0, rt::make_colour_rgb(200, 220, 255), 0.8);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_Blit4xTinted)->Unit(benchmark::kMillisecond);

void BM_FillWindowRectangle(benchmark::State& state) {
  Scene scene(false);
  rt::draw_set_alpha(state.range(0) ? 0.5 : 1.0);
  for (auto _ : state) {
    rt::draw_rectangle(0, 0, 1919, 1079, false);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_FillWindowRectangle)->ArgName("translucent")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
