// Textured drawing: sprites, surfaces and glyphs are parts of pixel grids
// mapped into the target by an affine map, sampled nearest or bilinear.
#include <algorithm>
#include <cstring>
#include <numbers>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "gfx_internal.hpp"
#include "rt/gfx_vector.hpp"
#include "rt/memory.hpp"

namespace rt::gfx::detail {

namespace {

#ifdef __SSE2__
// Normal blending of 2 pixels held in 16-bit lanes: x = S * Sa + D * (255 - Sa) + 128,
// then (x + x / 256) / 256, which is x / 255 rounded for every sum that occurs.
inline __m128i mix_normal(__m128i src, __m128i dst) {
  const __m128i c255 = _mm_set1_epi16(255), c128 = _mm_set1_epi16(128);
  __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF);
  __m128i x = _mm_add_epi16(
      _mm_add_epi16(_mm_mullo_epi16(src, a), _mm_mullo_epi16(dst, _mm_sub_epi16(c255, a))), c128);
  return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Four pixels at a time: all opaque, all empty, each either (a cut-out
// source, as stitch layers are: the pixel or the target's), else blended.
size_t blend_row_normal_sse2(uint32_t* d, const uint32_t* s, size_t n) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u)), zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i sa = _mm_and_si128(sv, alpha);
    __m128i full = _mm_cmpeq_epi32(sa, alpha), none = _mm_cmpeq_epi32(sa, zero);
    int m = _mm_movemask_epi8(full);
    if (m == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
      continue;
    }
    int z = _mm_movemask_epi8(none);
    if (z == 0xFFFF) continue;
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    if ((m | z) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                       _mm_or_si128(_mm_and_si128(full, sv), _mm_andnot_si128(full, dv)));
      continue;
    }
    __m128i lo = mix_normal(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
    __m128i hi = mix_normal(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
  }
  return i;
}
#endif

#if defined(__GNUC__) && defined(__x86_64__)
#define RT_GFX_AVX2 1
// As the SSE2 form, eight pixels at a time; the 16-bit lanes of each
// 128-bit half hold the pixels of that half, so packing restores the order.
__attribute__((target("avx2"))) size_t blend_row_normal_avx2(uint32_t* d, const uint32_t* s, size_t n) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u)), zero = _mm256_setzero_si256();
  const __m256i c255 = _mm256_set1_epi16(255), c128 = _mm256_set1_epi16(128);
  auto mix = [&](__m256i src, __m256i dst) __attribute__((target("avx2"))) {
    __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(src, 0xFF), 0xFF);
    __m256i x = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(src, a), _mm256_mullo_epi16(dst, _mm256_sub_epi16(c255, a))),
        c128);
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
  };
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    __m256i sa = _mm256_and_si256(sv, alpha);
    __m256i full = _mm256_cmpeq_epi32(sa, alpha), none = _mm256_cmpeq_epi32(sa, zero);
    unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(full));
    if (m == 0xFFFFFFFFu) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), sv);
      continue;
    }
    unsigned z = static_cast<unsigned>(_mm256_movemask_epi8(none));
    if (z == 0xFFFFFFFFu) continue;
    __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    if ((m | z) == 0xFFFFFFFFu) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_blendv_epi8(dv, sv, full));
      continue;
    }
    __m256i lo = mix(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero));
    __m256i hi = mix(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
  }
  return i;
}

// Normal blending of one colour over eight pixels at a time; k holds
// S * Sa + 128 and ia 255 - Sa in the 16-bit lanes of each pixel's channels.
__attribute__((target("avx2"))) size_t blend_fill_normal_avx2(uint32_t* d, __m128i k, __m128i ia, size_t n) {
  const __m256i zero = _mm256_setzero_si256(), k2 = _mm256_broadcastsi128_si256(k),
                ia2 = _mm256_broadcastsi128_si256(ia);
  auto mix = [&](__m256i dst) __attribute__((target("avx2"))) {
    __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(dst, ia2), k2);
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
  };
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    __m256i lo = mix(_mm256_unpacklo_epi8(dv, zero)), hi = mix(_mm256_unpackhi_epi8(dv, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
  }
  return i;
}

#endif

int vector_level = 2;

// Surfaces from this size on have their inked pieces found only in the pages
// that may hold bytes.
constexpr size_t kSparseScanBytes = size_t{4} << 20;

}  // namespace

