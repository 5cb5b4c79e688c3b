#include "pixels/resample/column_sums.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace tavrin::ext::resample {
namespace {

// One body for both builds: contiguous loads and stores per column and no
// branch, which the compiler turns into SIMD at the width it is allowed.
[[gnu::always_inline]] inline void add_row(ColumnSums& s, const uint8_t* __restrict row, int64_t width) noexcept {
  uint32_t* __restrict r = s.r.data();
  uint32_t* __restrict g = s.g.data();
  uint32_t* __restrict b = s.b.data();
  uint32_t* __restrict a = s.a.data();
  uint32_t* __restrict n = s.n.data();
  for (int64_t x = 0; x < width; ++x) {
    uint32_t px;
    std::memcpy(&px, row + 4 * x, 4);
    const uint32_t alpha = px >> 24;
    const uint32_t colour = alpha != 0 ? px : 0u;
    r[x] += colour & 0xFFu;
    g[x] += (colour >> 8) & 0xFFu;
    b[x] += (colour >> 16) & 0xFFu;
    a[x] += alpha;
    n[x] += alpha != 0 ? 1u : 0u;
  }
}

}  // namespace

void ColumnSums::resize(int64_t width) {
  const auto w = static_cast<std::size_t>(std::max<int64_t>(width, 0));
  for (auto* v : {&r, &g, &b, &a, &n}) v->assign(w, 0);
}

void ColumnSums::clear() noexcept {
  for (auto* v : {&r, &g, &b, &a, &n}) std::fill(v->begin(), v->end(), 0u);
}

void AddRowPortable(ColumnSums& sums, const uint8_t* row, int64_t width) noexcept { add_row(sums, row, width); }

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2")]] void AddRowAvx2(ColumnSums& sums, const uint8_t* row, int64_t width) noexcept {
  add_row(sums, row, width);
}
bool AvxAvailable() noexcept {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}
#else
void AddRowAvx2(ColumnSums& sums, const uint8_t* row, int64_t width) noexcept { add_row(sums, row, width); }
bool AvxAvailable() noexcept { return false; }
#endif

namespace {
std::atomic<AddRowFn> g_forced{nullptr};
}  // namespace

AddRowFn BestAddRow() noexcept {
  if (AddRowFn forced = g_forced.load(std::memory_order_relaxed)) return forced;
  return AvxAvailable() ? AddRowAvx2 : AddRowPortable;
}

void SetAddRowForTesting(AddRowFn fn) noexcept { g_forced.store(fn, std::memory_order_relaxed); }

}  // namespace tavrin::ext::resample
