// Start-up with saved tabs: the real program in its window on a private
// Xvfb server (window_program.hpp), started once with an empty save area and
// once with five saved 500 x 500 image tabs (Files/Edit, written by the
// program's own writer: a picture of 40 colours, a tenth of the cells with a
// quarter stitch, a few hundred back stitches), the two alternated.
//
// Per start: the wall time to the first drawn frame (the window shows more
// than its empty ground), the program's CPU time over all its threads by
// then and 3 s after it (the restore's later work included), and the peak
// resident size (VmHWM) by then. Beside each pair this process loads the
// five files with the program's reader (image_load_file), warm from the
// page cache as the program reads them, and so does a fresh process (this
// program started again with kLoadFlag and the five files), whose memory is
// as new as the program's, less a run of it with no file.
//
// Rows, medians over the pairs (TAVRIN_BENCH_PAIRS, 5):
//   first_frame_ratio  first frame with tabs / (empty start + the five loads)
//   restore_per_load   (CPU settled with tabs - CPU settled empty) / 5, over
//                      one file load's CPU
//   restore_per_fresh_load  the same over one load's CPU in a fresh process:
//                      (CPU of the five-file run - CPU of the empty run) / 5
//   peak_per_pixels    peak MiB with tabs / the pixels they hold: three layers
//                      a tab, and the three layer surfaces of the tab shown
// Run it pinned, e.g. taskset -c 0-3 build/release/bench/bench_startup_tabs;
// TAVRIN_BENCH_BIN_DIR=<folder> starts another build's program;
// TAVRIN_BENCH_KEEP=<folder> keeps a copy of the save area with the tabs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "paired.hpp"
#include "project/image_file.hpp"
#include "rt/buffer.hpp"
#include "temp_folder.hpp"
#include "window_program.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tavrin::bench::Median;

constexpr int kTabs = 5, kSide = 500, kColours = 40;
constexpr auto kSettle = std::chrono::seconds(3);
constexpr auto kFirstFrameLimit = std::chrono::seconds(60);
// argv[1] of this program started again to load the files that follow it,
// holding all of them to its end as the program holds its tabs.
constexpr const char* kLoadFlag = "--load-saved-tabs";

int load_and_hold(int argc, char** argv) {
  std::vector<tavrin::ImageFileContents> held;
  for (int i = 2; i < argc; ++i) {
    std::optional<tavrin::ImageFileContents> c = tavrin::image_load_file(argv[i]);
    if (!c) return 1;
    held.push_back(std::move(*c));
  }
  return 0;
}

// The CPU seconds of one fresh process loading `files`; -1 when it fails.
double fresh_load_cpu(const std::vector<std::string>& files) {
  std::vector<std::string> argv{fs::read_symlink("/proc/self/exe").string(), kLoadFlag};
  argv.insert(argv.end(), files.begin(), files.end());
  const tavrin::bench::ProcessRun run = tavrin::bench::RunProcess(argv);
  return run.ok ? run.usage.cpuMs / 1e3 : -1;
}

double layer_mib(int side) { return double(side) * side * 4 / (1024.0 * 1024.0); }
// The pixels of one tab's three layers: the stitches, the quarters (2x), the
// back stitches (8x).
double tab_mib() { return layer_mib(kSide) + layer_mib(2 * kSide) + layer_mib(8 * kSide); }

// One saved tab through the program's writer.
bool write_tab(const std::string& path, uint32_t seed) {
  tavrin::ImageSaveRequest r;
  r.mainWidth = r.mainHeight = kSide;
  r.partWidth = r.partHeight = 2 * kSide;
  r.backWidth = r.backHeight = 8 * kSide;
  r.buffMain = rt::buffer_create(int64_t{kSide} * kSide * 4, rt::buffer_fixed, 1);
  r.buffPart = rt::buffer_create(int64_t{4} * kSide * kSide * 4, rt::buffer_fixed, 1);
  r.buffBack = rt::buffer_create(int64_t{64} * kSide * kSide * 4, rt::buffer_fixed, 1);
  auto* full = static_cast<uint32_t*>(rt::buffer_get_address(r.buffMain));
  auto* part = static_cast<uint32_t*>(rt::buffer_get_address(r.buffPart));
  auto* back = static_cast<uint32_t*>(rt::buffer_get_address(r.buffBack));
  uint32_t s = seed;
  auto next = [&s] { return s = s * 1664525u + 1013904223u, s >> 8; };
  auto colour = [](uint32_t i) { return 0xFF000000u | ((i * 0x3F1D27u) & 0xFFFFFFu); };
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      full[y * kSide + x] = colour((x / 9 + y / 7 + next() % 2) % kColours);
      if (next() % 10 == 0) part[(2 * y) * 2 * kSide + 2 * x + 1] = colour(next() % kColours);
    }
  for (int i = 0; i < 400; ++i) {
    const int nx = 1 + static_cast<int>(next() % (2 * kSide - 6)), ny = 1 + static_cast<int>(next() % (2 * kSide - 6));
    const bool across = next() % 2;
    const uint32_t c = colour(next() % kColours);
    for (int d = 0; d <= 8; ++d) back[(4 * ny - 1 + (across ? 0 : d)) * 8 * kSide + 4 * nx - 1 + (across ? d : 0)] = c;
  }
  const bool ok = tavrin::image_save_file(path, r);
  for (rt::Buffer b : {r.buffMain, r.buffPart, r.buffBack}) rt::buffer_delete(b);
  return ok;
}

struct Start {
  double first_frame = 0, cpu_first = 0, cpu_settled = 0, peak_mib = 0;
  bool ok = false;
};

