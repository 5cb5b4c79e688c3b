// Palette generation speed and quality on synthetic charts and photos of
// 500 x 500 and 2000 x 2000 at 16, 40 and 80 colours.
//
// In process: GenerateCentroids (recolouring included) against libimagequant
// at its default speed (quantize and remap, no dithering), alternated on the
// same picture with the same worker count; the rows give the median of the
// paired time ratios and, as ours_de / peer_de, the mean CIEDE2000 between
// every input pixel and the colour it got.
// Whole process: this program run as a quantizer (PNG in, PNG out) against
// pngquant --nofs, both from the same PNG file.
//
// libimagequant and pngquant use OpenMP; the program restarts itself with
// OMP_WAIT_POLICY=passive (idle workers sleep instead of spinning, which on a
// loaded machine costs a spinning peer many times its work) and
// OMP_NUM_THREADS set to the processors it may run on (taskset), unless they
// are set already; our side gets the same count of workers.
#include <benchmark/benchmark.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/extension/palette/lab_table_bytes.hpp"
#include "../tests/extension/palette/thread_catalogue.hpp"
#include "api/palette.h"
#include "core/args.hpp"
#include "core/parallel.hpp"
#include "paired.hpp"
#include "palette_quality.hpp"

#ifdef TAVRIN_HAVE_IMAGEQUANT
#include <libimagequant.h>
#endif

namespace {

using tavrin::ext::Block;
namespace tb = tavrin::bench;

struct Image {
  std::string name;
  int width, height;
  std::vector<uint8_t> px;
};

// A small deterministic generator for the synthetic pictures.
struct Lcg {
  uint64_t s;
  uint32_t next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(s >> 33);
  }
};

// A chart: blobs (jittered-grid Voronoi cells) of flat colours with a few
// dark outline strokes, as a converted stitch chart looks.
Image Chart(int w, int h, std::size_t colourCount = 60) {
  Lcg rng{static_cast<uint64_t>(w) * 7919};
  std::vector<std::array<uint8_t, 3>> colours(colourCount);
  for (auto& c : colours) c = {uint8_t(rng.next()), uint8_t(rng.next()), uint8_t(rng.next())};
  const int cell = 20, gw = (w + cell - 1) / cell, gh = (h + cell - 1) / cell;
  struct Seed {
    int x, y, colour;
  };
  std::vector<Seed> seeds(std::size_t(gw) * gh);
  for (int gy = 0; gy < gh; ++gy)
    for (int gx = 0; gx < gw; ++gx)
      seeds[gy * gw + gx] = {gx * cell + int(rng.next() % cell), gy * cell + int(rng.next() % cell),
                             int(rng.next() % colours.size())};
  Image img{"chart" + std::to_string(w), w, h, std::vector<uint8_t>(std::size_t(w) * h * 4)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int best = 0;
      long bestD = -1;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int gx = x / cell + dx, gy = y / cell + dy;
          if (gx < 0 || gy < 0 || gx >= gw || gy >= gh) continue;
          const Seed& s = seeds[gy * gw + gx];
          const long d = long(s.x - x) * (s.x - x) + long(s.y - y) * (s.y - y);
          if (bestD < 0 || d < bestD) bestD = d, best = s.colour;
        }
      const bool stroke = (x + 2 * y) % 97 == 0 || (3 * x - y + 1000) % 131 == 0;
      uint8_t* p = &img.px[(std::size_t(y) * w + x) * 4];
      const auto& c = stroke ? std::array<uint8_t, 3>{20, 20, 24} : colours[best];
      p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
    }
  return img;
}

