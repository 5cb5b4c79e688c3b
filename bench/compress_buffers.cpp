// CompressBuffers on stitch layers beside zstd level 1 and zlib level 1 on the
// same bytes, the peers cut into the same 256 KiB chunks and run over the same
// number of worker threads (zstd also with its own workers), and the XPRESS
// codec alone on one core, one chunk at a time.
// Throughput is in uncompressed bytes per second; "ratio" is compressed /
// uncompressed size; "cpu_ms" is the CPU time of every thread of the process
// per iteration and "faults" its minor page faults. The paired rows at the
// end alternate CompressBuffers with zstd on the same chunks and threads
// (zstd with its content checksum, as the frames check every chunk, and
// again without it), the codec with zstd on one thread, and the codec with
// zstd on the same chunks and threads, and report the medians of the
// per-pair ratios.
//
// Threads: TAVRIN_BENCH_THREADS, else the processors this process may run on
// (so `taskset -c 7-14` gives 8), for CompressBuffers and the peers alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>
#ifdef TAVRIN_HAVE_ZSTD
#include <zstd.h>
#endif

#include "api/compress.h"
#include "core/parallel.hpp"
#include "core/worker_pool.hpp"
#include "paired.hpp"
#include "ratio_reporter.hpp"
#include "xpress/xpress.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// A stitch layer as the program keeps it: a chart of a few dozen thread
// colours in runs, most rows close to the row above, a transparent margin.
Bytes make_layer(int width, int height, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> palette(40);
  for (auto& c : palette) c = (rng() & 0xFFFFFFu) | 0xFF000000u;
  std::vector<uint32_t> px(static_cast<std::size_t>(width) * height, 0);
  const int margin = width / 10;
  for (int y = 0; y < height; ++y) {
    uint32_t* row = &px[static_cast<std::size_t>(y) * width];
    if (y > 0 && rng() % 10 < 7) {
      std::memcpy(row, row - width, sizeof(uint32_t) * width);
      for (int k = 0; k < width / 50; ++k) row[rng() % width] = palette[rng() % palette.size()];
      continue;
    }
    for (int x = margin; x < width - margin;) {
      const uint32_t colour = palette[rng() % palette.size()];
      const int run = 1 + static_cast<int>(rng() % 24);
      for (int i = 0; i < run && x < width - margin; ++i) row[x++] = colour;
    }
  }
  Bytes out(px.size() * 4);
  std::memcpy(out.data(), px.data(), out.size());
  return out;
}

struct Call {
  Bytes block;
  explicit Call(uint32_t mode, std::size_t n) : block(at(n)) {
    put32(TAVRIN_COMPRESS_REQUEST_HEADER_BYTES, static_cast<uint32_t>(block.size()));
    put32(TAVRIN_COMPRESS_REQUEST_VERSION, TAVRIN_COMPRESS_REQUEST_CURRENT_VERSION);
    put32(TAVRIN_COMPRESS_REQUEST_MODE, mode);
    put32(TAVRIN_COMPRESS_REQUEST_COUNT, static_cast<uint32_t>(n));
  }
  static std::size_t at(std::size_t k) { return TAVRIN_COMPRESS_REQUEST_SIZE + TAVRIN_COMPRESS_RECORD_SIZE * k; }
  void record(std::size_t k, const void* src, uint64_t bytes, void* dst, uint64_t cap) {
    put64(at(k) + TAVRIN_COMPRESS_RECORD_SOURCE, reinterpret_cast<uintptr_t>(src));
    put64(at(k) + TAVRIN_COMPRESS_RECORD_SOURCE_BYTES, bytes);
    put64(at(k) + TAVRIN_COMPRESS_RECORD_DEST, reinterpret_cast<uintptr_t>(dst));
    put64(at(k) + TAVRIN_COMPRESS_RECORD_CAPACITY, cap);
  }
  uint64_t output(std::size_t k) const {
    uint64_t v;
    std::memcpy(&v, block.data() + at(k) + TAVRIN_COMPRESS_RECORD_OUTPUT, 8);
    return v;
  }
  void run() {
    if (CompressBuffers(block.data()) != 1) throw std::runtime_error("CompressBuffers failed");
  }
  void put32(std::size_t o, uint32_t v) { std::memcpy(block.data() + o, &v, 4); }
  void put64(std::size_t o, uint64_t v) { std::memcpy(block.data() + o, &v, 8); }
};