Start start_once(const bench::XServer& server, const std::string& area) {
  Start out;
  bench::WindowProgram p(server, area);
  if (!p.error().empty()) return out;
  while (!p.drawn()) {
    if (Clock::now() - p.started() > kFirstFrameLimit || p.cpu() < 0) return out;
    // Seldom enough that the watching takes little from the program.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  out.first_frame = std::chrono::duration<double>(Clock::now() - p.started()).count();
  out.cpu_first = p.cpu();
  std::this_thread::sleep_for(kSettle);
  out.cpu_settled = p.cpu();
  out.peak_mib = bench::process_status_mib(p.pid(), "VmHWM");
  out.ok = out.cpu_settled >= 0 && out.peak_mib > 0;
  return out;
}

void startup_with_saved_tabs(benchmark::State& state) {
  bench::XServer server;
  if (server.display().empty()) {
    state.SkipWithError("Xvfb is not installed or did not start");
    return;
  }
  const std::string dir = bench::temp_folder("tavrin-bench-startup");
  const std::string empty = dir + "empty", tabs = dir + "tabs";
  std::vector<std::string> files;
  fs::create_directories(tabs + "/Files/Edit");
  for (int i = 0; i < kTabs; ++i) {
    files.push_back(tabs + "/Files/Edit/Tab " + std::to_string(i + 1) + ".tavr");
    if (!write_tab(files.back(), 7u + static_cast<uint32_t>(i))) {
      state.SkipWithError("cannot write a saved tab");
      return;
    }
  }
  // TAVRIN_BENCH_KEEP=<folder>: a copy of the save area with the tabs is
  // left there, e.g. for a profile of one start.
  if (const char* keep = std::getenv("TAVRIN_BENCH_KEEP"); keep != nullptr && *keep != '\0') {
    std::error_code ec;
    fs::copy(tabs, keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  }
  const int pairs = tavrin::bench::PairsFromEnvironment(5);
  std::vector<double> ffEmpty, ffTabs, ffRatio, loadCpu, loadWall, restoreFirst, restoreSettled, restoreRatio, peakTabs,
      peakEmpty, peakRatio, freshLoadCpu, freshRatio;
  for (auto _ : state) {
    for (int i = -1; i < pairs; ++i) {
      // The settings the program writes on its way out are dropped: every
      // start finds the same area.
      fs::remove_all(empty), fs::remove_all(tabs + "/run"), fs::remove_all(tabs + "/xdg");
      fs::create_directories(empty);
      Start a, b;
      if (i % 2 == 0) {
        a = start_once(server, empty), b = start_once(server, tabs);
      } else {
        b = start_once(server, tabs), a = start_once(server, empty);
      }
      double cpu = 0, wall = 0;
      for (const std::string& f : files) {
        const tavrin::bench::Usage u = tavrin::bench::Measure([&] {
          if (!tavrin::image_load_file(f)) state.SkipWithError("a saved tab does not load");
        });
        cpu += u.cpuMs / 1e3, wall += u.wallMs / 1e3;
      }
      double freshNone = 0, freshAll = 0;
      if (i % 2 == 0) {
        freshNone = fresh_load_cpu({}), freshAll = fresh_load_cpu(files);
      } else {
        freshAll = fresh_load_cpu(files), freshNone = fresh_load_cpu({});
      }
      if (freshNone < 0 || freshAll < 0) {
        state.SkipWithError("a fresh process did not load the saved tabs");
        return;
      }
      if (!a.ok || !b.ok) {
        state.SkipWithError("the program did not draw its first frame");
        return;
      }
      if (i < 0) continue;
      ffEmpty.push_back(a.first_frame), ffTabs.push_back(b.first_frame);
      ffRatio.push_back(b.first_frame / (a.first_frame + wall));
      loadCpu.push_back(cpu / kTabs), loadWall.push_back(wall / kTabs);
      restoreFirst.push_back((b.cpu_first - a.cpu_first) / kTabs);
      restoreSettled.push_back((b.cpu_settled - a.cpu_settled) / kTabs);
      restoreRatio.push_back(cpu > 0 ? (b.cpu_settled - a.cpu_settled) / cpu : 0);
      const double fresh = freshAll - freshNone;
      freshLoadCpu.push_back(fresh / kTabs);
      freshRatio.push_back(fresh > 0 ? (b.cpu_settled - a.cpu_settled) / fresh : 0);
      peakTabs.push_back(b.peak_mib), peakEmpty.push_back(a.peak_mib);
      peakRatio.push_back(b.peak_mib / ((kTabs + 1) * tab_mib()));
    }
    state.SetIterationTime(Median(ffTabs));
  }
  state.counters["first_frame_empty_s"] = Median(ffEmpty);
  state.counters["first_frame_tabs_s"] = Median(ffTabs);
  state.counters["first_frame_ratio"] = Median(ffRatio);
  state.counters["load_cpu_ms"] = 1e3 * Median(loadCpu);
  state.counters["load_ms"] = 1e3 * Median(loadWall);
  state.counters["restore_cpu_to_first_frame_ms"] = 1e3 * Median(restoreFirst);
  state.counters["restore_cpu_settled_ms"] = 1e3 * Median(restoreSettled);
  state.counters["restore_per_load"] = Median(restoreRatio);
  state.counters["fresh_load_cpu_ms"] = 1e3 * Median(freshLoadCpu);
  state.counters["restore_per_fresh_load"] = Median(freshRatio);
  state.counters["peak_empty_MiB"] = Median(peakEmpty);
  state.counters["peak_tabs_MiB"] = Median(peakTabs);
  state.counters["pixels_MiB"] = (kTabs + 1) * tab_mib();
  state.counters["peak_per_pixels"] = Median(peakRatio);
}

BENCHMARK(startup_with_saved_tabs)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == kLoadFlag) return load_and_hold(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
