// The ten resampling jobs on a 4000 x 3000 picture with cells 10 and 40, from
// the launch to the poll that reports the end, plus a tuned single-threaded
// box mean of the same picture (stream, average, write) and one streaming
// read of it, to compare the mean job against; ratio rows at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pixels/colour_space/colour_space.hpp"
#include "api/resample.h"
#include "ratio_reporter.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 4000, kHeight = 3000;

// A photo-like picture: gradients, texture noise, hard edges and a
// transparent margin, so the counting methods meet many distinct colours.
std::vector<uint8_t> make_picture() {
  std::vector<uint8_t> px(std::size_t(kWidth) * kHeight * 4);
  uint32_t seed = 2024;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = int(seed >> 28) - 8;
      uint8_t* p = &px[(std::size_t(y) * kWidth + x) * 4];
      const bool stripe = ((x / 97) + (y / 61)) % 3 == 0;
      p[0] = uint8_t(std::clamp(x * 255 / kWidth + noise, 0, 255));
      p[1] = uint8_t(std::clamp((stripe ? 200 : y * 200 / kHeight) + noise, 0, 255));
      p[2] = uint8_t(std::clamp(int(128 + 100 * std::sin(x * 0.01) * std::cos(y * 0.013)) + noise, 0, 255));
      p[3] = (x < 120 || y < 90) ? 0 : 255;
    }
  return px;
}

std::vector<uint8_t> make_lab_table() {
  std::vector<uint8_t> t(tavrin::ext::kLabTableBytes);
  for (int r = 0; r < 64; ++r)
    for (int g = 0; g < 64; ++g)
      for (int b = 0; b < 64; ++b) {
        const auto lab = tavrin::ext::SrgbToLab(uint8_t(4 * r), uint8_t(4 * g), uint8_t(4 * b));
        const int16_t v[3] = {int16_t(std::nearbyint(lab.L * 100)), int16_t(std::nearbyint(lab.a * 100)),
                              int16_t(std::nearbyint(lab.b * 100))};
        std::memcpy(&t[6 * std::size_t(r * 4096 + g * 64 + b)], v, 6);
      }
  return t;
}