struct Workload {
  std::vector<Bytes> layers;
  uint64_t bytes = 0;
};

const Workload& workload(int which) {
  static Workload w[3];
  Workload& out = w[which];
  if (out.layers.empty()) {
    if (which == 0) out.layers.push_back(make_layer(500, 500, 1));
    if (which == 1) out.layers.push_back(make_layer(4000, 4000, 2));
    if (which == 2)
      for (uint32_t i = 0; i < 20; ++i) out.layers.push_back(make_layer(500, 500, 10 + i));
    for (const auto& l : out.layers) out.bytes += l.size();
  }
  return out;
}

const char* kNames[] = {"500x500x4", "4000x4000x4", "20 x 500x500x4"};

void report(benchmark::State& state, const Workload& w, uint64_t compressed) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.bytes));
  state.counters["ratio"] = static_cast<double>(compressed) / static_cast<double>(w.bytes);
  state.SetLabel(kNames[state.range(0)]);
}

void BM_CompressBuffers_Compress(benchmark::State& state) {
  const Workload& w = workload(static_cast<int>(state.range(0)));
  std::vector<Bytes> frames;
  for (const auto& l : w.layers) frames.emplace_back(l.size() + 24);
  Call call(1, w.layers.size());
  for (std::size_t k = 0; k < w.layers.size(); ++k)
    call.record(k, w.layers[k].data(), w.layers[k].size(), frames[k].data(), frames[k].size());
  call.run();  // the first call meets fresh destination pages; the figures are for the calls after it
  const tavrin::bench::ProcessUsage usage;
  for (auto _ : state) call.run();
  usage.stop(state);
  uint64_t total = 0;
  for (std::size_t k = 0; k < w.layers.size(); ++k) total += call.output(k);
  report(state, w, total);
}

void BM_CompressBuffers_Decompress(benchmark::State& state) {
  const Workload& w = workload(static_cast<int>(state.range(0)));
  std::vector<Bytes> frames, back;
  for (const auto& l : w.layers) frames.emplace_back(l.size() + 24);
  Call c(1, w.layers.size());
  for (std::size_t k = 0; k < w.layers.size(); ++k)
    c.record(k, w.layers[k].data(), w.layers[k].size(), frames[k].data(), frames[k].size());
  c.run();
  uint64_t total = 0;
  for (std::size_t k = 0; k < w.layers.size(); ++k) {
    frames[k].resize(c.output(k));
    total += frames[k].size();
    back.emplace_back(w.layers[k].size());
  }
  Call d(0, w.layers.size());
  for (std::size_t k = 0; k < w.layers.size(); ++k) d.record(k, frames[k].data(), frames[k].size(), back[k].data(), back[k].size());
  d.run();
  const tavrin::bench::ProcessUsage usage;
  for (auto _ : state) d.run();
  usage.stop(state);
  if (back != w.layers) state.SkipWithError("round trip differs");
  report(state, w, total);
}

// ---- peers over the same chunks and threads ------------------------------

constexpr std::size_t kChunk = TAVRIN_COMPRESS_CHUNK_BYTES;

struct Piece {
  const unsigned char* data;
  std::size_t size;
};

// The 256 KiB chunks of a workload's layers, as CompressBuffers cuts them.
std::vector<Piece> chunks_of(const Workload& w) {
  std::vector<Piece> out;
  for (const auto& l : w.layers)
    for (std::size_t at = 0; at < l.size(); at += kChunk) out.push_back({l.data() + at, std::min(kChunk, l.size() - at)});
  return out;
}

// The threads of every row: TAVRIN_BENCH_THREADS, else the processors of
// this process's affinity mask.
unsigned bench_threads() {
  static const unsigned n = [] {
    const char* v = std::getenv("TAVRIN_BENCH_THREADS");
    if (v != nullptr && std::atoi(v) > 0) return static_cast<unsigned>(std::atoi(v));
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
  }();
  return n;
}