const uint8_t* inked_pieces_of(SurfaceRec& r) {
  if (r.inked_version == r.version && !r.inked.empty()) return r.inked.data();
  if (r.drawn_version != r.version) {
    r.drawn_version = r.version;
    return nullptr;
  }
  const auto pieces = static_cast<size_t>(inked_pieces(r.w)), w = static_cast<size_t>(r.w);
  constexpr size_t kPiece = size_t{1} << kPieceShift;
  r.inked.assign(pieces * static_cast<size_t>(r.h), 0);
  // A large surface's pages that were never written (fresh memory, the
  // empty stretches of a layer read from a file) read as zero: their pieces
  // are not inked, and reading them would fault each page in. mayHold has a
  // flag a page from the page of the first pixel, when the system tells.
  constexpr uintptr_t kPage = 4096;
  const size_t bytes = w * static_cast<size_t>(r.h) * 4;
  const uintptr_t firstPage = reinterpret_cast<uintptr_t>(r.px.data()) & ~(kPage - 1);
  std::vector<uint8_t> mayHold;
  const std::vector<MemoryRun> runs =
      bytes >= kSparseScanBytes ? memory_runs_that_may_hold_bytes(r.px.data(), bytes) : std::vector<MemoryRun>{};
  // A surface that may hold bytes throughout (the usual case) is read whole,
  // without a test per piece.
  if (bytes >= kSparseScanBytes && !(runs.size() == 1 && runs[0].length == bytes)) {
    const uintptr_t skip = reinterpret_cast<uintptr_t>(r.px.data()) - firstPage;
    mayHold.assign((skip + bytes + kPage - 1) / kPage, 0);
    for (const MemoryRun& run : runs)
      std::fill(mayHold.begin() + static_cast<std::ptrdiff_t>((skip + run.offset) / kPage),
                mayHold.begin() + static_cast<std::ptrdiff_t>((skip + run.offset + run.length - 1) / kPage + 1), 1);
  }
  auto may_hold = [&](const uint32_t* from, size_t n) {
    if (mayHold.empty()) return true;
    const uintptr_t at = reinterpret_cast<uintptr_t>(from) - firstPage;
    for (uintptr_t page = at / kPage; page <= (at + n * 4 - 1) / kPage; ++page)
      if (mayHold[page] != 0) return true;
    return false;
  };
  for (size_t y = 0; y < static_cast<size_t>(r.h); ++y) {
    const uint32_t* row = r.px.data() + y * w;
    uint8_t* out = r.inked.data() + y * pieces;
    if (!may_hold(row, w)) continue;
    size_t p = 0;
#ifdef __SSE2__
    // Whole pieces: the alpha bytes of all their pixels ORed together.
    if (use_sse2()) {
      const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u)), zero = _mm_setzero_si128();
      for (; (p + 1) * kPiece <= w; ++p) {
        if (!may_hold(row + p * kPiece, kPiece)) continue;
        const auto* v = reinterpret_cast<const __m128i*>(row + p * kPiece);
        __m128i any = _mm_loadu_si128(v);
        for (size_t k = 1; k < kPiece / 4; ++k) any = _mm_or_si128(any, _mm_loadu_si128(v + k));
        out[p] = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(any, alpha), zero)) != 0xFFFF;
      }
    }
#endif
    for (; p < pieces; ++p) {
      if (!may_hold(row + p * kPiece, std::min(w, (p + 1) * kPiece) - p * kPiece)) continue;
      uint32_t any = 0;
      for (size_t x = p * kPiece, end = std::min(w, (p + 1) * kPiece); x < end; ++x) any |= row[x];
      out[p] = (any >> 24) != 0;
    }
  }
  r.inked_version = r.version;
  return r.inked.data();
}

}  // namespace rt::gfx::detail

namespace rt::gfx {

int set_vector_level(int level) {
  int before = detail::vector_level;
  detail::vector_level = std::clamp(level, 0, 2);
  return before;
}

}  // namespace rt::gfx

