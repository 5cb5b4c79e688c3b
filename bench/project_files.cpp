// Saving and loading the project files of a 500 x 500 chart (1 MB of full
// stitches, 4 MB of quarter stitches, 64 MB of back stitches), each paired
// with plain file calls on the same bytes in the same folder, alternated (see
// paired.hpp): "ratio" is the median of the paired time ratios.
//
// The peers are what a program does without a container of its own:
// - save: write a temporary in the same folder, fsync, close, rename it over
//   the old file (which is there, as ours is). The rename belongs to the peer
//   because a save that keeps the old file whole until the new one is
//   complete needs it.
// - load: open, size, read the whole file into a new runtime buffer, close,
//   free it after use. The loader takes its memory from runtime buffers too,
//   so both sides find memory in the same state (same allocator, same huge
//   page advice, same reuse of freed blocks). The floor row reads into memory
//   faulted in once outside the pairs: the copy alone. The peers read to a
//   page boundary: the kernel's copy runs 3 to 4 times slower where the
//   destination lies 1 to 31 bytes past the source modulo 4 KiB, and a read
//   from the start of the file into malloc's memory (16 bytes past a page)
//   falls exactly there, which would flatter the loader.
// The build file's save includes its colour scan. ours_faults / peer_faults
// are the medians of each side's minor page faults per call.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "lib/owned.hpp"
#include "project/build_file.hpp"
#include "project/image_file.hpp"
#include "paired.hpp"
#include "rt/buffer.hpp"
#include "temp_folder.hpp"

using namespace tavrin;

namespace {

constexpr int kW = 500, kH = 500;

const std::string& folder() { return ::bench::temp_folder("tavrin-bench-project"); }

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

rt::Buffer file_bytes(bool build) {
  static const Owned<rt::Buffer> image = image_file_bytes(chart().image()),
                                 chart_file = build_file_bytes(chart().build(), {});
  return build ? chart_file.get() : image.get();
}

std::span<const uint8_t> span_of(rt::Buffer b) {
  return {static_cast<const uint8_t*>(rt::buffer_get_address(b)),
          static_cast<std::size_t>(rt::buffer_get_size(b))};
}

std::string plain_path(bool build) { return folder() + (build ? "plain_build.bin" : "plain_image.bin"); }

void remove_files(const std::string& path) {
  std::error_code ec;
  for (const char* end : {"", ".tmp"}) std::filesystem::remove(path + end, ec);
}

// A plain call failed (a full disk, say): the folder goes with the program.
[[noreturn]] void fail() {
  std::error_code ec;
  std::filesystem::remove_all(folder(), ec);
  std::abort();
}

void plain_write(const std::string& path, std::span<const uint8_t> bytes) {
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      ::fsync(fd) != 0)
    fail();
  ::close(fd);
  if (std::rename(temporary.c_str(), path.c_str()) != 0) fail();
}

// Reads the whole file at path into `into`, which has room for it.
void plain_read(const std::string& path, uint8_t* into, std::size_t size) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0 || ::read(fd, into, size) != static_cast<ssize_t>(size)) fail();
  ::close(fd);
}

std::size_t plain_size(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) fail();
  return static_cast<std::size_t>(st.st_size);
}

constexpr std::size_t kPage = 4096;

// A runtime buffer with room for `size` bytes from its first page boundary.
rt::Buffer page_room(std::size_t size) {
  return rt::buffer_create(static_cast<int64_t>(size + kPage), rt::buffer_fixed, 1);
}

uint8_t* first_page(rt::Buffer b) {
  const auto at = reinterpret_cast<uintptr_t>(rt::buffer_get_address(b));
  return reinterpret_cast<uint8_t*>((at + kPage - 1) & ~uintptr_t{kPage - 1});
}

// The peer's load: the file read whole into a new runtime buffer, freed after
// use; the loader takes its memory from the same runtime buffers, so both
// find the memory in the same state.
void plain_load(const std::string& path) {
  const std::size_t size = plain_size(path);
  Owned<rt::Buffer> into = page_room(size);
  plain_read(path, first_page(into), size);
  benchmark::DoNotOptimize(rt::buffer_get_address(into));
}

// Minor page faults of the process during f(), kept per side for the row.
struct Faults {
  std::vector<double> ours, peer;
  template <class F>
  tavrin::bench::Usage measure(std::vector<double>& into, F&& f) {
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const tavrin::bench::Usage u = tavrin::bench::Measure(f);
    ::getrusage(RUSAGE_SELF, &after);
    into.push_back(static_cast<double>(after.ru_minflt - before.ru_minflt));
    return u;
  }
  void report(benchmark::State& state) const {
    state.counters["ours_faults"] = tavrin::bench::Median(ours);
    state.counters["peer_faults"] = tavrin::bench::Median(peer);
  }
};

// A paired row: ours() against peer(), each a whole save or load.
template <class Ours, class Peer>
void paired_row(benchmark::State& state, Ours&& ours, Peer&& peer) {
  Faults faults;
  bool ok = true;
  tavrin::bench::RunPaired(
      state, [] {}, [&] { return faults.measure(faults.ours, [&] { ok = ours() && ok; }); },
      [&] { return faults.measure(faults.peer, peer); });
  faults.report(state);
  if (!ok) state.SkipWithError("a save or load failed");
}

// Where the image file's back-stitch layer lies against memory: as a typical
// file has it (20 dropper colours), or, through the dropper list's length,
// at a distance the kernel copies slowly (see project/file_copy.hpp): the
// back layer 8 to 24 bytes past the source modulo 4 KiB.
enum class Placement { typical, awkward };

