// The Edit Colors preview's compute path on a 500 x 500 chart (about 60 DMC
// threads in blobs, a sparse quarter-stitch layer, back-stitch lines),
// reduced to 40 DMC threads end to end as the preview runs it: the layers
// read into the intermediate layers' pixel copies, the reduction with Use DMC
// in the copies (written into the intermediate surfaces), pruning against the
// copies and the Edit Colors step from them.
// Beside it GenerateCentroids alone on the same three layers. CPU time is that
// of the whole process (all worker threads). Afterwards a table gives the split
// of one run over its four phases, and the quality with Use DMC off and on:
// the mean CIEDE2000 per opaque full stitch between the result and the
// original, beside pngquant (40 colours, no dithering) on the full-stitch
// layer when it is installed.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/compress.h"
#include "api/palette.h"
#include "ext/compress.hpp"
#include "ext/palette.hpp"
#include "palette/catalogue.hpp"
#include "palette/colour_reduction.hpp"
#include "palette/edit_colors_history.hpp"
#include "palette/lookup_tables.hpp"
#include "palette/palette_apply.hpp"
#include "palette_quality.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/files.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "shell/controller.hpp"

namespace {

using tavrin::Controller;
using tavrin::ImageTab;

constexpr int kStitches = 500, kColours = 40;

struct Lcg {
  uint64_t s;
  uint32_t next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(s >> 33);
  }
};

uint32_t opaque(double colour) { return static_cast<uint32_t>(colour) | 0xFF000000u; }

struct Chart {
  std::vector<uint8_t> main, part, back;  // RGBA
};

