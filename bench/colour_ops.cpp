// Colour adjustments, colour counting and colour replacement on a
// 4000 x 3000 picture, with a plain single-threaded hash-set count of the
// same picture for comparison.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <unordered_set>
#include <vector>

#include "api/colour.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
// Widened before the multiplication, so the product and the byte counts derived from it are
// computed in 64 bits. It comes to 12,000,000 pixels.
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

// Opaque pixels whose colours come from `colours` random values (0: any of
// the 2^24 colours).
std::vector<uint8_t> make_picture(uint32_t colours) {
  // The fixed seed gives equal pictures for equal arguments, which lets two benchmarks work on the
  // same pixels.
  std::mt19937 rng(42);
  std::vector<uint32_t> palette(colours);
  for (auto& c : palette) c = rng() & 0xFFFFFF;
  std::vector<uint8_t> p(static_cast<std::size_t>(kPixels) * 4);
  for (int64_t i = 0; i < kPixels; ++i) {
    // With 0 the palette is empty and must not be indexed, nor may the remainder by zero be taken.
    const uint32_t c = colours == 0 ? rng() & 0xFFFFFF : palette[rng() % colours];
    // Bytes go in as R, G, B, A: 0x3060C0 becomes 30 60 C0 FF.
    p[i * 4] = static_cast<uint8_t>(c >> 16);
    p[i * 4 + 1] = static_cast<uint8_t>(c >> 8);
    p[i * 4 + 2] = static_cast<uint8_t>(c);
    p[i * 4 + 3] = 255;
  }
  return p;
}

// Call after the timing loop, when the iteration count is final. One iteration stands for
// 48,000,000 bytes.
void finish(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kPixels);
  state.SetBytesProcessed(state.iterations() * kPixels * 4);
}

void BM_AdjustBrightness(benchmark::State& state) {
  // Made once, outside the loop, so whatever one call writes into the picture is the input of the
  // next.
  auto p = make_picture(0);
  for (auto _ : state) benchmark::DoNotOptimize(AdjustBrightness(p.data(), kPixels, 1.0));
  finish(state);
}

void BM_AdjustSaturation(benchmark::State& state) {
  auto p = make_picture(0);
  for (auto _ : state) benchmark::DoNotOptimize(AdjustSaturation(p.data(), kPixels, 1.0));
  finish(state);
}

void BM_AdjustSharpness(benchmark::State& state) {
  auto p = make_picture(0);
  for (auto _ : state) benchmark::DoNotOptimize(AdjustSharpness(p.data(), kWidth, kPixels, 0.5));
  finish(state);
}

void BM_CountUniqueColors(benchmark::State& state) {
  auto p = make_picture(static_cast<uint32_t>(state.range(0)));
  // Argument block: a 32-bit count of 1 at byte 0, the picture's address at 8 and its pixel count
  // at 16. The gaps stay zero. Only the address is stored, so p must stay alive and unresized
  // during the calls.
  unsigned char block[24] = {};
  const int32_t n = 1, count = static_cast<int32_t>(kPixels);
  const uint64_t address = reinterpret_cast<uintptr_t>(p.data());
  std::memcpy(block, &n, 4);
  std::memcpy(block + 8, &address, 8);
  std::memcpy(block + 16, &count, 4);
  double colours = 0;
  for (auto _ : state) benchmark::DoNotOptimize(colours = CountUniqueColors(block));
  state.counters["colours"] = colours;
  finish(state);
}

// The same count with a std::unordered_set on one thread.
void BM_CountWithUnorderedSet(benchmark::State& state) {
  auto p = make_picture(static_cast<uint32_t>(state.range(0)));
  double colours = 0;
  for (auto _ : state) {
    // Built and destroyed in each iteration, so allocation and release belong to the measured
    // time.
    std::unordered_set<uint32_t> seen;
    for (int64_t i = 0; i < kPixels; ++i) {
      const uint8_t* px = p.data() + i * 4;
      if (px[3] == 255) seen.insert(uint32_t{px[0]} << 16 | uint32_t{px[1]} << 8 | px[2]);
    }
    benchmark::DoNotOptimize(colours = static_cast<double>(seen.size()));
  }
  state.counters["colours"] = colours;
  finish(state);
}

void BM_ReplaceColor(benchmark::State& state) {
  // 16 colours; each call turns the seed's colour into the next one, so every
  // call replaces about a sixteenth of the picture.
  auto p = make_picture(16);
  // Four 32-bit integers fill bytes 0 to 15, and the new colour's three bytes follow at 16 to 18.
  unsigned char block[20] = {};
  const int32_t header[4] = {kWidth, kHeight, 0, 0};
  std::memcpy(block, header, sizeof header);
  uint8_t next = 0;
  for (auto _ : state) {
    // The first call asks for (0, 7, 7), the second for (1, 7, 7). The byte wraps after 255, but
    // two calls in a row never ask for the same colour.
    block[16] = next++;
    block[17] = 7;
    block[18] = 7;
    benchmark::DoNotOptimize(ReplaceColor(block, p.data()));
  }
  finish(state);
}

}  // namespace

BENCHMARK(BM_AdjustBrightness)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AdjustSaturation)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AdjustSharpness)->Unit(benchmark::kMillisecond)->UseRealTime();
// Argument 0 gives roughly 8.6 million different colours among the 12 million pixels, 500 at most
// 500: a heavy and a light case.
BENCHMARK(BM_CountUniqueColors)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
// Keep these arguments equal to those above, or the two counts no longer compare.
BENCHMARK(BM_CountWithUnorderedSet)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplaceColor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