namespace rt::gfx::detail {

bool use_sse2() {
#ifdef __SSE2__
  return vector_level >= 1;
#else
  return false;
#endif
}

bool use_avx2() {
#ifdef RT_GFX_AVX2
  static const bool cpu = __builtin_cpu_supports("avx2");
  return cpu && vector_level >= 2;
#else
  return false;
#endif
}

// Blends a run of source pixels over a run of target pixels, normal mode.
void blend_row_normal(uint32_t* d, const uint32_t* s, size_t n) {
  size_t i = 0;
#ifdef RT_GFX_AVX2
  if (use_avx2()) i = blend_row_normal_avx2(d, s, n);
#endif
#ifdef __SSE2__
  if (use_sse2()) i += blend_row_normal_sse2(d + i, s + i, n - i);
#endif
  for (; i < n; ++i) d[i] = blend_normal(d[i], s[i]);
}

void blend_fill_normal(uint32_t* d, uint32_t s, size_t n) {
  const uint32_t sa = s >> 24;
  if (sa == 255) {
    std::fill_n(d, n, s);
    return;
  }
  if (sa == 0) return;
  size_t i = 0;
#ifdef __SSE2__
  // Per channel (S * sa + 128) is the same for every pixel; only D * (255 - sa) varies.
  const __m128i zero = _mm_setzero_si128();
  const __m128i sv = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(s)), zero);
  const __m128i k =
      _mm_add_epi16(_mm_mullo_epi16(sv, _mm_set1_epi16(static_cast<short>(sa))), _mm_set1_epi16(128));
  const __m128i ia = _mm_set1_epi16(static_cast<short>(255 - sa));
  auto mix = [&](__m128i dst) {
    __m128i x = _mm_add_epi16(_mm_mullo_epi16(dst, ia), k);
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
  };
#ifdef RT_GFX_AVX2
  if (use_avx2()) i = blend_fill_normal_avx2(d, k, ia, n);
#endif
  const size_t vn = use_sse2() ? n : 0;
  for (; i + 4 <= vn; i += 4) {
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    __m128i lo = mix(_mm_unpacklo_epi8(dv, zero)), hi = mix(_mm_unpackhi_epi8(dv, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) d[i] = blend_normal(d[i], s);
}

namespace {

inline uint32_t tint_px(uint32_t s, uint32_t tr, uint32_t tg, uint32_t tb, uint32_t ta) {
  return pack(mul255(ch(s, 0), tr), mul255(ch(s, 1), tg), mul255(ch(s, 2), tb), mul255(ch(s, 3), ta));
}

// Mixes two pixels, weight w (0-256) on b, two channels per multiply.
inline uint32_t lerp_px(uint32_t a, uint32_t b, uint32_t w) {
  uint32_t iw = 256 - w;
  uint32_t rb = (((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8) & 0x00FF00FFu;
  uint32_t ga = (((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w + 0x00800080u) & 0xFF00FF00u;
  return rb | ga;
}

// out[i] = a[i] mixed with b[i] at weight w (0-256) on b.
void lerp_row(uint32_t* out, const uint32_t* a, const uint32_t* b, uint32_t w, size_t n) {
  size_t i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128(), c128 = _mm_set1_epi16(128);
  const __m128i wb = _mm_set1_epi16(static_cast<short>(w)), wa = _mm_set1_epi16(static_cast<short>(256 - w));
  auto mix = [&](__m128i x, __m128i y) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(x, wa), _mm_mullo_epi16(y, wb)), c128),
                          8);
  };
  const size_t vn = use_sse2() ? n : 0;
  for (; i + 4 <= vn; i += 4) {
    __m128i av = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    __m128i lo = mix(_mm_unpacklo_epi8(av, zero), _mm_unpacklo_epi8(bv, zero));
    __m128i hi = mix(_mm_unpackhi_epi8(av, zero), _mm_unpackhi_epi8(bv, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) out[i] = lerp_px(a[i], b[i], w);
}

// Multiplies every pixel's channels by the tint's (colour | alpha << 24),
// each product x * t / 255 rounded as tint_px rounds it.
void tint_row(uint32_t* p, uint32_t t, size_t n) {
  size_t i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128(), c128 = _mm_set1_epi16(128);
  const __m128i tv = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(t)), zero);
  auto mul = [&](__m128i x) {
    __m128i q = _mm_add_epi16(_mm_mullo_epi16(x, tv), c128);
    return _mm_srli_epi16(_mm_add_epi16(q, _mm_srli_epi16(q, 8)), 8);
  };
  const size_t vn = use_sse2() ? n : 0;
  for (; i + 4 <= vn; i += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i),
                     _mm_packus_epi16(mul(_mm_unpacklo_epi8(v, zero)), mul(_mm_unpackhi_epi8(v, zero))));
  }
#endif
  for (; i < n; ++i) p[i] = tint_px(p[i], ch(t, 0), ch(t, 1), ch(t, 2), ch(t, 3));
}

