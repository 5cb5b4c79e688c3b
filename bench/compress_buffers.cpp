// CompressBuffers on stitch layers beside zlib level 1 and zstd level 1 on the
// same bytes, and the XPRESS codec alone on one core. Throughput is in
// uncompressed bytes per second; "ratio" is compressed / uncompressed size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>
#ifdef TAVRIN_HAVE_ZSTD
#include <zstd.h>
#endif

#include "api/compress.h"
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
  for (auto _ : state) call.run();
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
  for (auto _ : state) d.run();
  if (back != w.layers) state.SkipWithError("round trip differs");
  report(state, w, total);
}

void BM_Zlib1_Compress(benchmark::State& state) {
  const Workload& w = workload(static_cast<int>(state.range(0)));
  std::vector<Bytes> out;
  for (const auto& l : w.layers) out.emplace_back(compressBound(l.size()));
  uint64_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (std::size_t k = 0; k < w.layers.size(); ++k) {
      uLongf n = out[k].size();
      compress2(out[k].data(), &n, w.layers[k].data(), w.layers[k].size(), 1);
      total += n;
    }
  }
  report(state, w, total);
}

void BM_Zlib1_Decompress(benchmark::State& state) {
  const Workload& w = workload(static_cast<int>(state.range(0)));
  std::vector<Bytes> packed, back;
  uint64_t total = 0;
  for (const auto& l : w.layers) {
    Bytes p(compressBound(l.size()));
    uLongf n = p.size();
    compress2(p.data(), &n, l.data(), l.size(), 1);
    p.resize(n);
    total += n;
    packed.push_back(std::move(p));
    back.emplace_back(l.size());
  }
  for (auto _ : state)
    for (std::size_t k = 0; k < w.layers.size(); ++k) {
      uLongf n = back[k].size();
      uncompress(back[k].data(), &n, packed[k].data(), packed[k].size());
    }
  report(state, w, total);
}

#ifdef TAVRIN_HAVE_ZSTD
void BM_Zstd1_Compress(benchmark::State& state) {
  const Workload& w = workload(static_cast<int>(state.range(0)));
  std::vector<Bytes> out;
  for (const auto& l : w.layers) out.emplace_back(ZSTD_compressBound(l.size()));
  uint64_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (std::size_t k = 0; k < w.layers.size(); ++k)
      total += ZSTD_compress(out[k].data(), out[k].size(), w.layers[k].data(), w.layers[k].size(), 1);
  }
  report(state, w, total);
}

void BM_Zstd1_Decompress(benchmark::State& state) {
  const Workload& w = workload(static_cast<int>(state.range(0)));
  std::vector<Bytes> packed, back;
  uint64_t total = 0;
  for (const auto& l : w.layers) {
    Bytes p(ZSTD_compressBound(l.size()));
    p.resize(ZSTD_compress(p.data(), p.size(), l.data(), l.size(), 1));
    total += p.size();
    packed.push_back(std::move(p));
    back.emplace_back(l.size());
  }
  for (auto _ : state)
    for (std::size_t k = 0; k < w.layers.size(); ++k)
      ZSTD_decompress(back[k].data(), back[k].size(), packed[k].data(), packed[k].size());
  report(state, w, total);
}
#endif

// The codec alone on one core, over the 256 KiB chunks of the large layer.
constexpr std::size_t kChunk = TAVRIN_COMPRESS_CHUNK_BYTES;

void BM_XpressPlain_Compress_OneCore(benchmark::State& state) {
  const Bytes& layer = workload(1).layers[0];
  tavrin::platform::xpress::PlainCompressor c;
  Bytes out(kChunk);
  uint64_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (std::size_t at = 0; at < layer.size(); at += kChunk) {
      std::size_t n = 0;
      const auto r = c.compress(layer.data() + at, std::min(kChunk, layer.size() - at), out.data(), out.size(), &n);
      total += r == tavrin::platform::xpress::Result::Ok ? n : kChunk;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * layer.size()));
  state.counters["ratio"] = static_cast<double>(total) / static_cast<double>(layer.size());
}

void BM_XpressPlain_Decompress_OneCore(benchmark::State& state) {
  const Bytes& layer = workload(1).layers[0];
  tavrin::platform::xpress::PlainCompressor c;
  std::vector<Bytes> streams;
  for (std::size_t at = 0; at < layer.size(); at += kChunk) {
    const std::size_t len = std::min(kChunk, layer.size() - at);
    Bytes s(tavrin::platform::xpress::plain_compress_bound(len));
    std::size_t n = 0;
    c.compress(layer.data() + at, len, s.data(), s.size(), &n);
    s.resize(n);
    streams.push_back(std::move(s));
  }
  Bytes back(layer.size());
  for (auto _ : state) {
    std::size_t at = 0;
    for (const auto& s : streams) {
      std::size_t produced = 0;
      tavrin::platform::xpress::plain_decompress(s.data(), s.size(), back.data() + at, std::min(kChunk, layer.size() - at), &produced);
      at += produced;
    }
  }
  if (back != layer) state.SkipWithError("round trip differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * layer.size()));
}

}  // namespace

BENCHMARK(BM_CompressBuffers_Compress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompressBuffers_Decompress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Zlib1_Compress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Zlib1_Decompress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef TAVRIN_HAVE_ZSTD
BENCHMARK(BM_Zstd1_Compress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Zstd1_Decompress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(BM_XpressPlain_Compress_OneCore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XpressPlain_Decompress_OneCore)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  // The calls' log goes to a folder of its own, not the user's.
  char dir[] = "/tmp/tavrin-bench-XXXXXX";
  const bool own = ::mkdtemp(dir) != nullptr;
  if (own) ::setenv("XDG_RUNTIME_DIR", dir, 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  if (own) std::filesystem::remove_all(dir, ec);
  return 0;
}
