// Text drawing with the default font (DejaVu Sans 12): a line of interface text, a
// wrapped paragraph, four-colour text, and measuring.
#include <benchmark/benchmark.h>

#include <string>

#include "rt/graphics.hpp"

namespace {

// Measures text drawing and measuring on one fixed 47-character line. Each benchmark makes a
// Scene, which resets the drawing state, keeps the default font and selects a target, and then
// repeats a single text call. Items are characters, so lines and paragraphs can be compared per
// character.
const std::string kLine = "Thread DMC 310 - Black (12 stitches, 2 strands)";

struct Scene {
  rt::Surface target;
  Scene() {
    rt::gfx::reset();
    target = rt::surface_create(1920, 1080);
    rt::surface_set_target(target);
    // No font set: the built-in default, DejaVu Sans 12.
  }
  ~Scene() { rt::gfx::reset(); }
};

void BM_DrawTextLine(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) rt::draw_text(10, 10, kLine);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kLine.size()));
}
BENCHMARK(BM_DrawTextLine)->Unit(benchmark::kMicrosecond);

void BM_DrawTextColour(benchmark::State& state) {
  Scene scene;
  // With 0 all four corners are red, so the colours are equal; with 1 the text runs from red at
  // the top to blue at the bottom.
  rt::Colour bottom = state.range(0) ? rt::c_blue : rt::c_red;
  for (auto _ : state) rt::draw_text_colour(10, 10, kLine, rt::c_red, rt::c_red, bottom, bottom, 0.9);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kLine.size()));
}
BENCHMARK(BM_DrawTextColour)->ArgName("gradient")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DrawTextWrapped(benchmark::State& state) {
  Scene scene;
  std::string para;
  // The trailing space gives the wrapper a place to break between copies; eight copies make 8 x 48
  // = 384 characters.
  for (int i = 0; i < 8; ++i) para += kLine + " ";
  for (auto _ : state) rt::draw_text_ext(10, 10, para, -1, 400);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(para.size()));
}
BENCHMARK(BM_DrawTextWrapped)->Unit(benchmark::kMicrosecond);

void BM_DrawTextTransformed(benchmark::State& state) {
  Scene scene;
  rt::gpu_set_texfilter(true);
  // Scaling by 1.5 and turning by 30 degrees takes glyph pixels off the target's pixel grid, so
  // the filter has work to do.
  for (auto _ : state) rt::draw_text_transformed(200, 200, kLine, 1.5, 1.5, 30);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kLine.size()));
}
BENCHMARK(BM_DrawTextTransformed)->Unit(benchmark::kMicrosecond);

void BM_StringWidth(benchmark::State& state) {
  Scene scene;
  // Nothing is drawn here; DoNotOptimize keeps the otherwise unused width from being discarded.
  for (auto _ : state) benchmark::DoNotOptimize(rt::string_width(kLine));
}
BENCHMARK(BM_StringWidth)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