// As many workers as CompressBuffers starts for the same tasks on
// bench_threads() processors.
unsigned workers_for(std::size_t tasks) {
  return static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(bench_threads(), tasks)));
}

// Runs task(worker, i) for every i < n over kept threads, tasks taken in
// order with one atomic counter and the workers joined as CompressBuffers
// does it: a worker that wakes after the last task was taken is not waited for.
class Team {
 public:
  void run(std::size_t n, const std::function<void(unsigned, std::size_t)>& task) {
    std::atomic<std::size_t> next{0};
    pool_.run_helpers(workers_for(n), [&](unsigned k) {
      for (std::size_t i; (i = next.fetch_add(1)) < n;) task(k, i);
    });
  }

 private:
  tavrin::ext::WorkerPool pool_;
};

// A codec's compressed chunks, and room to decode them into.
struct Packed {
  std::vector<Bytes> streams;
  std::vector<std::size_t> sizes;
  uint64_t total() const {
    uint64_t t = 0;
    for (std::size_t s : sizes) t += s;
    return t;
  }
};

void BM_Zlib1_Chunks_Compress(benchmark::State& state) {
  const Workload& w = workload(static_cast<int>(state.range(0)));
  const std::vector<Piece> pieces = chunks_of(w);
  Packed p;
  for (const Piece& c : pieces) p.streams.emplace_back(compressBound(c.size));
  p.sizes.resize(pieces.size());
  Team team;
  const auto one = [&](unsigned, std::size_t i) {
    uLongf n = p.streams[i].size();
    compress2(p.streams[i].data(), &n, pieces[i].data, pieces[i].size, 1);
    p.sizes[i] = n;
  };
  team.run(pieces.size(), one);  // warm-up, as for the others
  const tavrin::bench::ProcessUsage usage;
  for (auto _ : state) team.run(pieces.size(), one);
  usage.stop(state);
  report(state, w, p.total());
}

#ifdef TAVRIN_HAVE_ZSTD
// One context per worker, kept across iterations. `checked` compresses at
// level 1 with zstd's content checksum, which its decoder then verifies: the
// check of every byte that a CompressBuffers frame carries in its chunks'
// CRC32C, so that the rows of the whole calls compare the same work.
struct ZstdContexts {
  std::vector<ZSTD_CCtx*> c, checked;
  std::vector<ZSTD_DCtx*> d;
  explicit ZstdContexts(unsigned n) {
    for (unsigned k = 0; k < n; ++k) {
      c.push_back(ZSTD_createCCtx());
      checked.push_back(ZSTD_createCCtx());
      ZSTD_CCtx_setParameter(checked.back(), ZSTD_c_compressionLevel, 1);
      ZSTD_CCtx_setParameter(checked.back(), ZSTD_c_checksumFlag, 1);
      d.push_back(ZSTD_createDCtx());
    }
  }
  ~ZstdContexts() {
    for (auto* x : c) ZSTD_freeCCtx(x);
    for (auto* x : checked) ZSTD_freeCCtx(x);
    for (auto* x : d) ZSTD_freeDCtx(x);
  }
};

Packed zstd_pack(const std::vector<Piece>& pieces, Team& team, ZstdContexts& ctx) {
  Packed p;
  for (const Piece& c : pieces) p.streams.emplace_back(ZSTD_compressBound(c.size));
  p.sizes.resize(pieces.size());
  team.run(pieces.size(), [&](unsigned k, std::size_t i) {
    p.sizes[i] = ZSTD_compressCCtx(ctx.c[k], p.streams[i].data(), p.streams[i].size(), pieces[i].data, pieces[i].size, 1);
  });
  return p;
}

