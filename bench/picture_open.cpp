// Opening a 4000 x 3000 camera JPEG as the program does (the picture read,
// converted to sRGB and read into the buffer that becomes the layer:
// rt::picture_load) beside
// libjpeg-turbo decoding the same file alone into RGBA. Each iteration runs
// both, in alternating order; "cpu_ratio" and "wall_ratio" are the medians of
// the paired ratios ours / libjpeg-turbo, CPU being the time of every thread
// of the process. Cases: an sRGB photo with an EXIF block (orientation 1), the
// same photo carrying a Display P3 profile (a real conversion), and a phone
// portrait (EXIF orientation 6) in sRGB.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "api/colour.h"
#include "platform/imaging/fixtures.hpp"
#include "ext/colour.hpp"
#include "project/open_file.hpp"
#include "rt/buffer.hpp"
#include "rt/picture_info.hpp"
#include "temp_folder.hpp"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// A photograph-like scene: gradients, edges and noise, saved as a camera
// does (quality 92, 2x2 chroma subsampling) with an EXIF block.
void write_photo(const std::string& path, const std::vector<unsigned char>& profile, int orientation) {
  tavrin::test::JpegSpec spec;
  spec.width = kWidth;
  spec.height = kHeight;
  spec.pixels.resize(std::size_t{kWidth} * kHeight * 3);
  uint32_t s = 7;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      s = s * 1664525u + 1013904223u;
      const int n = static_cast<int>((s >> 26) & 15) - 8;
      unsigned char* p = &spec.pixels[(std::size_t{static_cast<unsigned>(y)} * kWidth + x) * 3];
      const bool disc = (x - 2800) * (x - 2800) + (y - 900) * (y - 900) < 400 * 400;
      p[0] = static_cast<unsigned char>(std::clamp((disc ? 240 : 40 + x * 150 / kWidth) + n, 0, 255));
      p[1] = static_cast<unsigned char>(std::clamp((disc ? 200 : 90 + y * 120 / kHeight) + n, 0, 255));
      p[2] = static_cast<unsigned char>(std::clamp((disc ? 60 : 220 - y * 160 / kHeight) + n, 0, 255));
    }
  spec.profile = profile;
  spec.exif = tavrin::test::exif_block(orientation);
  spec.quality = 92;
  spec.fullChroma = false;
  if (!tavrin::test::write_jpeg(path, spec)) std::abort();
}

std::vector<unsigned char> display_p3_profile() {
  using namespace tavrin::test;
  return rgb_profile({{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}}, srgb_curve(), L"Display P3");
}

// libjpeg-turbo alone: the whole file decoded into one RGBA picture.
std::size_t decode_alone(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) std::abort();
  jpeg_decompress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  std::vector<unsigned char> rgba(std::size_t{info.output_width} * info.output_height * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[4];
    for (int i = 0; i < 4; ++i)
      rows[i] = &rgba[std::size_t{std::min(info.output_scanline + i, info.output_height - 1)} * info.output_width * 4];
    jpeg_read_scanlines(&info, rows, 4);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  benchmark::DoNotOptimize(rgba.data());
  return rgba.size();
}

struct Usage {
  double cpu = 0, wall = 0;  // ms
};
double now_ms(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
template <class F>
Usage measure(F&& f) {
  const double c0 = now_ms(CLOCK_PROCESS_CPUTIME_ID), w0 = now_ms(CLOCK_MONOTONIC);
  f();
  return {now_ms(CLOCK_PROCESS_CPUTIME_ID) - c0, now_ms(CLOCK_MONOTONIC) - w0};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void open_vs_decode(benchmark::State& state, const std::vector<unsigned char>& profile, int orientation,
                    const char* name) {
  const std::string& dir = bench::temp_folder("bench-picture-open");
  ::setenv("TAVRIN_SAVE_AREA", dir.c_str(), 1);
  std::filesystem::create_directories(dir + "Temp/sRGB");
  tavrin::ext_import_converted_srgb.bind(&ConvertImageToSrgb);
  const std::string path = dir + name + ".jpg";
  write_photo(path, profile, orientation);
  std::vector<double> cpu, wall, oursCpu, theirsCpu;
  bool oursFirst = true;
  for (auto _ : state) {
    Usage ours, theirs;
    auto open = [&] {
      ours = measure([&] {
        int w = 0, h = 0;
        rt::Buffer b = rt::picture_load(path, w, h);
        if (w < 1) state.SkipWithError("the picture did not open");
        if (!b.is_none()) rt::buffer_delete(b);
      });
    };
    auto decode = [&] { theirs = measure([&] { decode_alone(path); }); };
    if (oursFirst) {
      open();
      decode();
    } else {
      decode();
      open();
    }
    oursFirst = !oursFirst;
    cpu.push_back(ours.cpu / theirs.cpu);
    wall.push_back(ours.wall / theirs.wall);
    oursCpu.push_back(ours.cpu);
    theirsCpu.push_back(theirs.cpu);
  }
  tavrin::ext_import_converted_srgb.bind(nullptr);
  state.counters["cpu_ratio"] = median(cpu);
  state.counters["wall_ratio"] = median(wall);
  state.counters["ours_cpu_ms"] = median(oursCpu);
  state.counters["libjpeg_cpu_ms"] = median(theirsCpu);
}

void BM_OpenSrgbPhoto(benchmark::State& state) { open_vs_decode(state, {}, 1, "srgb"); }
void BM_OpenDisplayP3Photo(benchmark::State& state) { open_vs_decode(state, display_p3_profile(), 1, "p3"); }
void BM_OpenPortraitPhoto(benchmark::State& state) { open_vs_decode(state, {}, 6, "portrait"); }

BENCHMARK(BM_OpenSrgbPhoto)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenDisplayP3Photo)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenPortraitPhoto)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