// A photo: smooth colour fields, soft discs and sensor-like noise, at a
// scale that follows the picture's size.
Image Photo(int w, int h) {
  Lcg rng{12345};
  const double s = w / 2000.0;
  Image img{"photo" + std::to_string(w), w, h, std::vector<uint8_t>(std::size_t(w) * h * 4)};
  struct Disc {
    double x, y, r;
    double c[3];
  };
  std::vector<Disc> discs(24);
  for (auto& d : discs)
    d = {double(rng.next() % w), double(rng.next() % h), s * (40.0 + rng.next() % 220),
         {double(rng.next() % 256), double(rng.next() % 256), double(rng.next() % 256)}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = x / s, v = y / s;
      double c[3] = {128 + 100 * std::sin(u / 170.0 + v / 310.0), 128 + 90 * std::sin(v / 130.0 - u / 420.0 + 1),
                     128 + 80 * std::sin((u + v) / 250.0 + 2)};
      for (const Disc& d : discs) {
        const double dist = std::hypot(x - d.x, y - d.y);
        const double t = std::clamp((d.r - dist) / (12.0 * s), 0.0, 1.0) * 0.85;
        for (int k = 0; k < 3; ++k) c[k] = c[k] * (1 - t) + d.c[k] * t;
      }
      uint8_t* p = &img.px[(std::size_t(y) * w + x) * 4];
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::clamp(c[k] + int(rng.next() % 25) - 12, 0.0, 255.0));
      p[3] = 255;
    }
  return img;
}

const std::vector<Image>& Images() {
  static const std::vector<Image> images = {Chart(500, 500), Photo(500, 500), Chart(2000, 2000), Photo(2000, 2000)};
  return images;
}

// One GenerateCentroids call that recolours `px` (the main layer) in place.
double Generate(std::vector<uint8_t>& px, int w, int h, int colours) {
  std::vector<uint8_t> block(68, 0), records(std::size_t(colours) * 80);
  Block b(block.data());
  b.set_i32(0, -5);
  b.set_i32(4, colours);
  b.set_u8(10, 1);
  b.set_i32(12, w);
  b.set_i32(16, h);
  b.set_u64(20, reinterpret_cast<uintptr_t>(px.data()));
  b.set_u64(60, reinterpret_cast<uintptr_t>(records.data()));
  return GenerateCentroids(block.data());
}

#ifdef TAVRIN_HAVE_IMAGEQUANT
// libimagequant at its default speed: the palette and the remapped indices,
// no dithering; `rgba` (when given) gets the remapped colours.
bool Libimagequant(const Image& img, int colours, std::vector<uint8_t>& indices, std::vector<uint8_t>* rgba) {
  liq_attr* attr = liq_attr_create();
  liq_set_max_colors(attr, colours);
  liq_image* image = liq_image_create_rgba(attr, img.px.data(), img.width, img.height, 0);
  liq_result* result = nullptr;
  bool ok = image != nullptr && liq_image_quantize(image, attr, &result) == LIQ_OK;
  if (ok) {
    liq_set_dithering_level(result, 0);
    indices.resize(std::size_t(img.width) * img.height);
    ok = liq_write_remapped_image(result, image, indices.data(), indices.size()) == LIQ_OK;
    if (ok && rgba != nullptr) {
      const liq_palette* palette = liq_get_palette(result);
      rgba->resize(img.px.size());
      for (std::size_t i = 0; i < indices.size(); ++i) {
        const liq_color& c = palette->entries[indices[i]];
        (*rgba)[i * 4] = c.r, (*rgba)[i * 4 + 1] = c.g, (*rgba)[i * 4 + 2] = c.b, (*rgba)[i * 4 + 3] = c.a;
      }
    }
  }
  if (result != nullptr) liq_result_destroy(result);
  if (image != nullptr) liq_image_destroy(image);
  liq_attr_destroy(attr);
  return ok;
}