// Blobs (jittered-grid Voronoi cells) of 60 catalogue threads; a quarter
// stitch in about one cell in 30; back-stitch lines along every 23rd row and
// 31st column of stitches, in a dark thread.
Chart MakeChart(const tavrin::CatalogueState& cat) {
  Lcg rng{2026};
  const int64_t n = rt::ds_list_size(cat.listDmcColors);
  std::vector<uint32_t> threads;
  for (int k = 0; k < 60; ++k) threads.push_back(opaque(rt::as_number(rt::ds_list_find_value(cat.listDmcColors, k * n / 60))));
  const int w = kStitches, cell = 18, gw = (w + cell - 1) / cell;
  struct Seed {
    int x, y;
    uint32_t colour;
  };
  std::vector<Seed> seeds(std::size_t(gw) * gw);
  for (int gy = 0; gy < gw; ++gy)
    for (int gx = 0; gx < gw; ++gx)
      seeds[gy * gw + gx] = {gx * cell + int(rng.next() % cell), gy * cell + int(rng.next() % cell),
                             threads[rng.next() % threads.size()]};
  Chart c{std::vector<uint8_t>(std::size_t(w) * w * 4), std::vector<uint8_t>(std::size_t(4) * w * w * 4),
          std::vector<uint8_t>(std::size_t(64) * w * w * 4)};
  auto put = [](std::vector<uint8_t>& px, std::size_t i, uint32_t v) {
    for (int k = 0; k < 4; ++k) px[i * 4 + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  for (int y = 0; y < w; ++y)
    for (int x = 0; x < w; ++x) {
      long best = -1;
      uint32_t colour = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int gx = x / cell + dx, gy = y / cell + dy;
          if (gx < 0 || gy < 0 || gx >= gw || gy >= gw) continue;
          const Seed& s = seeds[gy * gw + gx];
          const long d = long(s.x - x) * (s.x - x) + long(s.y - y) * (s.y - y);
          if (best < 0 || d < best) best = d, colour = s.colour;
        }
      put(c.main, std::size_t(y) * w + x, colour);
    }
  for (int q = 0; q < w * w / 30; ++q) {
    const int x = int(rng.next() % (2 * w)), y = int(rng.next() % (2 * w));
    put(c.part, std::size_t(y) * 2 * w + x, threads[rng.next() % threads.size()]);
  }
  const uint32_t dark = opaque(rt::as_number(rt::ds_map_find_value(cat.mapDmcNamesToColors, "310")));
  const int bw = 8 * w;
  for (int y = 0; y < bw; ++y)
    for (int x = 0; x < bw; ++x)
      if (((y / 8) % 23 == 0 && y % 8 == 0) || ((x / 8) % 31 == 0 && x % 8 == 0)) put(c.back, std::size_t(y) * bw + x, dark);
  return c;
}

rt::Surface SurfaceOf(int w, int h, const std::vector<uint8_t>& px) {
  rt::Surface s = rt::surface_create(w, h);
  rt::Buffer b = rt::buffer_create(int64_t(px.size()), rt::buffer_fixed, 1);
  std::copy(px.begin(), px.end(), static_cast<uint8_t*>(rt::buffer_get_address(b)));
  rt::buffer_mark_written(b, 0, int64_t(px.size()));
  rt::buffer_set_surface(b, s, 0);
  rt::buffer_delete(b);
  return s;
}

std::vector<uint8_t> PixelsOf(rt::Surface s) {
  const int64_t n = int64_t(rt::surface_get_width(s)) * rt::surface_get_height(s) * 4;
  rt::Buffer b = rt::buffer_create(n, rt::buffer_fixed, 1);
  rt::buffer_get_surface(b, s, 0);
  const auto* p = static_cast<const uint8_t*>(rt::buffer_get_address(b));
  std::vector<uint8_t> out(p, p + n);
  rt::buffer_delete(b);
  return out;
}

// The program's state for one image tab holding the chart, with the data
// files the library reads in a private current folder.
struct World {
  std::string folder;
  std::filesystem::path previous;
  Controller control;
  Chart chart;

  World() {
    rt::gfx::reset();
    rt::loop_use_graphics();
    rt::game_start(rt::GameOptions{}, {});
    tavrin::program().control = &control;
    tavrin::ext_compress_buffers.bind(&CompressBuffers);
    tavrin::ext_generate_centroids.bind(&GenerateCentroids);
    tavrin::ext_execute_centroids_lab.bind(&ExecuteCentroidsLab);
    previous = std::filesystem::current_path();
    folder = (std::filesystem::temp_directory_path() / "tavrin-bench-reduction-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) std::abort();
    folder += "/";
    const std::string bin = rt::working_directory() + "../bin/";
    tavrin::build_dmc_catalogue(control.catalogue, bin + tavrin::kSwatchSheetFile);
    tavrin::write_dmc_data_files(control.catalogue, folder);
    tavrin::create_lab_lookup_table(folder);
    std::filesystem::current_path(folder);
    chart = MakeChart(control.catalogue);
    ImageTab& t = tab();
    t.imageMainStitchWidth = t.imageMainStitchHeight = kStitches;
    t.imagePartialStitchWidth = t.imagePartialStitchHeight = 2 * kStitches;
    t.imageBackStitchWidth = t.imageBackStitchHeight = 8 * kStitches;
    t.surfImageMainStitch = SurfaceOf(kStitches, kStitches, chart.main);
    t.surfImagePartialStitch = SurfaceOf(2 * kStitches, 2 * kStitches, chart.part);
    t.surfImageBackStitch = SurfaceOf(8 * kStitches, 8 * kStitches, chart.back);
    tavrin::reset_palette_tab(control.palette[0]);
    control.colorPicker.mapMyStash = rt::ds_map_create();
  }
  // Leaves the private folder (the world itself lives to the process's end).
  void Leave() {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
  }
  ImageTab& tab() { return control.image[0]; }
  int size(int i) const { return i == 0 ? kStitches : i == 1 ? 2 * kStitches : 8 * kStitches; }

  // The preview's copies: each layer read straight into the pixel copy of
  // its intermediate layer; working surfaces and pixel copies of the right
  // size are reused, as the preview reuses them.
  void Copies() {
    ImageTab& t = tab();
    const rt::Surface layers[3] = {t.surfImageMainStitch, t.surfImagePartialStitch, t.surfImageBackStitch};
    for (int i = 0; i < 3; ++i) {
      const int64_t bytes = int64_t(size(i)) * size(i) * 4;
      if (!rt::surface_exists(t.surfImageIntermediateStitch[i]))
        t.surfImageIntermediateStitch[i] = rt::surface_create(size(i), size(i));
      if (!rt::buffer_exists(t.buffImageIntermediateStitch[i]))
        t.buffImageIntermediateStitch[i] = rt::buffer_create(bytes, rt::buffer_fixed, 1);
      rt::buffer_get_surface(t.buffImageIntermediateStitch[i], layers[i], 0);
    }
  }
  void Generate(bool useDmc) {
    tavrin::image_generate_centroids_in_pixel_copies(control.image[control.projectState.tabIndex],
                                                     control.colorPicker, kColours, useDmc, false);
  }
  void Prune() {
    tavrin::image_prune_centroids_to_pixel_copies(control.image[control.projectState.tabIndex]);
  }
  void Step() {
    tavrin::image_edit_colors_add_step_from_pixel_copies(control.image[control.projectState.tabIndex],
                                                         control.palette[control.projectState.tabIndex],
                                                         control.colorPicker);
  }
};

World& world() {
  static World* w = new World();  // lives to the end of the process
  return *w;
}

void BM_PreviewCompute(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    state.PauseTiming();
    tavrin::image_edit_colors_clear_undo_redo(w.control.palette[w.control.projectState.tabIndex]);
    state.ResumeTiming();
    w.Copies();
    w.Generate(true);
    w.Prune();
    w.Step();
  }
  state.SetLabel("500 x 500 chart to 40 DMC threads, copies + export + prune + history step");
}
BENCHMARK(BM_PreviewCompute)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(5);

// GenerateCentroids alone on copies of the same three layers, with Use DMC
// and the same empty stash.
void BM_GenerateCentroidsAlone(benchmark::State& state) {
  World& w = world();
  std::vector<uint8_t> layers[3];
  std::vector<uint8_t> block(TAVRIN_PALETTE_GENERATE_LONG_SIZE), records(std::size_t(kColours) * TAVRIN_PALETTE_RECORD_LONG_SIZE);
  for (auto _ : state) {
    state.PauseTiming();
    layers[0] = w.chart.main, layers[1] = w.chart.part, layers[2] = w.chart.back;
    rt::Buffer b = rt::buffer_create(int64_t(block.size()), rt::buffer_fixed, 1);
    tavrin::ext::GenerateCentroidsArgs a;
    a.centroidCount = kColours;
    a.useDmc = true;
    for (int i = 0; i < 3; ++i) a.layers[i] = {w.size(i), w.size(i), layers[i].data()};
    a.records = records.data();
    a.substituteTolerance = 10;
    tavrin::ext::write_generate_centroids(b, a);
    std::copy_n(static_cast<uint8_t*>(rt::buffer_get_address(b)), block.size(), block.begin());
    rt::buffer_delete(b);
    state.ResumeTiming();
    if (GenerateCentroids(block.data()) < 1) state.SkipWithError("GenerateCentroids failed");
  }
  state.SetLabel("the same three layers, Use DMC");
}
BENCHMARK(BM_GenerateCentroidsAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(5);

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void PrintSplitAndQuality() {
  World& w = world();
  struct Phase {
    const char* name;
    double wall = 0, cpu = 0;
  } phases[4] = {{"copies"}, {"reduction in the pixel copies"}, {"prune"}, {"history step"}};
  constexpr int kRuns = 3;
  for (int run = 0; run < kRuns; ++run) {
    tavrin::image_edit_colors_clear_undo_redo(w.control.palette[w.control.projectState.tabIndex]);
    auto timed = [&](Phase& p, auto fn) {
      const auto start = std::chrono::steady_clock::now();
      const double cpu = ProcessCpuMs();
      fn();
      p.cpu += (ProcessCpuMs() - cpu) / kRuns;
      p.wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kRuns;
    };
    timed(phases[0], [&] { w.Copies(); });
    timed(phases[1], [&] { w.Generate(true); });
    timed(phases[2], [&] { w.Prune(); });
    timed(phases[3], [&] { w.Step(); });
  }
  std::printf("\nSplit of one preview compute (mean of %d runs):\n%-36s %10s %10s\n", kRuns, "phase", "wall ms", "CPU ms");
  for (const Phase& p : phases) std::printf("%-36s %10.1f %10.1f\n", p.name, p.wall, p.cpu);

  const bool peer = bench_quality::HavePngquant();
  std::printf("\nQuality: mean CIEDE2000 per opaque full stitch, 40 colours\n%-22s %10s %10s %8s\n", "", "mean dE00",
              "max dE00", "colours");
  double pngquantMean = -1;
  if (peer) {
    double ms = 0;
    std::vector<uint8_t> out;
    if (bench_quality::RunPngquant(w.chart.main, kStitches, kStitches, kColours, ms, out)) {
      const auto q = bench_quality::Compare(w.chart.main, out, true);
      pngquantMean = q.mean;
      std::printf("%-22s %10.3f %10.3f %8d  (%.1f ms, whole process)\n", "pngquant --nofs", q.mean, q.max, kColours, ms);
    } else {
      std::printf("%-22s failed\n", "pngquant --nofs");
    }
  } else {
    std::printf("(pngquant is not installed: no comparison; scripts/install-bench-deps installs it)\n");
  }
  for (bool useDmc : {false, true}) {
    tavrin::image_edit_colors_clear_undo_redo(w.control.palette[w.control.projectState.tabIndex]);
    w.Copies();
    w.Generate(useDmc);
    w.Prune();
    const auto q = bench_quality::Compare(w.chart.main, PixelsOf(w.tab().surfImageIntermediateStitch[0]), true);
    const int64_t n = rt::ds_list_size(w.control.image[0].listCentroids);
    std::printf("%-22s %10.3f %10.3f %8lld", useDmc ? "Tavrin, Use DMC on" : "Tavrin, Use DMC off", q.mean, q.max,
                static_cast<long long>(n));
    if (pngquantMean > 0)
      std::printf("  %.2fx pngquant (target %s %.2fx)", q.mean / pngquantMean, "at most", useDmc ? 1.25 : 1.0);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  world();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // TAVRIN_BENCH_NO_TABLE=1 leaves out the split and quality tables.
  if (std::getenv("TAVRIN_BENCH_NO_TABLE") == nullptr) PrintSplitAndQuality();
  benchmark::Shutdown();
  world().Leave();
  return 0;
}