// Sampling positions of one axis: the two texels around a position and the
// weight of the second (bilinear), clamped to the part's edges.
struct Tap {
  int i0, i1;
  uint32_t w;
};
inline Tap tap(double u, int n) {
  double f = u - 0.5, b = std::floor(f);
  auto w = static_cast<uint32_t>((f - b) * 256.0);
  int i = static_cast<int>(b);
  return {std::clamp(i, 0, n - 1), std::clamp(i + 1, 0, n - 1), w};
}

// Target columns [begin, end) of a blit that read one piece of a source row.
struct Run {
  size_t begin, end;
  int piece;
};

// A regular pattern of nearest-sampled texel columns, found once per blit:
// column i reads texel first + (i + phase) / repeat when each texel covers
// `repeat` whole columns (an integer enlargement), or first + i * 2 when the
// columns take every other texel (a halving). repeat 0: no such pattern.
struct Columns {
  int repeat = 0, phase = 0;
  bool halving = false;
};

Columns columns_of(const Tap* cols, size_t n) {
  Columns c;
  if (n < 2) return c;
  const int first = cols[0].i0;
  if (cols[1].i0 - first == 2) {
    c.halving = true;
    for (size_t i = 0; c.halving && i < n; ++i) c.halving = cols[i].i0 == first + 2 * static_cast<int>(i);
    return c;
  }
  // The length of the first whole run of one texel gives the repeat, the
  // shortfall of the first run the phase.
  size_t head = 1;
  while (head < n && cols[head].i0 == first) ++head;
  size_t run = 1;
  while (head + run < n && cols[head + run].i0 == cols[head].i0) ++run;
  if (head == n || head + run == n || run < 2 || head > run) return c;
  const int repeat = static_cast<int>(run), phase = repeat - static_cast<int>(head);
  for (size_t i = 0; i < n; ++i)
    if (cols[i].i0 != first + (static_cast<int>(i) + phase) / repeat) return c;
  c.repeat = repeat;
  c.phase = phase;
  return c;
}

// out[i] = row texel cols[i].i0; `ahead`, when set, is the row read next,
// whose same texels are fetched into the cache meanwhile. `at` is the index
// of out[0] and cols[0] among the blit's columns, whose pattern is `pattern`.
void gather(uint32_t* out, const uint32_t* r, const Tap* cols, size_t n, const uint32_t* ahead,
            const Columns& pattern, size_t at) {
  size_t i = 0;
#ifdef __SSE2__
  if (use_sse2() && n > 0 && (pattern.repeat >= 2 || pattern.halving)) {
    // The same texels copied without the column table: whole texels of an
    // enlargement as repeated stores, a halving as the even texels of eight.
    if (ahead != nullptr)
      for (int t = cols[0].i0; t <= cols[n - 1].i0; t += 16)
        _mm_prefetch(reinterpret_cast<const char*>(ahead + t), _MM_HINT_T0);
    if (pattern.halving) {
      for (; i + 4 <= n; i += 4) {
        const uint32_t* from = r + cols[i].i0;
        __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
        __m128 b = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + 4)));
        b = _mm_castsi128_ps(
            _mm_unpacklo_epi64(_mm_castps_si128(b), _mm_cvtsi32_si128(static_cast<int>(from[6]))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))));
      }
    } else {
      const size_t k = static_cast<size_t>(pattern.repeat);
      // Up to the start of a texel's run.
      for (; i < n && (at + i + static_cast<size_t>(pattern.phase)) % k != 0; ++i) out[i] = r[cols[i].i0];
      if (k == 2) {
        for (; i + 4 <= n; i += 4) {
          __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r + cols[i].i0));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi32(v, v));
        }
      } else if (k >= 4) {
        for (; i + k <= n; i += k) {
          const __m128i v = _mm_set1_epi32(static_cast<int>(r[cols[i].i0]));
          uint32_t* to = out + i;
          for (size_t j = 0; j + 4 <= k; j += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j), v);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k - 4), v);
        }
      }
    }
    for (; i < n; ++i) out[i] = r[cols[i].i0];
    return;
  }
#else
  (void)pattern;
  (void)at;
#endif
#ifdef __SSE2__
  if (ahead != nullptr)
    for (; i + 8 <= n; i += 8) {
      _mm_prefetch(reinterpret_cast<const char*>(ahead + cols[i].i0), _MM_HINT_T0);
      for (size_t k = i; k < i + 8; ++k) out[k] = r[cols[k].i0];
    }
