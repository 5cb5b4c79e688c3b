// A settings round trip (encode, write, read, decode) with thread stashes of
// growing size: the time per stash entry should stay flat.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "rt/core.hpp"
#include "shell/settings.hpp"

namespace {

void use_private_save_area() {
  // The static initialiser runs once per process, so the runs for all entry counts share one
  // folder.
  static const bool done = [] {
    // A writable array, because mkdtemp replaces the X's in place; setenv then copies the result.
    char tmpl[] = "/tmp/tavrin-bench-settings-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return false;
    ::setenv("TAVRIN_SAVE_AREA", tmpl, 1);
    rt::directory_create("Settings");
    return true;
  }();
  (void)done;
}

void BM_SettingsRoundTrip(benchmark::State& state) {
  use_private_save_area();
  const int64_t entries = state.range(0);
  rt::DsMap stash = rt::ds_map_create();
  // Keys run from 100000 to at most 199999, so all have six digits at every size; values cycle
  // through 1 to 7.
  for (int64_t i = 0; i < entries; ++i) rt::ds_map_set(stash, std::to_string(100000 + i), static_cast<double>(i % 7 + 1));
  tavrin::SettingsState s;
  for (auto _ : state) {
    if (!tavrin::save_settings(s, "Chart", 1, stash, false)) state.SkipWithError("the settings file was not written");
    // A new map for each pass, so the size check counts only what this load added.
    rt::DsMap back = rt::ds_map_create();
    tavrin::load_settings(s, back);
    if (rt::ds_map_size(back) != entries) state.SkipWithError("the stash did not read back");
    rt::ds_map_destroy(back);
  }
  rt::ds_map_destroy(stash);
  state.SetItemsProcessed(state.iterations() * entries);
}
// CPU time is taken over all the process's threads, not just the benchmark's own.
BENCHMARK(BM_SettingsRoundTrip)->Arg(1000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
