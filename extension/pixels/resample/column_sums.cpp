#include "pixels/resample/column_sums.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tavrin::ext::resample {
namespace {

// Sets column x to the sums of its pixels of `rows` rows.
void add_column(ColumnSums& s, const uint8_t* band, int64_t stride, int64_t rows, int64_t x) noexcept {
  uint32_t r = 0, g = 0, b = 0, a = 0, n = 0;
  for (int64_t y = 0; y < rows; ++y) {
    const uint8_t* p = band + y * stride + 4 * x;
    a += p[3];
    if (p[3] == 0) continue;
    r += p[0];
    g += p[1];
    b += p[2];
    ++n;
  }
  uint32_t* sum = s.rgba.data() + 4 * x;
  sum[0] = r, sum[1] = g, sum[2] = b, sum[3] = a;
  s.n[static_cast<std::size_t>(x)] = n;
}

}  // namespace

void ColumnSums::resize(int64_t width) {
  const auto w = static_cast<std::size_t>(std::max<int64_t>(width, 0));
  rgba.assign(4 * w, 0);
  n.assign(w, 0);
}

void AddBandPortable(ColumnSums& sums, const uint8_t* band, int64_t stride, int64_t rows, int64_t width) noexcept {
  for (int64_t x = 0; x < width; ++x) add_column(sums, band, stride, rows, x);
}

#if defined(__x86_64__) || defined(__i386__)
namespace {

// Stores v at `at`, or adds it to what is there.
[[gnu::target("avx2")]] inline void put8(uint32_t* at, __m256i v, bool add) noexcept {
  auto* p = reinterpret_cast<__m256i*>(at);
  _mm256_storeu_si256(p, add ? _mm256_add_epi32(_mm256_loadu_si256(p), v) : v);
}

}  // namespace

// Eight columns at a time: their pixels with the colour of alpha-0 pixels
// cleared are added down the band as 16-bit lanes (up to 257 rows at a
// time, so that 255 x rows fits), the alpha-0 pixels counted beside, and the
// totals carried into the 32-bit sums once per stretch of rows.
[[gnu::target("avx2")]] void AddBandAvx2(ColumnSums& sums, const uint8_t* band, int64_t stride, int64_t rows,
                                         int64_t width) noexcept {
  constexpr int64_t kRowsPerStretch = 257;
  uint32_t* rgba = sums.rgba.data();
  uint32_t* n = sums.n.data();
  const __m256i alphaBits = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i zero = _mm256_setzero_si256();
  int64_t x = 0;
  for (; x + 8 <= width; x += 8) {
    for (int64_t y0 = 0; y0 < rows; y0 += kRowsPerStretch) {
      const int64_t y1 = std::min(rows, y0 + kRowsPerStretch);
      __m256i low = zero, high = zero, cleared = zero;
      const uint8_t* p = band + y0 * stride + 4 * x;
      for (int64_t y = y0; y < y1; ++y, p += stride) {
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i transparent = _mm256_cmpeq_epi32(_mm256_and_si256(px, alphaBits), zero);
        const __m256i kept = _mm256_andnot_si256(transparent, px);
        low = _mm256_add_epi16(low, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(kept)));
        high = _mm256_add_epi16(high, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(kept, 1)));
        cleared = _mm256_sub_epi32(cleared, transparent);
      }
      const bool add = y0 > 0;
      put8(rgba + 4 * x, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(low)), add);
      put8(rgba + 4 * x + 8, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(low, 1)), add);
      put8(rgba + 4 * x + 16, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(high)), add);
      put8(rgba + 4 * x + 24, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(high, 1)), add);
      put8(n + x, _mm256_sub_epi32(_mm256_set1_epi32(static_cast<int>(y1 - y0)), cleared), add);
    }
  }
  for (; x < width; ++x) add_column(sums, band, stride, rows, x);
}

bool AvxAvailable() noexcept {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}
#else
void AddBandAvx2(ColumnSums& sums, const uint8_t* band, int64_t stride, int64_t rows, int64_t width) noexcept {
  AddBandPortable(sums, band, stride, rows, width);
}
bool AvxAvailable() noexcept { return false; }
#endif

namespace {
std::atomic<AddBandFn> g_forced{nullptr};
}  // namespace

AddBandFn BestAddBand() noexcept {
  if (AddBandFn forced = g_forced.load(std::memory_order_relaxed)) return forced;
  return AvxAvailable() ? AddBandAvx2 : AddBandPortable;
}

void SetAddBandForTesting(AddBandFn fn) noexcept { g_forced.store(fn, std::memory_order_relaxed); }

}  // namespace tavrin::ext::resample
