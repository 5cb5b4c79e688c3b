// The ten resampling jobs on a 4000 x 3000 picture with cells 10 and 40, from
// the launch to the poll that reports the end, plus a tuned single-threaded
// box mean of the same picture (stream, average, write) and one streaming
// read of it. The paired rows at the end alternate the mean job with its
// peers on the same work file and report medians of the per-pair ratios:
// OpenCV's area resize (INTER_AREA) on the same threads at 1000 x 750,
// 4000 x 3000 and 8000 x 6000, the read and the single-threaded mean, and
// the fixed cost of a job on a 100 x 100 picture.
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

#ifdef TAVRIN_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "api/resample.h"
#include "core/parallel.hpp"
#include "paired.hpp"
#include "pixels/colour_space/colour_space.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 4000, kHeight = 3000;

// A photo-like picture: gradients, texture noise, hard edges and a
// transparent margin, so the counting methods meet many distinct colours.
std::vector<uint8_t> make_picture(int width = kWidth, int height = kHeight) {
  std::vector<uint8_t> px(std::size_t(width) * height * 4);
  uint32_t seed = 2024;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = int(seed >> 28) - 8;
      uint8_t* p = &px[(std::size_t(y) * width + x) * 4];
      const bool stripe = ((x / 97) + (y / 61)) % 3 == 0;
      p[0] = uint8_t(std::clamp(x * 255 / width + noise, 0, 255));
      p[1] = uint8_t(std::clamp((stripe ? 200 : y * 200 / height) + noise, 0, 255));
      p[2] = uint8_t(std::clamp(int(128 + 100 * std::sin(x * 0.01) * std::cos(y * 0.013)) + noise, 0, 255));
      p[3] = (x < width * 3 / 100 || y < height * 3 / 100) ? 0 : 255;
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
// picture streamed band by band into one buffer made beforehand, the band's
// rows added per column without a branch, each block then adding its
// columns; the result written as the job writes it.
class SingleThreadMean {
 public:
  SingleThreadMean(int width, int height, int cell)
      : width_(width), cell_(cell), outW_(width / cell), outH_(height / cell),
        band_(std::size_t(width) * 4 * cell), result_(std::size_t(outW_) * outH_ * 4),
        sa_(width), sn_(width), sr_(width), sg_(width), sb_(width) {}

  void run(const fs::path& picture, const fs::path& out) {
    const std::size_t rowBytes = std::size_t(width_) * 4;
    const int fd = ::open(picture.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    for (int r = 0; r < outH_; ++r) {
      if (::pread(fd, band_.data(), band_.size(), off_t(r) * off_t(band_.size())) != ssize_t(band_.size()))
        std::abort();
      for (auto* v : {&sa_, &sn_, &sr_, &sg_, &sb_}) std::fill(v->begin(), v->end(), 0u);
      for (int y = 0; y < cell_; ++y) {
        const uint8_t* p = band_.data() + rowBytes * y;
        for (int x = 0; x < width_; ++x) {
          uint32_t px;
          std::memcpy(&px, p + 4 * x, 4);
          const uint32_t alpha = px >> 24, colour = alpha != 0 ? px : 0u;
          sa_[x] += alpha;
          sn_[x] += alpha != 0 ? 1u : 0u;
          sr_[x] += colour & 0xFF;
          sg_[x] += (colour >> 8) & 0xFF;
          sb_[x] += (colour >> 16) & 0xFF;
        }
      }
      for (int c = 0; c < outW_; ++c) {
        uint64_t a = 0, n = 0, tr = 0, tg = 0, tb = 0;
        for (int x = c * cell_; x < c * cell_ + cell_; ++x) {
          a += sa_[x];
          n += sn_[x];
          tr += sr_[x];
          tg += sg_[x];
          tb += sb_[x];
        }
        uint8_t* o = &result_[(std::size_t(r) * outW_ + c) * 4];
        const bool stitch = a >= uint64_t(cell_) * cell_ && n != 0;
        o[0] = stitch ? uint8_t((tr + n / 2) / n) : 0;
        o[1] = stitch ? uint8_t((tg + n / 2) / n) : 0;
        o[2] = stitch ? uint8_t((tb + n / 2) / n) : 0;
        o[3] = stitch ? 255 : 0;
      }
    }
    ::close(fd);
    write_file(out, result_);
    benchmark::DoNotOptimize(result_.data());
  }

 private:
  int width_, cell_, outW_, outH_;
  std::vector<uint8_t> band_, result_;
  std::vector<uint32_t> sa_, sn_, sr_, sg_, sb_;
};

void BM_MeanSingleThreadBaseline(benchmark::State& state) {
  const Folder& f = folder();
  SingleThreadMean mean(kWidth, kHeight, int(state.range(0)));
  for (auto _ : state) mean.run(f.picture, f.dir / "baseline.bin");
}
BENCHMARK(BM_MeanSingleThreadBaseline)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

// One single-threaded streaming read of the picture in bands of `rows` rows,
// into one buffer.
void read_picture(const fs::path& picture, int width, int height, int rows, std::vector<uint8_t>& band) {
  const std::size_t bandBytes = std::size_t(width) * 4 * std::size_t(rows);
  band.resize(bandBytes);
  const int fd = ::open(picture.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  for (off_t at = 0; at + off_t(bandBytes) <= off_t(std::size_t(width) * height * 4); at += off_t(bandBytes))
    if (::pread(fd, band.data(), bandBytes, at) != ssize_t(bandBytes)) std::abort();
  ::close(fd);
  benchmark::DoNotOptimize(band.data());
}

void BM_ReadPicture(benchmark::State& state) {
  const Folder& f = folder();
  std::vector<uint8_t> band;
  for (auto _ : state) read_picture(f.picture, kWidth, kHeight, int(state.range(0)), band);
  state.SetBytesProcessed(state.iterations() * int64_t(kWidth) * kHeight * 4);
}
BENCHMARK(BM_ReadPicture)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- paired rows ----------------------------------------------------------

// A picture of its own size in a folder of its own, hard-linked as the work
// file before each job.
struct SizedFolder {
  int width, height;
  fs::path picture, work;
  SizedFolder(int w, int h) : width(w), height(h) {
    const fs::path dir = folder().dir / (std::to_string(w) + "x" + std::to_string(h));
    fs::create_directories(dir);
    picture = dir / "picture.bin";
    work = dir / TAVRIN_RESAMPLE_WORK_FILE;
    write_file(picture, make_picture(w, h));
  }
  void fresh_work_file() const {
    ::unlink(work.c_str());
    if (::link(picture.c_str(), work.c_str()) != 0) std::abort();
  }
};

// One mean job from the launch to the poll that reports its end, polled
// every 20 us.
void mean_job(const SizedFolder& f, int cell) {
  if (ResampleMean(f.work.c_str(), f.width, f.height, cell) != 1.0) std::abort();
  double v;
  while ((v = ResampleMeanPoll()) >= 0.0 && v < 1.0) std::this_thread::sleep_for(std::chrono::microseconds(20));
  if (v != 1.0) std::abort();
}

void print_row(const std::string& name, const tavrin::bench::PairedRow& row, const char* target) {
  tavrin::bench::PrintPaired(name, row);
  std::printf("%44s target: %s\n", "", target);
}

#ifdef TAVRIN_HAVE_OPENCV
// OpenCV's area resize of the same work file: the file read whole into a
// picture kept across runs (no page faults), resized, and the result written
// to a file of its own; and the resize alone on the picture in memory.
struct OpenCvMean {
  const SizedFolder& f;
  int cell;
  cv::Mat picture, result;
  fs::path out;
  OpenCvMean(const SizedFolder& folder, int c)
      : f(folder), cell(c), picture(folder.height, folder.width, CV_8UC4),
        result(folder.height / c, folder.width / c, CV_8UC4), out(folder.picture.parent_path() / "opencv.bin") {
    read_into_picture();
  }
  void read_into_picture() {
    const int fd = ::open(f.picture.c_str(), O_RDONLY | O_CLOEXEC);
    const std::size_t bytes = std::size_t(f.width) * f.height * 4;
    if (fd < 0 || ::pread(fd, picture.data, bytes, 0) != ssize_t(bytes)) std::abort();
    ::close(fd);
  }
  void resize() { cv::resize(picture, result, result.size(), 0, 0, cv::INTER_AREA); }
  void whole() {
    read_into_picture();
    resize();
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::size_t bytes = result.total() * 4;
    if (fd < 0 || ::write(fd, result.data, bytes) != ssize_t(bytes)) std::abort();
    ::close(fd);
  }
};
#endif

void paired_rows() {
  using tavrin::bench::ComparePaired;
  using tavrin::bench::Measure;
  const int threads = tavrin::bench::AllowedProcessors();
  tavrin::ext::SetProcessorCountForTesting(unsigned(threads), true);
#ifdef TAVRIN_HAVE_OPENCV
  cv::setNumThreads(threads);
#endif
  const int pairs = tavrin::bench::PairsFromEnvironment(15);
  std::printf("\npaired rows, mean jobs of cell 10: %d pairs, %d threads on both sides; ratio = ours / peer, medians of "
              "the pairs\n",
              pairs, threads);
  tavrin::bench::PrintPairedHeader();

  // The fixed cost of a job: a picture so small that the work is nothing.
  {
    const SizedFolder tiny(100, 100);
    const auto prepare = [&] { tiny.fresh_work_file(); };
    std::vector<uint8_t> band;
    const auto row = ComparePaired(
        pairs, prepare, [&] { return Measure([&] { mean_job(tiny, 10); }); },
        [&] { return Measure([&] { read_picture(tiny.picture, 100, 100, 10, band); }); });
    print_row("mean 100x100 / streaming read", row, "ours ms <= 1 (the job's fixed cost)");
  }

  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1000, 750}, Size{4000, 3000}, Size{8000, 6000}}) {
    const SizedFolder f(size.width, size.height);
    const std::string name = "mean " + std::to_string(size.width) + "x" + std::to_string(size.height);
    const auto prepare = [&] { f.fresh_work_file(); };
    const auto ours = [&] { return Measure([&] { mean_job(f, 10); }); };
#ifdef TAVRIN_HAVE_OPENCV
    OpenCvMean cvMean(f, 10);
    print_row(name + " / OpenCV file to file",
              ComparePaired(pairs, prepare, ours, [&] { return Measure([&] { cvMean.whole(); }); }),
              "ratio <= 1.0 (the same work file read, resized and written)");
    print_row(name + " / OpenCV in memory",
              ComparePaired(pairs, prepare, ours, [&] { return Measure([&] { cvMean.resize(); }); }),
              "ratio <= 1.0 (the resize alone, picture already in memory)");
#endif
    if (size.width == kWidth) {
      std::vector<uint8_t> band;
      print_row(name + " / streaming read",
                ComparePaired(pairs, prepare, ours,
                              [&] { return Measure([&] { read_picture(f.picture, f.width, f.height, 10, band); }); }),
                "ratio <= 2 (one thread reading the picture in bands)");
      SingleThreadMean single(f.width, f.height, 10);
      print_row(name + " / single-threaded mean",
                ComparePaired(pairs, prepare, ours,
                              [&] { return Measure([&] { single.run(f.picture, f.work.parent_path() / "single.bin"); }); }),
                "ratio <= 0.25");
    }
  }
  tavrin::ext::SetProcessorCountForTesting(0, false);
}

}  // namespace

// --benchmark_filter=none runs the paired rows alone.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  paired_rows();
  return 0;
}