#else
  (void)ahead;
#endif
  for (; i < n; ++i) out[i] = r[cols[i].i0];
}

// out[i] = row texel cols[i].i0 mixed with texel cols[i].i1 at the column's
// weight; `weights` holds each column's weight four times (one per channel).
// `ahead` as for gather.
void lerp_gather(uint32_t* out, const uint32_t* r, const Tap* cols, const uint16_t* weights, size_t n,
                 const uint32_t* ahead) {
  size_t i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128(), c128 = _mm_set1_epi16(128), c256 = _mm_set1_epi16(256);
  auto mix = [&](__m128i x, __m128i y, __m128i w) {
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(x, _mm_sub_epi16(c256, w)), _mm_mullo_epi16(y, w)), c128),
        8);
  };
  auto texel = [&](size_t k, int Tap::*which) { return static_cast<int>(r[cols[k].*which]); };
  const size_t vn = use_sse2() ? n : 0;
  for (; i + 4 <= vn; i += 4) {
    if (ahead != nullptr && i % 8 == 0)
      _mm_prefetch(reinterpret_cast<const char*>(ahead + cols[i].i0), _MM_HINT_T0);
    __m128i a = _mm_set_epi32(texel(i + 3, &Tap::i0), texel(i + 2, &Tap::i0), texel(i + 1, &Tap::i0),
                              texel(i, &Tap::i0));
    __m128i b = _mm_set_epi32(texel(i + 3, &Tap::i1), texel(i + 2, &Tap::i1), texel(i + 1, &Tap::i1),
                              texel(i, &Tap::i1));
    __m128i wlo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 4 * i));
    __m128i whi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 4 * i + 8));
    __m128i lo = mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), wlo);
    __m128i hi = mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), whi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) out[i] = lerp_px(r[cols[i].i0], r[cols[i].i1], cols[i].w);
}

// Bilinear sample at (u, v) in part coordinates (texel centres at +0.5).
uint32_t bilinear(const Texture& t, int px, int py, int pw, int ph, double u, double v) {
  Tap x = tap(u, pw), y = tap(v, ph);
  const uint32_t* r0 =
      t.px + static_cast<size_t>(py + y.i0) * static_cast<size_t>(t.w) + static_cast<size_t>(px);
  const uint32_t* r1 =
      t.px + static_cast<size_t>(py + y.i1) * static_cast<size_t>(t.w) + static_cast<size_t>(px);
  return lerp_px(lerp_px(r0[x.i0], r0[x.i1], x.w), lerp_px(r1[x.i0], r1[x.i1], x.w), y.w);
}

