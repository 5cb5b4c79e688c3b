// Drawing one spinner frame: it runs every 16 ms on the overlay thread, so its
// cost adds to the frame period.
#include <benchmark/benchmark.h>

#include "overlay/spinner_raster.hpp"

namespace {

using tavrin::platform::overlay::bound_look;
using tavrin::platform::overlay::SpinnerFrame;
using tavrin::platform::overlay::SpinnerLook;

void draw_frame(benchmark::State& state, SpinnerLook look) {
  SpinnerFrame frame;
  const auto geometry = bound_look(look);
  double angle = 0;
  for (auto _ : state) {
    frame.draw(geometry, angle);
    angle += 3.7;
    benchmark::DoNotOptimize(frame.pixels());
  }
}

BENCHMARK_CAPTURE(draw_frame, initial_look, SpinnerLook{8, 6, 24, 2, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(draw_frame, startup_look, SpinnerLook{8, 6, 40, 1, 50})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(draw_frame, frame_filling_spokes, SpinnerLook{4, 300, 300, 20, 0})->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
