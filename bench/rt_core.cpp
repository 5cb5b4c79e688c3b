// The runtime core's per-element operations that scripts call in loops:
// typed buffer access by handle, map lookups and JSON of a settings-sized map.
#include <benchmark/benchmark.h>

#include "rt/core.hpp"

namespace {

constexpr int64_t kCells = 1 << 16;

void BM_BufferPeekU32(benchmark::State& state) {
  // At 4 bytes a cell this is 262144 bytes, so the last read, i = 65535 at offset 262140, ends
  // exactly at the buffer's end.
  rt::Buffer b = rt::buffer_create(kCells * 4, rt::buffer_fixed, 1);
  for (auto _ : state) {
    double sum = 0;
    for (int64_t i = 0; i < kCells; ++i) sum += rt::as_number(rt::buffer_peek(b, i * 4, rt::buffer_u32));
    // Uses the sum, so the compiler cannot drop the reads.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCells);
  rt::buffer_delete(b);
}
BENCHMARK(BM_BufferPeekU32);

void BM_BufferWriteU8Growing(benchmark::State& state) {
  for (auto _ : state) {
    // Made anew in each iteration, so every pass starts at 1024 bytes and has to grow to hold
    // 65536; creation and deletion are timed too.
    rt::Buffer b = rt::buffer_create(1024, rt::buffer_grow, 1);
    for (int64_t i = 0; i < kCells; ++i) rt::buffer_write(b, rt::buffer_u8, static_cast<int>(i));
    rt::buffer_delete(b);
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_BufferWriteU8Growing);

void BM_MapFindValue(benchmark::State& state) {
  rt::DsMap m = rt::ds_map_create();
  for (int i = 0; i < 500; ++i) rt::ds_map_set(m, std::to_string(i), i);
  int i = 0;
  for (auto _ : state) {
    // The key string is built inside the timed loop, so its cost is part of the result.
    benchmark::DoNotOptimize(rt::ds_map_find_value(m, std::to_string(i)));
    // Wraps from 499 to 0, so every key looked up was inserted above.
    i = (i + 1) % 500;
  }
  rt::ds_map_destroy(m);
}
BENCHMARK(BM_MapFindValue);

void BM_JsonRoundTrip(benchmark::State& state) {
  rt::DsMap m = rt::ds_map_create();
  rt::DsMap stash = rt::ds_map_create();
  for (int i = 0; i < 500; ++i) rt::ds_map_set(stash, std::to_string(300 + i), i % 7);
  rt::ds_map_add_map(m, "settingsMyStash", stash);
  rt::ds_map_set(m, "settingsToggleLightMode", true);
  for (auto _ : state) {
    std::string text = rt::json_encode(m);
    // The decoded map is destroyed in each iteration, so maps do not pile up.
    rt::ds_map_destroy(rt::json_decode(text));
  }
  rt::ds_map_destroy(m);
}
BENCHMARK(BM_JsonRoundTrip);

}  // namespace

BENCHMARK_MAIN();