// Thread colours on a coarse grid of 8 levels per channel.
std::vector<uint8_t> make_thread_table() {
  std::vector<uint8_t> t(TAVRIN_COLOUR_DMC_TABLE_SIZE);
  for (uint32_t i = 0; i < 262144; ++i) {
    const uint32_t r = ((i >> 12) << 2) | 0x10, g = (((i >> 6) & 63) << 2) | 0x10, b = ((i & 63) << 2) | 0x10;
    const uint32_t v = ((r & 0xF0) << 16) | ((g & 0xF0) << 8) | (b & 0xF0);
    std::memcpy(&t[4 * i], &v, 4);
  }
  return t;
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

// The pristine picture and the tables, written once. Each run hard-links the
// picture as the work file: the job renames its result over the link and
// leaves the picture itself alone.
struct Folder {
  fs::path dir;
  fs::path picture;
  fs::path work;
  Folder() {
    std::string tmpl = (fs::temp_directory_path() / "tavrin-bench-resample-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    dir = tmpl;
    picture = dir / "picture.bin";
    work = dir / TAVRIN_RESAMPLE_WORK_FILE;
    write_file(picture, make_picture());
    write_file(dir / TAVRIN_COLOUR_LAB_TABLE_FILE, make_lab_table());
    write_file(dir / TAVRIN_COLOUR_DMC_TABLE_FILE, make_thread_table());
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void fresh_work_file() const {
    ::unlink(work.c_str());
    if (::link(picture.c_str(), work.c_str()) != 0) std::abort();
  }
};

const Folder& folder() {
  static Folder f;
  return f;
}

using LaunchFn = double (*)(const char*, double, double, double);
using PollFn = double (*)();

// CPU time of the whole process (the job's threads included), in ms.
double process_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void run_method(benchmark::State& state, LaunchFn launch, PollFn poll) {
  const Folder& f = folder();
  const double cell = double(state.range(0));
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    f.fresh_work_file();
    state.ResumeTiming();
    const double cpu0 = process_cpu_ms();
    if (launch(f.work.c_str(), kWidth, kHeight, cell) != 1.0) {
      state.SkipWithError("launch refused");
      return;
    }
    double v;
    while ((v = poll()) >= 0.0 && v < 1.0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    if (v != 1.0) {
      state.SkipWithError("job failed");
      return;
    }
    cpu += process_cpu_ms() - cpu0;
  }
  // The work done by all threads of the job: on an idle machine with all
  // cores the job takes about this divided by the core count.
  state.counters["job_cpu_ms"] = benchmark::Counter(cpu / double(state.iterations()));
}

#define RESAMPLE_BENCH(Name)                                                                           \
  void BM_##Name(benchmark::State& state) { run_method(state, Resample##Name, Resample##Name##Poll); } \
  BENCHMARK(BM_##Name)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime()

RESAMPLE_BENCH(TopLeft);
RESAMPLE_BENCH(Center);
RESAMPLE_BENCH(Mean);
RESAMPLE_BENCH(MedianRGB);
RESAMPLE_BENCH(MedianLab);
RESAMPLE_BENCH(Mode);
RESAMPLE_BENCH(Cluster);
RESAMPLE_BENCH(Palette);
RESAMPLE_BENCH(Weighted);
RESAMPLE_BENCH(EdgeDetection);

// The same mean done as a competent engineer would on one thread: the
// picture streamed band by band into one buffer made before the timed loop,
// the band's rows added per column without a branch, each block then adding
// its columns; the result written as the job writes it.
void BM_MeanSingleThreadBaseline(benchmark::State& state) {
  const Folder& f = folder();
  const int cell = int(state.range(0));
  const int outW = kWidth / cell, outH = kHeight / cell;
  const fs::path out = f.dir / "baseline.bin";
  const std::size_t rowBytes = std::size_t(kWidth) * 4;
  std::vector<uint8_t> band(rowBytes * cell), result(std::size_t(outW) * outH * 4);
  std::vector<uint32_t> sa(kWidth), sn(kWidth), sr(kWidth), sg(kWidth), sb(kWidth);
  for (auto _ : state) {
    const int fd = ::open(f.picture.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    for (int r = 0; r < outH; ++r) {
      if (::pread(fd, band.data(), band.size(), off_t(r) * off_t(band.size())) != ssize_t(band.size())) std::abort();
      std::fill(sa.begin(), sa.end(), 0u);
      std::fill(sn.begin(), sn.end(), 0u);
      std::fill(sr.begin(), sr.end(), 0u);
      std::fill(sg.begin(), sg.end(), 0u);
      std::fill(sb.begin(), sb.end(), 0u);
      for (int y = 0; y < cell; ++y) {
        const uint8_t* p = band.data() + rowBytes * y;
        for (int x = 0; x < kWidth; ++x) {
          uint32_t px;
          std::memcpy(&px, p + 4 * x, 4);
          const uint32_t alpha = px >> 24, colour = alpha != 0 ? px : 0u;
          sa[x] += alpha;
          sn[x] += alpha != 0 ? 1u : 0u;
          sr[x] += colour & 0xFF;
          sg[x] += (colour >> 8) & 0xFF;
          sb[x] += (colour >> 16) & 0xFF;
        }
      }
      for (int c = 0; c < outW; ++c) {
        uint64_t a = 0, n = 0, tr = 0, tg = 0, tb = 0;
        for (int x = c * cell; x < c * cell + cell; ++x) {
          a += sa[x];
          n += sn[x];
          tr += sr[x];
          tg += sg[x];
          tb += sb[x];
        }
        uint8_t* o = &result[(std::size_t(r) * outW + c) * 4];
        const bool stitch = a >= uint64_t(cell) * cell && n != 0;
        o[0] = stitch ? uint8_t((tr + n / 2) / n) : 0;
        o[1] = stitch ? uint8_t((tg + n / 2) / n) : 0;
        o[2] = stitch ? uint8_t((tb + n / 2) / n) : 0;
        o[3] = stitch ? 255 : 0;
      }
    }
    ::close(fd);
    write_file(out, result);
    benchmark::DoNotOptimize(result.data());
  }
}
BENCHMARK(BM_MeanSingleThreadBaseline)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

// One single-threaded streaming read of the picture in bands of cell rows,
// into one buffer: the floor the mean job is held to.
void BM_ReadPicture(benchmark::State& state) {
  const Folder& f = folder();
  const std::size_t bandBytes = std::size_t(kWidth) * 4 * std::size_t(state.range(0));
  std::vector<uint8_t> band(bandBytes);
  for (auto _ : state) {
    const int fd = ::open(f.picture.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    for (off_t at = 0; at + off_t(bandBytes) <= off_t(std::size_t(kWidth) * kHeight * 4); at += off_t(bandBytes))
      if (::pread(fd, band.data(), bandBytes, at) != ssize_t(bandBytes)) std::abort();
    ::close(fd);
    benchmark::DoNotOptimize(band.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kWidth) * kHeight * 4);
}
BENCHMARK(BM_ReadPicture)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return tavrin::bench::run_with_ratio_rows(argc, argv, [](const tavrin::bench::RatioReporter& reporter) {
    std::printf("\nratio rows (mean job over its floor and over a tuned single-threaded mean):\n");
    for (const char* cell : {"10", "40"}) {
      const std::string mean = std::string("BM_Mean/") + cell;
      reporter.print_ratio(mean, std::string("BM_ReadPicture/") + cell, "time", "target <= 2");
      reporter.print_ratio(mean, std::string("BM_MeanSingleThreadBaseline/") + cell, "time", "target <= 0.25");
    }
  });
}