void BM_Zstd1_Chunks_Compress(benchmark::State& state) {
  const Workload& w = workload(static_cast<int>(state.range(0)));
  const std::vector<Piece> pieces = chunks_of(w);
  Team team;
  ZstdContexts ctx(workers_for(pieces.size()));
  Packed p = zstd_pack(pieces, team, ctx);
  const tavrin::bench::ProcessUsage usage;
  for (auto _ : state)
    team.run(pieces.size(), [&](unsigned k, std::size_t i) {
      p.sizes[i] =
          ZSTD_compressCCtx(ctx.c[k], p.streams[i].data(), p.streams[i].size(), pieces[i].data, pieces[i].size, 1);
    });
  usage.stop(state);
  report(state, w, p.total());
}

void BM_Zstd1_Chunks_Decompress(benchmark::State& state) {
  const Workload& w = workload(static_cast<int>(state.range(0)));
  const std::vector<Piece> pieces = chunks_of(w);
  Team team;
  ZstdContexts ctx(workers_for(pieces.size()));
  const Packed p = zstd_pack(pieces, team, ctx);
  std::vector<Bytes> back;
  for (const Piece& c : pieces) back.emplace_back(c.size);
  const tavrin::bench::ProcessUsage usage;
  for (auto _ : state)
    team.run(pieces.size(), [&](unsigned k, std::size_t i) {
      ZSTD_decompressDCtx(ctx.d[k], back[i].data(), back[i].size(), p.streams[i].data(), p.sizes[i]);
    });
  usage.stop(state);
  for (std::size_t i = 0; i < pieces.size(); ++i)
    if (std::memcmp(back[i].data(), pieces[i].data, pieces[i].size) != 0) state.SkipWithError("round trip differs");
  report(state, w, p.total());
}

// zstd's own threaded mode: each layer with ZSTD_c_nbWorkers set to the
// worker count.
void BM_Zstd1_NbWorkers_Compress(benchmark::State& state) {
  const Workload& w = workload(static_cast<int>(state.range(0)));
  ZSTD_CCtx* c = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, 1);
  const std::size_t set = ZSTD_CCtx_setParameter(c, ZSTD_c_nbWorkers, static_cast<int>(workers_for(64)));
  if (ZSTD_isError(set)) state.SkipWithError("this zstd has no threaded mode");
  std::vector<Bytes> out;
  for (const auto& l : w.layers) out.emplace_back(ZSTD_compressBound(l.size()));
  uint64_t total = 0;
  for (std::size_t k = 0; k < w.layers.size(); ++k)  // warm-up, as for the others
    ZSTD_compress2(c, out[k].data(), out[k].size(), w.layers[k].data(), w.layers[k].size());
  const tavrin::bench::ProcessUsage usage;
  for (auto _ : state) {
    total = 0;
    for (std::size_t k = 0; k < w.layers.size(); ++k)
      total += ZSTD_compress2(c, out[k].data(), out[k].size(), w.layers[k].data(), w.layers[k].size());
  }
  usage.stop(state);
  ZSTD_freeCCtx(c);
  report(state, w, total);
}
#endif

// The codec alone on one core, over the 256 KiB chunks of the workload.
void BM_XpressPlain_Compress_OneCore(benchmark::State& state) {
  const Workload& w = workload(static_cast<int>(state.range(0)));
  const std::vector<Piece> pieces = chunks_of(w);
  tavrin::platform::xpress::PlainCompressor c;
  Bytes out(kChunk);
  uint64_t total = 0;
  const tavrin::bench::ProcessUsage usage;
  for (auto _ : state) {
    total = 0;
    for (const Piece& p : pieces) {
      std::size_t n = 0;
      const auto r = c.compress(p.data, p.size, out.data(), p.size - 1, &n);
      total += r == tavrin::platform::xpress::Result::Ok ? n : p.size;
    }
  }
  usage.stop(state);
  report(state, w, total);
}