void BM_Palette_vs_libimagequant(benchmark::State& state) {
  const Image& img = Images()[state.range(0)];
  const int colours = int(state.range(1));
  std::vector<uint8_t> px, indices;
  bool ok = true;
  tb::RunPaired(
      state, [&] { px = img.px; },
      [&] { return tb::Measure([&] { ok = Generate(px, img.width, img.height, colours) >= 1 && ok; }); },
      [&] { return tb::Measure([&] { ok = Libimagequant(img, colours, indices, nullptr) && ok; }); });
  if (!ok) state.SkipWithError("a palette failed");
  px = img.px;
  Generate(px, img.width, img.height, colours);
  std::vector<uint8_t> theirs;
  Libimagequant(img, colours, indices, &theirs);
  state.counters["ours_de"] = bench_quality::Compare(img.px, px).mean;
  state.counters["peer_de"] = bench_quality::Compare(img.px, theirs).mean;
  state.SetLabel(img.name + ", " + std::to_string(colours) + " colours");
}
BENCHMARK(BM_Palette_vs_libimagequant)
    ->ArgsProduct({{0, 1, 2, 3}, {16, 40, 80}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif

// The program's own call on a chart's stitch layers: a 200 x 150 chart of 44
// colours drawn at 8 x 8 pixels a stitch (1600 x 1200) as the main layer,
// the partial and back layers of the same size and empty, 40 colours snapped
// to the thread catalogue, every layer recoloured (what Edit Colors asks).
// No peer does this call: the row gives the medians of wall and CPU time
// over the runs (TAVRIN_BENCH_PAIRS, 15 by default) and a checksum of the
// records and the recoloured main layer, which a change of speed must keep.
void BM_PaletteCall_ChartLayers(benchmark::State& state) {
  static const Image stitches = Chart(200, 150, 44);
  constexpr int kScale = 8, w = 200 * kScale, h = 150 * kScale, colours = 40;
  std::vector<uint8_t> main(std::size_t(w) * h * 4), partial(main.size(), 0), back(main.size(), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      std::memcpy(&main[(std::size_t(y) * w + x) * 4], &stitches.px[(std::size_t(y / kScale) * 200 + x / kScale) * 4],
                  4);
  std::vector<uint8_t> px, block(TAVRIN_PALETTE_GENERATE_LONG_SIZE, 0),
      records(std::size_t(colours) * TAVRIN_PALETTE_RECORD_LONG_SIZE);
  Block b(block.data());
  b.set_i32(TAVRIN_PALETTE_GENERATE_MARKER, TAVRIN_PALETTE_GENERATE_LONG_MARKER);
  b.set_i32(TAVRIN_PALETTE_GENERATE_CENTROID_COUNT, colours);
  b.set_u8(TAVRIN_PALETTE_GENERATE_USE_DMC, 1);
  b.set_u8(TAVRIN_PALETTE_GENERATE_RECOLOR, 1);
  const std::array<uint8_t*, 3> layers = {nullptr, partial.data(), back.data()};
  for (int l = 0; l < 3; ++l) {
    const std::size_t at = TAVRIN_PALETTE_GENERATE_LAYERS + TAVRIN_PALETTE_LAYER_SIZE * std::size_t(l);
    b.set_i32(at, w);
    b.set_i32(at + 4, h);
    if (l > 0) b.set_u64(at + 8, reinterpret_cast<uintptr_t>(layers[l]));
  }
  b.set_u64(TAVRIN_PALETTE_GENERATE_RECORDS, reinterpret_cast<uintptr_t>(records.data()));
  bool ok = true;
  const auto call = [&] {
    px = main;
    b.set_u64(TAVRIN_PALETTE_GENERATE_LAYERS + 8, reinterpret_cast<uintptr_t>(px.data()));
    return tb::Measure([&] { ok = GenerateCentroids(block.data()) >= 1 && ok; });
  };
  call();  // warm-up
  std::vector<double> wall, cpu;
  for (int i = tb::PairsFromEnvironment(15); i > 0; --i) {
    const tb::Usage u = call();
    wall.push_back(u.wallMs);
    cpu.push_back(u.cpuMs);
  }
  if (!ok) state.SkipWithError("the palette call failed");
  uint64_t sum = 1469598103934665603ull;
  for (const std::vector<uint8_t>* bytes : {&records, &px})
    for (const uint8_t byte : *bytes) sum = (sum ^ byte) * 1099511628211ull;
  for (auto _ : state) state.SetIterationTime(tb::Median(wall) / 1e3);
  state.counters["cpu_ms"] = tb::Median(cpu);
  state.counters["wall_ms"] = tb::Median(wall);
  state.counters["checksum"] = double(sum % 1000000007ull);
  state.SetLabel("chart 1600x1200 x 3 layers, 44 colours -> 40 threads");
}
BENCHMARK(BM_PaletteCall_ChartLayers)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Whole process against whole process: this program as a quantizer and
// pngquant, the same PNG in, a PNG out.
void BM_PaletteProcess_vs_pngquant(benchmark::State& state) {
  if (!bench_quality::HavePngquant()) {
    state.SkipWithError("pngquant is not installed (scripts/install-bench-deps)");
    return;
  }
  const Image& img = Images()[state.range(0)];
  const std::string colours = std::to_string(state.range(1));
  if (!stbi_write_png("in.png", img.width, img.height, 4, img.px.data(), img.width * 4)) {
    state.SkipWithError("cannot write the input");
    return;
  }
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  bool ok = true;
  const auto run = [&](const std::vector<std::string>& argv) {
    const tb::ProcessRun r = tb::RunProcess(argv);
    ok = ok && r.ok;
    return r.usage;
  };
  tb::RunPaired(
      state, [] {}, [&] { return run({self, "--quantize", colours, "in.png", "ours.png"}); },
      [&] { return run({"/usr/bin/pngquant", colours, "--nofs", "--force", "--output", "theirs.png", "in.png"}); },
      9);
  if (!ok) state.SkipWithError("a quantizer failed");
  state.SetLabel(img.name + ", " + colours + " colours");
}
BENCHMARK(BM_PaletteProcess_vs_pngquant)
    ->ArgsProduct({{0, 1, 2, 3}, {40}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The quantizer of the whole-process rows: PNG in, GenerateCentroids with
// recolouring, PNG out.
int Quantize(int colours, const char* in, const char* out) {
  int w = 0, h = 0, channels = 0;
  unsigned char* data = stbi_load(in, &w, &h, &channels, 4);
  if (data == nullptr) return 1;
  std::vector<uint8_t> px(data, data + std::size_t(w) * h * 4);
  stbi_image_free(data);
  if (Generate(px, w, h, colours) < 1) return 1;
  return stbi_write_png(out, w, h, 4, px.data(), w * 4) ? 0 : 1;
}

// The thread catalogue files from the test data's copy of the program's
// catalogue.
void WriteThreadCatalogue() {
  const auto files = tavrin::test::ThreadFileBytes(
      tavrin::test::CatalogueThreadsFrom(std::string(TAVRIN_SOURCE_DIR) + "/tests/data/palette/dmc_threads.csv"));
  std::ofstream(TAVRIN_PALETTE_THREAD_COLOURS_FILE, std::ios::binary) << files.colours;
  std::ofstream(TAVRIN_PALETTE_THREAD_NAMES_FILE, std::ios::binary) << files.names;
}

// Our workers: as many as OpenMP's threads (OMP_NUM_THREADS), in process and
// in the quantizer runs alike.
void UseOpenMpThreadCount() {
  const char* omp = std::getenv("OMP_NUM_THREADS");
  if (omp != nullptr && std::atoi(omp) > 0) tavrin::ext::SetProcessorCountForTesting(unsigned(std::atoi(omp)), true);
}

}  // namespace

int main(int argc, char** argv) {
  UseOpenMpThreadCount();
  if (argc == 5 && std::strcmp(argv[1], "--quantize") == 0) return Quantize(std::atoi(argv[2]), argv[3], argv[4]);
  tb::RestartWithSleepingOpenMpWorkers(argv);
  // The data files are read from the current folder: work in a private one.
  const auto previous = std::filesystem::current_path();
  std::string folder = (std::filesystem::temp_directory_path() / "tavrin-bench-palette-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return 1;
  std::filesystem::current_path(folder);
  {
    const auto& table = tavrin::test::LabTableBytes();
    std::ofstream(TAVRIN_COLOUR_LAB_TABLE_FILE, std::ios::binary)
        .write(reinterpret_cast<const char*>(table.data()), std::streamsize(table.size()));
    WriteThreadCatalogue();
  }
  Images();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
  return 0;
}