ImageSaveRequest image_request(std::size_t droppers) {
  ImageSaveRequest r = chart().image();
  r.dropperColors.assign(droppers, 0xFFFFFF);
  return r;
}

// The file offset of the back-stitch layer's data: magic, version, then the
// JSON, MAIN and PART chunks and BACK's tag and length.
uint64_t back_offset(const ImageSaveRequest& r) {
  return 5 + 4 + (9 + image_file_json(r).size()) + (9 + rt::buffer_get_size(r.buffMain)) +
         (9 + rt::buffer_get_size(r.buffPart)) + 9;
}

// The request for a placement; `memory` is where the back layer lies in
// memory (read into or written from).
ImageSaveRequest placed_request(Placement placement, uintptr_t memory, bool reading) {
  for (std::size_t droppers = 20; placement == Placement::awkward && droppers < 2000; ++droppers) {
    const uint64_t at = back_offset(image_request(droppers));
    // Well inside the slow distances (1 to 31 bytes past the source).
    const uintptr_t distance = (reading ? memory - at : at - memory) & 4095;
    if (distance >= 8 && distance <= 24) return image_request(droppers);
  }
  return image_request(20);
}

// Image file save against the plain write of its bytes.
void BM_ImageSave_vs_PlainWrite(benchmark::State& state, Placement placement) {
  const std::string path = folder() + "Rose.tavr", plain = plain_path(false);
  const ImageSaveRequest r =
      placed_request(placement, reinterpret_cast<uintptr_t>(rt::buffer_get_address(chart().back)), false);
  image_save_file(path, r);
  plain_write(plain, span_of(file_bytes(false)));
  paired_row(
      state, [&] { return image_save_file(path, r); }, [&] { plain_write(plain, span_of(file_bytes(false))); });
  remove_files(path);
  remove_files(plain);
}

// Image file load against the plain read of a file of the same bytes.
void BM_ImageLoad_vs_PlainRead(benchmark::State& state, Placement placement) {
  const std::string path = folder() + "Rose.tavr", plain = plain_path(false);
  image_save_file(path, image_request(20));
  // Large blocks come from the allocator at the same place within a page.
  const auto memory =
      reinterpret_cast<uintptr_t>(rt::buffer_get_address(image_load_file(path)->buff_back_stitch));
  image_save_file(path, placed_request(placement, memory, true));
  plain_write(plain, span_of(file_bytes(false)));
  paired_row(
      state, [&] { return image_load_file(path).has_value(); }, [&] { plain_load(plain); });
  remove_files(path);
  remove_files(plain);
}

// The same load against a read into memory faulted in once before: the copy
// alone, a floor rather than a peer.
void BM_ImageLoad_vs_CopyFloor(benchmark::State& state) {
  const std::string path = folder() + "Rose.tavr", plain = plain_path(false);
  image_save_file(path, image_request(20));
  plain_write(plain, span_of(file_bytes(false)));
  const std::size_t size = plain_size(plain);
  Owned<rt::Buffer> kept = page_room(size);
  plain_read(plain, first_page(kept), size);
  paired_row(
      state, [&] { return image_load_file(path).has_value(); }, [&] { plain_read(plain, first_page(kept), size); });
  remove_files(path);
  remove_files(plain);
}

void BM_BuildSave_vs_PlainWrite(benchmark::State& state) {
  const std::string path = folder() + "Chart.tavr", plain = plain_path(true);
  build_save_file(path, chart().build(), rt::DsMap::none());
  plain_write(plain, span_of(file_bytes(true)));
  paired_row(
      state, [&] { return build_save_file(path, chart().build(), rt::DsMap::none()); },
      [&] { plain_write(plain, span_of(file_bytes(true))); });
  remove_files(path);
  remove_files(plain);
}

void BM_BuildLoad_vs_PlainRead(benchmark::State& state) {
  const std::string path = folder() + "Chart.tavr", plain = plain_path(true);
  build_save_file(path, chart().build(), rt::DsMap::none());
  plain_write(plain, span_of(file_bytes(true)));
  paired_row(
      state, [&] { return build_load_file(path).has_value(); }, [&] { plain_load(plain); });
  remove_files(path);
  remove_files(plain);
}

// The build save's colour scan alone, without the disk.
void BM_BuildColourScan(benchmark::State& state) {
  const BuildSaveRequest r = chart().build();
  for (auto _ : state) benchmark::DoNotOptimize(build_colour_tables(r, {}).colours.size());
}

}  // namespace

#define PAIRED(...) __VA_ARGS__->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
PAIRED(BENCHMARK_CAPTURE(BM_ImageSave_vs_PlainWrite, typical, Placement::typical));
PAIRED(BENCHMARK_CAPTURE(BM_ImageSave_vs_PlainWrite, awkward, Placement::awkward));
PAIRED(BENCHMARK_CAPTURE(BM_ImageLoad_vs_PlainRead, typical, Placement::typical));
PAIRED(BENCHMARK_CAPTURE(BM_ImageLoad_vs_PlainRead, awkward, Placement::awkward));
PAIRED(BENCHMARK(BM_ImageLoad_vs_CopyFloor));
PAIRED(BENCHMARK(BM_BuildSave_vs_PlainWrite));
PAIRED(BENCHMARK(BM_BuildLoad_vs_PlainRead));
BENCHMARK(BM_BuildColourScan)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
