// Palette generation speed and quality on synthetic charts and a photo.
// Google Benchmark times GenerateCentroids (recolouring included); afterwards a
// table gives, per image and colour count, the time of one call and the mean
// and largest CIEDE2000 between every input pixel and the colour it got, side
// by side with pngquant (no dithering, same colour count) when it is
// installed. pngquant's time is that of its whole process, PNG decoding and
// encoding included.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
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
#include "api/palette.h"
#include "core/args.hpp"
#include "palette_quality.hpp"

namespace {

using tavrin::ext::Block;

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

// A chart: blobs (jittered-grid Voronoi cells) of 60 flat colours with a few
// dark outline strokes, as a converted stitch chart looks.
Image Chart(int w, int h) {
  Lcg rng{static_cast<uint64_t>(w) * 7919};
  std::vector<std::array<uint8_t, 3>> colours(60);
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
  Image img{"chart " + std::to_string(w) + "x" + std::to_string(h), w, h, std::vector<uint8_t>(std::size_t(w) * h * 4)};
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

// A photo: smooth colour fields, soft discs and sensor-like noise.
Image Photo(int w, int h) {
  Lcg rng{12345};
  Image img{"photo " + std::to_string(w) + "x" + std::to_string(h), w, h, std::vector<uint8_t>(std::size_t(w) * h * 4)};
  struct Disc {
    double x, y, r;
    double c[3];
  };
  std::vector<Disc> discs(24);
  for (auto& d : discs)
    d = {double(rng.next() % w), double(rng.next() % h), 40.0 + rng.next() % 220,
         {double(rng.next() % 256), double(rng.next() % 256), double(rng.next() % 256)}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double c[3] = {128 + 100 * std::sin(x / 170.0 + y / 310.0), 128 + 90 * std::sin(y / 130.0 - x / 420.0 + 1),
                     128 + 80 * std::sin((x + y) / 250.0 + 2)};
      for (const Disc& d : discs) {
        const double dist = std::hypot(x - d.x, y - d.y);
        const double t = std::clamp((d.r - dist) / 12.0, 0.0, 1.0) * 0.85;
        for (int k = 0; k < 3; ++k) c[k] = c[k] * (1 - t) + d.c[k] * t;
      }
      uint8_t* p = &img.px[(std::size_t(y) * w + x) * 4];
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::clamp(c[k] + int(rng.next() % 25) - 12, 0.0, 255.0));
      p[3] = 255;
    }
  return img;
}

const std::vector<Image>& Images() {
  static const std::vector<Image> images = {Chart(250, 250), Chart(500, 500), Photo(2000, 1500)};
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

void BM_GenerateCentroids(benchmark::State& state) {
  const Image& img = Images()[state.range(0)];
  const int colours = int(state.range(1));
  std::vector<uint8_t> px;
  for (auto _ : state) {
    state.PauseTiming();
    px = img.px;
    state.ResumeTiming();
    if (Generate(px, img.width, img.height, colours) < 1) state.SkipWithError("GenerateCentroids failed");
  }
  state.SetLabel(img.name + ", " + std::to_string(colours) + " colours");
}
// CPU time is that of the whole process (all worker threads).
BENCHMARK(BM_GenerateCentroids)
    ->ArgsProduct({{0, 1}, {16, 40, 80}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_GenerateCentroids)
    ->ArgsProduct({{2}, {16, 40, 80}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3);

using bench_quality::Compare;
using bench_quality::HavePngquant;
using bench_quality::Quality;

bool RunPngquant(const Image& img, int colours, double& ms, std::vector<uint8_t>& out) {
  return bench_quality::RunPngquant(img.px, img.width, img.height, colours, ms, out);
}

void PrintQualityTable() {
  const bool peer = HavePngquant();
  std::printf("\n%-18s %7s | %10s %9s %9s", "image", "colours", "Tavrin ms", "mean dE00", "max dE00");
  if (peer) std::printf(" | %12s %9s %9s", "pngquant ms", "mean dE00", "max dE00");
  std::printf("\n");
  for (const Image& img : Images()) {
    for (int colours : {16, 40, 80}) {
      std::vector<uint8_t> px = img.px;
      const auto start = std::chrono::steady_clock::now();
      const double n = Generate(px, img.width, img.height, colours);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      const Quality q = Compare(img.px, px);
      std::printf("%-18s %7d | %10.1f %9.3f %9.3f", img.name.c_str(), colours, ms, q.mean, q.max);
      if (n < 1) std::printf(" (failed)");
      if (peer) {
        double pms = 0;
        std::vector<uint8_t> out;
        if (RunPngquant(img, colours, pms, out)) {
          const Quality pq = Compare(img.px, out);
          std::printf(" | %12.1f %9.3f %9.3f", pms, pq.mean, pq.max);
        } else {
          std::printf(" | %12s", "failed");
        }
      }
      std::printf("\n");
    }
  }
  if (!peer) std::printf("(pngquant is not installed: no comparison)\n");
}

}  // namespace

int main(int argc, char** argv) {
  // The data files are read from the current folder: work in a private one.
  const auto previous = std::filesystem::current_path();
  std::string folder = (std::filesystem::temp_directory_path() / "tavrin-bench-palette-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return 1;
  std::filesystem::current_path(folder);
  {
    const auto& table = tavrin::test::LabTableBytes();
    std::ofstream(TAVRIN_COLOUR_LAB_TABLE_FILE, std::ios::binary)
        .write(reinterpret_cast<const char*>(table.data()), std::streamsize(table.size()));
  }
  Images();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // TAVRIN_BENCH_NO_TABLE=1 leaves out the quality table (for profiling).
  if (std::getenv("TAVRIN_BENCH_NO_TABLE") == nullptr) PrintQualityTable();
  benchmark::Shutdown();
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
  return 0;
}