void BM_XpressPlain_Decompress_OneCore(benchmark::State& state) {
  const Workload& w = workload(static_cast<int>(state.range(0)));
  const std::vector<Piece> pieces = chunks_of(w);
  tavrin::platform::xpress::PlainCompressor c;
  std::vector<Bytes> streams;
  uint64_t total = 0;
  for (const Piece& p : pieces) {
    Bytes s(tavrin::platform::xpress::plain_compress_bound(p.size));
    std::size_t n = 0;
    c.compress(p.data, p.size, s.data(), s.size(), &n);
    s.resize(n);
    total += n;
    streams.push_back(std::move(s));
  }
  Bytes back(kChunk);
  bool same = true;
  const tavrin::bench::ProcessUsage usage;
  for (auto _ : state) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      std::size_t produced = 0;
      tavrin::platform::xpress::plain_decompress(streams[i].data(), streams[i].size(), back.data(), pieces[i].size,
                                                 &produced);
      benchmark::DoNotOptimize(back.data());
    }
  }
  usage.stop(state);
  for (std::size_t i = 0; i < pieces.size() && same; ++i) {
    std::size_t produced = 0;
    tavrin::platform::xpress::plain_decompress(streams[i].data(), streams[i].size(), back.data(), pieces[i].size, &produced);
    same = produced == pieces[i].size && std::memcmp(back.data(), pieces[i].data, produced) == 0;
  }
  if (!same) state.SkipWithError("round trip differs");
  report(state, w, total);
}

}  // namespace