// TintAt(u, v) gives the tint (colour | alpha << 24) at part coordinates.
template <class TintAt>
void blit(const Texture& tex, int ppx, int ppy, int pw, int ph, const Affine& local, bool plain, bool uniform,
          TintAt tint_at) {
  Canvas cv;
  if (!tex.px || pw <= 0 || ph <= 0 || !current_canvas(cv)) return;
  Affine full = local.then(cv.m);
  if (!full.invertible()) return;
  double xs[4], ys[4];
  full.apply(0, 0, xs[0], ys[0]);
  full.apply(pw, 0, xs[1], ys[1]);
  full.apply(pw, ph, xs[2], ys[2]);
  full.apply(0, ph, xs[3], ys[3]);
  auto lim = to_int;
  Clip box{lim(std::floor(std::min({xs[0], xs[1], xs[2], xs[3]}))),
           lim(std::floor(std::min({ys[0], ys[1], ys[2], ys[3]}))),
           lim(std::ceil(std::max({xs[0], xs[1], xs[2], xs[3]}))),
           lim(std::ceil(std::max({ys[0], ys[1], ys[2], ys[3]})))};
  box = box.intersect(cv.clip);
  if (box.empty()) return;
  Affine inv = full.inverse();
  // Sampling lands on texel centres when the map is a whole-pixel shift.
  bool exact = full.axis_aligned() && std::fabs(full.a) == 1 && std::fabs(full.d) == 1 &&
               full.tx == std::floor(full.tx) && full.ty == std::floor(full.ty);
  bool linear = state().texfilter && !exact;
  Painter paint;
  // The source replaces the target, every channel of it: rows are copied.
  const bool copies = !paint.shaded && paint.bs.src == bm_one && paint.bs.dst == bm_zero &&
                      paint.bs.write_mask == 0xFFFFFFFFu;
  const size_t tw = static_cast<size_t>(tex.w);

  if (full.axis_aligned()) {
    // No rotation: the texel columns (or bilinear taps) of every target
    // column are the same on every row, and the covered columns are one run.
    int first = -1;
    // Scratch rows, kept between calls (text draws many small glyphs).
    static thread_local std::vector<Tap> cols;
    static thread_local std::vector<uint32_t> line, h0, h1;
    static thread_local std::vector<uint16_t> weights;  // each column's bilinear weight, four times
    cols.clear();
    for (int px = box.x0; px < box.x1; ++px) {
      double u = inv.a * (px + 0.5) + inv.tx;
      if (!(u >= 0 && u < pw)) {
        if (first >= 0) break;
        continue;
      }
      if (first < 0) first = px;
      cols.push_back(linear ? tap(u, pw) : Tap{static_cast<int>(u), 0, 0});
    }
    if (first < 0) return;
    const size_t n = cols.size();
    bool fast = paint.fast && !paint.shaded;
    // Whole-pixel steps of 1 read each source row as it lies.
    bool straight = !linear && plain;
    for (size_t i = 0; straight && i < n; ++i) straight = cols[i].i0 == cols[0].i0 + static_cast<int>(i);
    const Columns pattern = linear ? Columns{} : columns_of(cols.data(), n);
    if (linear) {
      weights.resize(4 * n);
      for (size_t i = 0; i < n; ++i) std::fill_n(weights.data() + 4 * i, 4, static_cast<uint16_t>(cols[i].w));
    }
    const uint32_t tint = uniform ? tint_at(0.5, 0.5) : 0;
    // The source pixels of one target row, kept while the source row repeats.
    line.resize(n);
    if (fast && !linear && uniform && tex.inked != nullptr) {
      // Runs of target columns reading one piece of the source row: a piece
      // with no ink is neither read nor blended (normal blending of alpha 0
      // leaves the target as it is, and so does a tint).
      static thread_local std::vector<Run> runs;
      runs.clear();
      for (size_t i = 0; i < n; ++i) {
        const int piece = (ppx + cols[i].i0) >> kPieceShift;
        if (runs.empty() || runs.back().piece != piece) runs.push_back({i, i, piece});
        runs.back().end = i + 1;
      }
      const size_t pieces = static_cast<size_t>(inked_pieces(tex.w));
      int line_key = -1;
      for (int py = box.y0; py < box.y1; ++py) {
        double v = inv.d * (py + 0.5) + inv.ty;
        if (!(v >= 0 && v < ph)) continue;
        const int sy = static_cast<int>(v);
        const uint8_t* inked = tex.inked + static_cast<size_t>(ppy + sy) * pieces;
        const uint32_t* r = tex.px + static_cast<size_t>(ppy + sy) * tw + static_cast<size_t>(ppx);
        const bool fresh = sy != line_key;
        line_key = sy;
        // The inked pieces of the next target row's source row, when another,
        // are fetched ahead as for gather.
        double vn = inv.d * (py + 1.5) + inv.ty;
        const int next = vn >= 0 && vn < ph && py + 1 < box.y1 ? static_cast<int>(vn) : sy;
        const uint32_t* ahead = next != sy ? tex.px + static_cast<size_t>(ppy + next) * tw : nullptr;
        const uint8_t* ahead_inked = tex.inked + static_cast<size_t>(ppy + next) * pieces;
        uint32_t* row = cv.px + static_cast<size_t>(py) * static_cast<size_t>(cv.w) + first;
        // Consecutive inked runs are read and blended as one span.
        auto span = [&](size_t begin, size_t end) {
          const size_t len = end - begin;
          const uint32_t* from = r + cols[begin].i0;
          if (!straight) {
            if (fresh) {
              gather(line.data() + begin, r, cols.data() + begin, len, nullptr, pattern, begin);
              if (!plain) tint_row(line.data() + begin, tint, len);
            }
            from = line.data() + begin;
          }
          blend_row_normal(row + begin, from, len);
        };
        size_t open = n;  // start of the span being gathered, n for none
        for (const Run& run : runs) {
#ifdef __SSE2__
          if (ahead != nullptr && ahead_inked[run.piece]) {
            const uint32_t* at = ahead + (static_cast<size_t>(run.piece) << kPieceShift);
            _mm_prefetch(reinterpret_cast<const char*>(at), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(at + 16), _MM_HINT_T0);
          }
#endif
          if (inked[run.piece]) {
            if (open == n) open = run.begin;
          } else if (open != n) {
            span(open, run.begin);
            open = n;
          }
        }
        if (open != n) span(open, n);
      }
      return;
    }
    // A large filtered picture drawn again as the last one was takes its
    // rows from it (see FilteredRows); smaller ones filter as they go.
    constexpr size_t kFewestFilteredPixels = size_t{1} << 18;
    FilteredRows& kept = state().filtered;
    const size_t box_rows = static_cast<size_t>(box.y1 - box.y0);
    const bool keeps = linear && uniform && tex.version != 0 && n * box_rows >= kFewestFilteredPixels;
    const FilteredRows::Key key{tex.px, tex.w,  tex.h,  tex.version, ppx,    ppy,    pw,     ph,     inv.a,
                                inv.tx, inv.d,  inv.ty, box.x0,      box.y0, box.x1, box.y1, tint,   plain};
    const bool reuse = keeps && kept.key == key;
    if (keeps && !reuse) {
      kept.key = {};
      kept.rows.resize(n * box_rows);
    }
    h0.resize(n);
    h1.resize(n);
    int line_key = -1, h0_key = -1, h1_key = -1;
    auto source_row = [&](int sy) {
      return tex.px + static_cast<size_t>(ppy + sy) * tw + static_cast<size_t>(ppx);
    };
    // Makes horizontal row sy, fetching row `next` (when another) meanwhile.
    auto hrow = [&](std::vector<uint32_t>& h, int& key, int sy, int next) {
      if (key == sy) return;
      lerp_gather(h.data(), source_row(sy), cols.data(), weights.data(), n,
                  next != sy && next != h0_key && next != h1_key ? source_row(next) : nullptr);
      key = sy;
    };
    for (int py = box.y0; py < box.y1; ++py) {
      double v = inv.d * (py + 0.5) + inv.ty;
      if (!(v >= 0 && v < ph)) continue;
      const uint32_t* src = line.data();
      if (straight) {
        src = tex.px + static_cast<size_t>(ppy + static_cast<int>(v)) * tw +
              static_cast<size_t>(ppx + cols[0].i0);
      } else if (!linear) {
        int sy = static_cast<int>(v);
        if (sy != line_key || !uniform) {
          const uint32_t* r = tex.px + static_cast<size_t>(ppy + sy) * tw + static_cast<size_t>(ppx);
          // The next target row's source row, fetched ahead while this one
          // is read: a large source shrunk reads a new row every target row.
          double vn = inv.d * (py + 1.5) + inv.ty;
          const int next = vn >= 0 && vn < ph && py + 1 < box.y1 ? static_cast<int>(vn) : sy;
          gather(
              line.data(), r, cols.data(), n,
              next != sy ? tex.px + static_cast<size_t>(ppy + next) * tw + static_cast<size_t>(ppx) : nullptr,
              pattern, 0);
          if (uniform && !plain) {
            tint_row(line.data(), tint, n);
          } else if (!plain) {
            for (size_t i = 0; i < n; ++i) {
              uint32_t k = tint_at(cols[i].i0 + 0.5, sy + 0.5);
              line[i] = tint_px(line[i], ch(k, 0), ch(k, 1), ch(k, 2), ch(k, 3));
            }
          }
          line_key = sy;
        }
      } else if (reuse) {
        src = kept.rows.data() + static_cast<size_t>(py - box.y0) * n;
      } else {
        Tap rt = tap(v, ph);
        // Reuse whichever horizontal rows are already made.
        if (h1_key == rt.i0 || h0_key == rt.i1) {
          std::swap(h0, h1);
          std::swap(h0_key, h1_key);
        }
        double vn = inv.d * (py + 1.5) + inv.ty;
        Tap nt = vn >= 0 && vn < ph && py + 1 < box.y1 ? tap(vn, ph) : rt;
        hrow(h0, h0_key, rt.i0, nt.i0);
        hrow(h1, h1_key, rt.i1, nt.i1);
        lerp_row(line.data(), h0.data(), h1.data(), rt.w, n);
        if (uniform && !plain) {
          tint_row(line.data(), tint, n);
        } else if (!plain) {
          for (size_t i = 0; i < n; ++i) {
            uint32_t k = tint_at(inv.a * (first + static_cast<double>(i) + 0.5) + inv.tx, v);
            line[i] = tint_px(line[i], ch(k, 0), ch(k, 1), ch(k, 2), ch(k, 3));
          }
        }
        if (keeps) std::memcpy(kept.rows.data() + static_cast<size_t>(py - box.y0) * n, line.data(), n * sizeof(uint32_t));
      }
      uint32_t* row = cv.px + static_cast<size_t>(py) * static_cast<size_t>(cv.w) + first;
      if (fast)
        blend_row_normal(row, src, n);
      else if (copies)
        std::memmove(row, src, n * sizeof(uint32_t));
      else
        for (size_t i = 0; i < n; ++i) paint.put(row + i, src[i]);
    }
    if (keeps) kept.key = key;
    return;
  }

  for (int py = box.y0; py < box.y1; ++py) {
    double u, v;
    inv.apply(box.x0 + 0.5, py + 0.5, u, v);
    uint32_t* row = cv.px + static_cast<size_t>(py) * static_cast<size_t>(cv.w);
    for (int px = box.x0; px < box.x1; ++px, u += inv.a, v += inv.b) {
      if (!(u >= 0 && u < pw && v >= 0 && v < ph)) continue;
      uint32_t s;
      if (linear) {
        s = bilinear(tex, ppx, ppy, pw, ph, u, v);
      } else {
        s = tex.px[(static_cast<size_t>(ppy) + static_cast<size_t>(v)) * tw + static_cast<size_t>(ppx) +
                   static_cast<size_t>(u)];
      }
      if (!plain) {
        uint32_t t = tint_at(u, v);
        s = tint_px(s, ch(t, 0), ch(t, 1), ch(t, 2), ch(t, 3));
      }
      paint.put(row + px, s);
    }
  }
}

}  // namespace

