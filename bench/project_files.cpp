// Saving and loading the project files of a 500 x 500 chart (1 MB of full
// stitches, 4 MB of quarter stitches, 64 MB of back stitches), against a
// plain write (open, write, fsync, close) and a plain read of the same bytes
// in the same folder. The build file's save includes its colour scan.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "temp_folder.hpp"
#include "lib/owned.hpp"
#include "project/build_file.hpp"
#include "project/image_file.hpp"
#include "rt/buffer.hpp"

using namespace tavrin;

namespace {

constexpr int kW = 500, kH = 500;

const std::string& folder() { return bench::temp_folder("tavrin-bench-project"); }

// Typical content: 40 colours of full stitches, a quarter stitch in one cell
// of 20 and back stitches along every tenth row of pixels.
rt::Buffer layer(int w, int h, int every, bool rows) {
  rt::Buffer b = rt::buffer_create(int64_t{4} * w * h, rt::buffer_fixed, 1);
  auto* p = static_cast<uint32_t*>(rt::buffer_get_address(b));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool on = rows ? y % every == 0 : (x + y) % every == 0;
      if (on) p[int64_t{y} * w + x] = 0xFF000000u | (((x / 13 + y / 7) % 40) * 0x030507u);
    }
  rt::buffer_mark_written(b, 0, rt::buffer_get_size(b));
  return b;
}

struct Chart {
  Owned<rt::Buffer> main{layer(kW, kH, 1, false)}, part{layer(2 * kW, 2 * kH, 20, false)},
      back{layer(8 * kW, 8 * kH, 10, true)}, completed{rt::buffer_create(int64_t{4} * kW * kH, rt::buffer_fixed, 1)},
      searched{rt::buffer_create(int64_t{4} * kW * kH, rt::buffer_fixed, 1)};
  ImageSaveRequest image() const {
    return {main, part, back, true, kW, kH, 2 * kW, 2 * kH, 8 * kW, 8 * kH, 0, 0xFFFFFF, std::vector<double>(20, 0xFFFFFF)};
  }
  BuildSaveRequest build() const {
    BuildSaveRequest r;
    r.buffMain = main, r.buffPart = part, r.buffBack = back, r.buffCompleted = completed, r.buffSearched = searched;
    r.mainWidth = kW, r.mainHeight = kH, r.partWidth = 2 * kW, r.partHeight = 2 * kH, r.backWidth = 8 * kW,
    r.backHeight = 8 * kH;
    return r;
  }
};

const Chart& chart() {
  static const Chart c;
  return c;
}

void plain_write(const std::string& path, const void* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size) || ::fsync(fd) != 0) std::abort();
  ::close(fd);
}

// Reads the whole file into memory allocated (and faulted in) once, outside
// the timed loop: the read alone, which is what the loader is held to.
void plain_read(const std::string& path, std::vector<uint8_t>& out) {
  out.resize(std::filesystem::file_size(path));
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0 || ::read(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) std::abort();
  ::close(fd);
}

// The same bytes as the project file, written and read plainly.
void BM_PlainWrite(benchmark::State& state, bool build) {
  Owned<rt::Buffer> bytes = build ? build_file_bytes(chart().build(), {}) : image_file_bytes(chart().image());
  const std::string path = folder() + (build ? "plain_build.bin" : "plain_image.bin");
  for (auto _ : state) plain_write(path, rt::buffer_get_address(bytes), static_cast<size_t>(rt::buffer_get_size(bytes)));
  state.SetBytesProcessed(state.iterations() * rt::buffer_get_size(bytes));
}

void BM_PlainRead(benchmark::State& state, bool build) {
  const std::string path = folder() + (build ? "plain_build.bin" : "plain_image.bin");
  Owned<rt::Buffer> bytes = build ? build_file_bytes(chart().build(), {}) : image_file_bytes(chart().image());
  plain_write(path, rt::buffer_get_address(bytes), static_cast<size_t>(rt::buffer_get_size(bytes)));
  std::vector<uint8_t> into;
  plain_read(path, into);
  for (auto _ : state) {
    plain_read(path, into);
    benchmark::DoNotOptimize(into.data());
  }
  state.SetBytesProcessed(state.iterations() * rt::buffer_get_size(bytes));
}

void BM_ImageSaveFile(benchmark::State& state) {
  const std::string path = folder() + "Rose.tavr";
  for (auto _ : state)
    if (!image_save_file(path, chart().image())) state.SkipWithError("save failed");
}

void BM_ImageLoadFile(benchmark::State& state) {
  const std::string path = folder() + "Rose.tavr";
  image_save_file(path, chart().image());
  for (auto _ : state)
    if (!image_load_file(path)) state.SkipWithError("load failed");
}

void BM_BuildSaveFile(benchmark::State& state) {
  const std::string path = folder() + "Chart.tavr";
  for (auto _ : state)
    if (!build_save_file(path, chart().build(), rt::DsMap::none())) state.SkipWithError("save failed");
}

void BM_BuildLoadFile(benchmark::State& state) {
  const std::string path = folder() + "Chart.tavr";
  build_save_file(path, chart().build(), rt::DsMap::none());
  for (auto _ : state)
    if (!build_load_file(path)) state.SkipWithError("load failed");
}

}  // namespace

BENCHMARK_CAPTURE(BM_PlainWrite, image, false)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_ImageSaveFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_PlainRead, image, false)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_ImageLoadFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_PlainWrite, build, true)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_BuildSaveFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_PlainRead, build, true)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_BuildLoadFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_MAIN();