BENCHMARK(BM_CompressBuffers_Compress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompressBuffers_Decompress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef TAVRIN_HAVE_ZSTD
BENCHMARK(BM_Zstd1_Chunks_Compress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Zstd1_Chunks_Decompress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Zstd1_NbWorkers_Compress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(BM_Zlib1_Chunks_Compress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XpressPlain_Compress_OneCore)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XpressPlain_Decompress_OneCore)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

std::string run_name(const char* function, int k) {
  char name[96];
  std::snprintf(name, sizeof name, "%s/%d", function, k);
  return name;
}

void print_rows(const tavrin::bench::RatioReporter& r) {
  std::printf("\nratio rows (%u worker threads):\n", workers_for(64));
  for (int k = 0; k <= 2; ++k) {
    const std::string compress = run_name("BM_CompressBuffers_Compress", k);
    const std::string decompress = run_name("BM_CompressBuffers_Decompress", k);
    std::printf("-- %s\n", kNames[k]);
    r.print_ratio(compress, run_name("BM_Zstd1_NbWorkers_Compress", k), "time", "target <= 1");
    r.print_ratio(compress, run_name("BM_XpressPlain_Compress_OneCore", k), "cpu_ms", "target <= 1.3");
    r.print_ratio(decompress, run_name("BM_XpressPlain_Decompress_OneCore", k), "cpu_ms", "CPU over the codec's");
    r.print_figure(compress, "faults", 1, "per call", "page faults");
    r.print_figure(decompress, "bytes_per_second", 1e-9, "GB/s", k == 1 ? "target >= 6" : "target >= 2");
  }
}

#ifdef TAVRIN_HAVE_ZSTD
// CompressBuffers beside zstd level 1 over the same 256 KiB chunks on the
// same number of kept threads, alternated, for each workload: compression
// of the layers, and decompression of the frames and of zstd's streams, zstd
// with its content checksum (the targets) and without it.
void paired_rows() {
  using tavrin::bench::ComparePaired;
  using tavrin::bench::Measure;
  const int pairs = tavrin::bench::PairsFromEnvironment(25);
  std::printf("\npaired rows: %d pairs, %u threads; ratio = ours / zstd-1, medians of the pairs\n", pairs,
              bench_threads());
  tavrin::bench::PrintPairedHeader();
  const auto none = [] {};
  for (int k = 0; k <= 2; ++k) {
    const Workload& w = workload(k);
    std::vector<Bytes> frames, back;
    for (const auto& l : w.layers) frames.emplace_back(l.size() + 24);
    Call compress(1, w.layers.size());
    for (std::size_t i = 0; i < w.layers.size(); ++i)
      compress.record(i, w.layers[i].data(), w.layers[i].size(), frames[i].data(), frames[i].size());
    compress.run();
    Call decompress(0, w.layers.size());
    for (std::size_t i = 0; i < w.layers.size(); ++i) {
      back.emplace_back(w.layers[i].size());
      decompress.record(i, frames[i].data(), compress.output(i), back[i].data(), back[i].size());
    }
    decompress.run();
    if (back != w.layers) std::abort();

    const std::vector<Piece> pieces = chunks_of(w);
    Team team;
    ZstdContexts ctx(workers_for(pieces.size()));
    Packed p = zstd_pack(pieces, team, ctx);
    std::vector<Bytes> zback;
    for (const Piece& c : pieces) zback.emplace_back(c.size);
    const auto zstdCompress = [&] {
      team.run(pieces.size(), [&](unsigned t, std::size_t i) {
        p.sizes[i] =
            ZSTD_compressCCtx(ctx.c[t], p.streams[i].data(), p.streams[i].size(), pieces[i].data, pieces[i].size, 1);
      });
    };
    const auto zstdDecompress = [&] {
      team.run(pieces.size(), [&](unsigned t, std::size_t i) {
        ZSTD_decompressDCtx(ctx.d[t], zback[i].data(), zback[i].size(), p.streams[i].data(), p.sizes[i]);
      });
    };
    // The same with zstd's content checksum, beside the whole calls.
    Packed pc = p;
    bool checkedOk = true;
    const auto zstdCompressChecked = [&] {
      team.run(pieces.size(), [&](unsigned t, std::size_t i) {
        pc.sizes[i] = ZSTD_compress2(ctx.checked[t], pc.streams[i].data(), pc.streams[i].size(), pieces[i].data,
                                     pieces[i].size);
        if (ZSTD_isError(pc.sizes[i])) checkedOk = false;
      });
    };
    const auto zstdDecompressChecked = [&] {
      team.run(pieces.size(), [&](unsigned t, std::size_t i) {
        const std::size_t n =
            ZSTD_decompressDCtx(ctx.d[t], zback[i].data(), zback[i].size(), pc.streams[i].data(), pc.sizes[i]);
        if (n != pieces[i].size) checkedOk = false;
      });
    };
    zstdCompressChecked();
    const std::string name = kNames[k];
    tavrin::bench::PrintPaired(
        "compress " + name,
        ComparePaired(pairs, none, [&] { return Measure([&] { compress.run(); }); },
                      [&] { return Measure(zstdCompressChecked); }));
    std::printf("%44s target: ratio <= 1 (%u threads, zstd with its checksum)\n", "", workers_for(pieces.size()));
    tavrin::bench::PrintPaired(
        "decompress " + name,
        ComparePaired(pairs, none, [&] { return Measure([&] { decompress.run(); }); },
                      [&] { return Measure(zstdDecompressChecked); }));
    std::printf("%44s target: ratio <= 1 (%u threads, zstd with its checksum)\n", "", workers_for(pieces.size()));
    if (!checkedOk) std::abort();
    tavrin::bench::PrintPaired(
        "compress, zstd unchecked " + name,
        ComparePaired(pairs, none, [&] { return Measure([&] { compress.run(); }); },
                      [&] { return Measure(zstdCompress); }));
    tavrin::bench::PrintPaired(
        "decompress, zstd unchecked " + name,
        ComparePaired(pairs, none, [&] { return Measure([&] { decompress.run(); }); },
                      [&] { return Measure(zstdDecompress); }));
    for (std::size_t i = 0; i < pieces.size(); ++i)
      if (std::memcmp(zback[i].data(), pieces[i].data, pieces[i].size) != 0) std::abort();
    if (back != w.layers) std::abort();

    // The codecs alone on this thread, chunk after chunk, over the same
    // chunks: the XPRESS streams CompressBuffers keeps beside zstd's.
    tavrin::platform::xpress::PlainCompressor codec;
    std::vector<Bytes> streams(pieces.size());
    std::vector<std::size_t> kept(pieces.size(), 0);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      streams[i].resize(tavrin::platform::xpress::plain_compress_bound(pieces[i].size));
      codec.compress(pieces[i].data, pieces[i].size, streams[i].data(), streams[i].size(), &kept[i]);
    }
    Bytes scratch(kChunk);
    const auto xpressDecode = [&] {
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::size_t produced = 0;
        tavrin::platform::xpress::plain_decompress(streams[i].data(), kept[i], zback[i].data(), pieces[i].size,
                                                   &produced);
      }
    };
    const auto zstdDecodeOne = [&] {
      for (std::size_t i = 0; i < pieces.size(); ++i)
        ZSTD_decompressDCtx(ctx.d[0], zback[i].data(), zback[i].size(), p.streams[i].data(), p.sizes[i]);
    };
    const auto xpressEncode = [&] {
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::size_t n = 0;
        codec.compress(pieces[i].data, pieces[i].size, scratch.data(), pieces[i].size - 1, &n);
      }
    };
    const auto zstdEncodeOne = [&] {
      for (std::size_t i = 0; i < pieces.size(); ++i)
        ZSTD_compressCCtx(ctx.c[0], p.streams[i].data(), p.streams[i].size(), pieces[i].data, pieces[i].size, 1);
    };
    tavrin::bench::PrintPaired("codec compress, 1 thread " + name,
                               ComparePaired(pairs, none, [&] { return Measure(xpressEncode); },
                                             [&] { return Measure(zstdEncodeOne); }));
    tavrin::bench::PrintPaired("codec decompress, 1 thread " + name,
                               ComparePaired(pairs, none, [&] { return Measure(xpressDecode); },
                                             [&] { return Measure(zstdDecodeOne); }));

    // The codec alone over the same chunks and kept threads as zstd, one
    // compressor and scratch per worker: what CompressBuffers adds to it
    // (the frame, its check values) is the gap between these rows and the
    // first two.
    const unsigned teamWorkers = workers_for(pieces.size());
    std::vector<std::unique_ptr<tavrin::platform::xpress::PlainCompressor>> codecs;
    std::vector<Bytes> scratches;
    for (unsigned t = 0; t < teamWorkers; ++t) {
      codecs.push_back(std::make_unique<tavrin::platform::xpress::PlainCompressor>());
      scratches.emplace_back(kChunk);
    }
    const auto xpressEncodeTeam = [&] {
      team.run(pieces.size(), [&](unsigned t, std::size_t i) {
        std::size_t n = 0;
        codecs[t]->compress(pieces[i].data, pieces[i].size, scratches[t].data(), pieces[i].size - 1, &n);
      });
    };
    const auto xpressDecodeTeam = [&] {
      team.run(pieces.size(), [&](unsigned, std::size_t i) {
        std::size_t produced = 0;
        tavrin::platform::xpress::plain_decompress(streams[i].data(), kept[i], zback[i].data(), pieces[i].size,
                                                   &produced);
      });
    };
    const std::string teamLabel = "team of " + std::to_string(teamWorkers) + " ";
    tavrin::bench::PrintPaired("codec compress, " + teamLabel + name,
                               ComparePaired(pairs, none, [&] { return Measure(xpressEncodeTeam); },
                                             [&] { return Measure(zstdCompress); }));
    tavrin::bench::PrintPaired("codec decompress, " + teamLabel + name,
                               ComparePaired(pairs, none, [&] { return Measure(xpressDecodeTeam); },
                                             [&] { return Measure(zstdDecompress); }));
    for (std::size_t i = 0; i < pieces.size(); ++i)
      if (std::memcmp(zback[i].data(), pieces[i].data, pieces[i].size) != 0) std::abort();
  }
}
#endif

}  // namespace

// --benchmark_filter=none runs the paired rows alone.
int main(int argc, char** argv) {
  // CompressBuffers sees the same processor count as the peers' teams.
  tavrin::ext::SetProcessorCountForTesting(bench_threads(), true);
  // The calls' log goes to a folder of its own, not the user's.
  char dir[] = "/tmp/tavrin-bench-XXXXXX";
  const bool own = ::mkdtemp(dir) != nullptr;
  if (own) ::setenv("XDG_RUNTIME_DIR", dir, 1);
  const int rc = tavrin::bench::run_with_ratio_rows(argc, argv, print_rows);
#ifdef TAVRIN_HAVE_ZSTD
  if (rc == 0) paired_rows();
#endif
  std::error_code ec;
  if (own) std::filesystem::remove_all(dir, ec);
  return rc;
}