void draw_texture(const Texture& tex, int px, int py, int pw, int ph, const Affine& local, Colour tint,
                  double alpha) {
  uint32_t t = (tint.bgr & 0xFFFFFFu) | (alpha_byte(alpha) << 24);
  if ((t >> 24) == 0 && state().blend.plain_normal()) return;
  blit(tex, px, py, pw, ph, local, t == 0xFFFFFFFFu, true, [t](double, double) { return t; });
}

void draw_texture_tinted(const Texture& tex, int px, int py, int pw, int ph, const Affine& local,
                         const CornerTint& tint, double alpha) {
  uint32_t a = alpha_byte(alpha);
  if (a == 0 && state().blend.plain_normal()) return;
  if (tint.c[0] == tint.c[1] && tint.c[1] == tint.c[2] && tint.c[2] == tint.c[3]) {
    draw_texture(tex, px, py, pw, ph, local, tint.c[0], alpha);
    return;
  }
  blit(tex, px, py, pw, ph, local, false, false, [&](double u, double v) {
    double s = std::clamp((u - tint.bx) / tint.bw, 0.0, 1.0),
           t = std::clamp((v - tint.by) / tint.bh, 0.0, 1.0);
    uint32_t out = a << 24;
    for (int i = 0; i < 3; ++i) {
      double top = ch(tint.c[0].bgr, i) * (1 - s) + ch(tint.c[1].bgr, i) * s;
      double bot = ch(tint.c[3].bgr, i) * (1 - s) + ch(tint.c[2].bgr, i) * s;
      out |= static_cast<uint32_t>(std::lround(top * (1 - t) + bot * t)) << (8 * i);
    }
    return out;
  });
}

void rotation(double degrees, double& co, double& si) {
  // Quarter turns are exact, so rotated pixels land on whole pixels.
  double q = degrees / 90.0;
  if (q == std::floor(q) && std::fabs(q) < 1e9) {
    static constexpr double kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, 1, 0, -1};
    auto k = static_cast<size_t>(((static_cast<int64_t>(q) % 4) + 4) % 4);
    co = kCos[k];
    si = kSin[k];
    return;
  }
  double rad = degrees * std::numbers::pi / 180.0;
  co = std::cos(rad);
  si = std::sin(rad);
}

Affine placement(double x, double y, double ox, double oy, double xscale, double yscale, double rot) {
  double co, si;
  rotation(rot, co, si);
  // Scale about the origin, rotate counter-clockwise on screen (y points down), move to (x, y).
  Affine to_origin{xscale, 0, 0, yscale, -ox * xscale, -oy * yscale};
  Affine rotate{co, -si, si, co, x, y};
  return to_origin.then(rotate);
}

}  // namespace rt::gfx::detail
