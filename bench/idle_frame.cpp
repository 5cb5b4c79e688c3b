// The cost of a still screen: the real program in its SDL window on a private
// Xvfb server (window_program.hpp), paced at its game speed, at rest on the
// home screen, on a saved image tab and on a saved build tab (100 x 100
// charts written by the program's own writers), nothing changing.
//
// Per state, after the program has settled: its CPU time over all its threads
// (user and system) per second of wall time over 10 s, as a percentage of one
// core ("cpu_percent_of_core"; the target is at most 1), and then how soon it
// answers a click on New Project (XTest), from the button's release to the
// window's picture changing ("click_to_picture_ms"; a frame is 16.7 ms).
//
// Run it pinned, e.g. taskset -c 2 build/release/bench/bench_idle_frame;
// TAVRIN_BENCH_BIN_DIR=<folder> starts another build's program.
#include <benchmark/benchmark.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "project/build_file.hpp"
#include "project/image_file.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "temp_folder.hpp"
#include "window_program.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long the program gets to start and settle (its first layout pass runs
// 10 frames after start-up, a tab fades in).
constexpr auto kSettle = std::chrono::seconds(3);
constexpr auto kWindow = std::chrono::seconds(10);
constexpr auto kAnswerLimit = std::chrono::seconds(2);
constexpr int kNewProjectX = 253, kNewProjectY = 40;
constexpr int kSide = 100;

enum class Rest { Home, ImageTab, BuildTab };

// The save area's one saved tab: a chart of a few colours and no quarter or
// back stitches.
bool write_saved_tab(const std::string& area, Rest rest) {
  if (rest == Rest::Home) return true;
  const bool build = rest == Rest::BuildTab;
  const std::string folder = area + (build ? "/Files/Build/" : "/Files/Edit/");
  fs::create_directories(folder);
  const int64_t cells = int64_t{kSide} * kSide;
  rt::Buffer main = rt::buffer_create(cells * 4, rt::buffer_fixed, 1);
  rt::Buffer part = rt::buffer_create(cells * 16, rt::buffer_fixed, 1);
  rt::Buffer back = rt::buffer_create(cells * 256, rt::buffer_fixed, 1);
  auto* px = static_cast<uint32_t*>(rt::buffer_get_address(main));
  for (int64_t i = 0; i < cells; ++i) px[i] = 0xFF000000u | (0x2050A0u * static_cast<uint32_t>(1 + (i / 7 + i / kSide / 9) % 5));
  bool ok = false;
  if (build) {
    rt::Buffer completed = rt::buffer_create(cells * 4, rt::buffer_fixed, 1);
    rt::Buffer searched = rt::buffer_create(cells * 4, rt::buffer_fixed, 1);
    tavrin::BuildSaveRequest r;
    r.buffMain = main, r.buffPart = part, r.buffBack = back, r.buffCompleted = completed, r.buffSearched = searched;
    r.mainWidth = r.mainHeight = kSide;
    r.partWidth = r.partHeight = 2 * kSide;
    r.backWidth = r.backHeight = 8 * kSide;
    ok = tavrin::build_save_file(folder + "Rose.tavr", r, rt::DsMap::none());
    rt::buffer_delete(completed), rt::buffer_delete(searched);
  } else {
    tavrin::ImageSaveRequest r;
    r.buffMain = main, r.buffPart = part, r.buffBack = back;
    r.mainWidth = r.mainHeight = kSide;
    r.partWidth = r.partHeight = 2 * kSide;
    r.backWidth = r.backHeight = 8 * kSide;
    ok = tavrin::image_save_file(folder + "Rose.tavr", r);
  }
  rt::buffer_delete(main), rt::buffer_delete(part), rt::buffer_delete(back);
  return ok;
}

// A click on New Project through XTest and the time until the picture
// changes; negative when it does not within the limit.
double click_to_picture_ms(bench::WindowProgram& p, const std::string& display) {
  int x = 0, y = 0;
  if (!p.to_screen(kNewProjectX, kNewProjectY, x, y)) return -1;
  Display* dpy = XOpenDisplay(display.c_str());
  if (dpy == nullptr) return -1;
  XTestFakeMotionEvent(dpy, 0, x, y, 0);
  XSync(dpy, False);
  // The pointer rests a few frames first, as a user's does before a click.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // A button acts on its release; the press is held a few frames, as a
  // user's is.
  XTestFakeButtonEvent(dpy, 1, True, 0);
  XSync(dpy, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  const std::optional<uint64_t> hovered = p.picture_hash();
  const Clock::time_point t0 = Clock::now();
  XTestFakeButtonEvent(dpy, 1, False, 0);
  XSync(dpy, False);
  double ms = -1;
  while (Clock::now() - t0 < kAnswerLimit) {
    const std::optional<uint64_t> now = p.picture_hash();
    if (now && hovered && *now != *hovered) {
      ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  XCloseDisplay(dpy);
  return ms;
}

void idle(benchmark::State& state, Rest rest) {
  bench::XServer server;
  if (server.display().empty()) {
    state.SkipWithError("Xvfb is not installed or did not start");
    return;
  }
  const std::string area = bench::temp_folder("tavrin-bench-idle") + std::to_string(static_cast<int>(rest));
  fs::remove_all(area);
  fs::create_directories(area);
  if (!write_saved_tab(area, rest)) {
    state.SkipWithError("cannot write the saved tab");
    return;
  }
  bench::WindowProgram p(server, area);
  if (!p.error().empty()) {
    state.SkipWithError(p.error().c_str());
    return;
  }
  std::this_thread::sleep_for(kSettle);
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double c0 = p.cpu();
    const Clock::time_point t0 = Clock::now();
    std::this_thread::sleep_for(kWindow);
    const double c1 = p.cpu();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (c0 < 0 || c1 < 0) {
      state.SkipWithError("the program ended early");
      return;
    }
    cpu += c1 - c0;
    wall += seconds;
    state.SetIterationTime(seconds);
  }
  if (wall > 0) state.counters["cpu_percent_of_core"] = 100 * cpu / wall;
  state.counters["click_to_picture_ms"] = click_to_picture_ms(p, server.display());
}

void idle_home_screen(benchmark::State& state) { idle(state, Rest::Home); }
void idle_image_tab(benchmark::State& state) { idle(state, Rest::ImageTab); }
void idle_build_tab(benchmark::State& state) { idle(state, Rest::BuildTab); }

BENCHMARK(idle_home_screen)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(idle_image_tab)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(idle_build_tab)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
BENCHMARK_MAIN();
