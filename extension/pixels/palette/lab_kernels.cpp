/*
 * Finds nearest colours, lowers running distances and filters candidates over Lab colours stored
 * as separate columns. The exported searches ask vectors() once per call and then take either an
 * AVX2 loop or its plain twin. An AVX2 loop works through full groups of four or eight and passes
 * the leftover elements to the plain twin, which carries on from the index reached. A change to
 * the arithmetic or to a comparison in one twin therefore has to be made in the other too. Calls
 * share no state except the vector switch and the cached processor check.
 */
#include "pixels/palette/lab_kernels.hpp"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace tavrin::ext::palette {
namespace {

// Relaxed order is enough because the flag guards no other data. A call that has already chosen
// its loop keeps it when the flag changes.
std::atomic<bool> g_vectors{true};

bool vectors() noexcept {
  // The processor is asked once, on first use. Both conditions must hold, so the switch can turn
  // AVX2 off but cannot turn it on where the processor lacks it.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 && g_vectors.load(std::memory_order_relaxed);
}

// The sum is grouped as (dL^2 + da^2) + db^2. distance4 keeps the same grouping, because another
// one may round differently and flip a near tie.
inline double distance(const LabColumns& c, std::size_t i, double L, double a, double b) noexcept {
  const double dL = c.L[i] - L, da = c.a[i] - a, db = c.b[i] - b;
  return dL * dL + da * da + db * db;
}

void nearest_plain(const LabColumns& colours, std::size_t begin, std::size_t end, const LabColumns& centres,
                   uint32_t* out) {
  const std::size_t k = centres.size();
  for (std::size_t i = begin; i < end; ++i) {
    uint32_t best = 0;
    // Centre 0 seeds the search before the loop, which is why an empty centre list is not allowed.
    double bestDistance = distance(colours, i, centres.L[0], centres.a[0], centres.b[0]);
    for (std::size_t j = 1; j < k; ++j) {
      const double d = distance(colours, i, centres.L[j], centres.a[j], centres.b[j]);
      // Strict less-than keeps the earlier centre on a tie: distances 4, 1, 1 give best = 1, not
      // 2.
      if (d < bestDistance) {
        bestDistance = d;
        best = static_cast<uint32_t>(j);
      }
    }
    out[i] = best;
  }
}

// dist is read as well as written, so the caller must fill it first. Calling this once per centre
// leaves in dist[i] the smallest of the starting value and the distances to those centres.
void lower_plain(const LabColumns& colours, std::size_t begin, std::size_t end, const Lab& c, double* dist) {
  for (std::size_t i = begin; i < end; ++i) dist[i] = std::min(dist[i], distance(colours, i, c.L, c.a, c.b));
}

// Eight colours at a time in two registers; "target" leaves out FMA so that
// the compiler cannot fuse the multiplies into the additions.
__attribute__((target("avx2"))) inline __m256d distance4(__m256d L, __m256d a, __m256d b, __m256d cL,
                                                         __m256d ca, __m256d cb) {
  const __m256d dL = _mm256_sub_pd(L, cL), da = _mm256_sub_pd(a, ca), db = _mm256_sub_pd(b, cb);
  return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dL, dL), _mm256_mul_pd(da, da)), _mm256_mul_pd(db, db));
}

__attribute__((target("avx2"))) void nearest_avx2(const LabColumns& colours, std::size_t begin,
                                                  std::size_t end, const LabColumns& centres, uint32_t* out) {
  const std::size_t k = centres.size();
  std::size_t i = begin;
  // At most seven colours are left for the plain loop: with begin = 0 and end = 19, this loop
  // covers 0 to 15 and nearest_plain covers 16 to 18.
  for (; i + 8 <= end; i += 8) {
    const __m256d L0 = _mm256_loadu_pd(&colours.L[i]), a0 = _mm256_loadu_pd(&colours.a[i]),
                  b0 = _mm256_loadu_pd(&colours.b[i]);
    const __m256d L1 = _mm256_loadu_pd(&colours.L[i + 4]), a1 = _mm256_loadu_pd(&colours.a[i + 4]),
                  b1 = _mm256_loadu_pd(&colours.b[i + 4]);
    __m256d cL = _mm256_set1_pd(centres.L[0]), ca = _mm256_set1_pd(centres.a[0]),
            cb = _mm256_set1_pd(centres.b[0]);
    __m256d best0 = distance4(L0, a0, b0, cL, ca, cb), best1 = distance4(L1, a1, b1, cL, ca, cb);
    // Indices are kept as doubles so that the 64-bit comparison masks can blend them in step with
    // the distances. Zero matches the seeding with centre 0.
    __m256d index0 = _mm256_setzero_pd(), index1 = _mm256_setzero_pd();
    for (std::size_t j = 1; j < k; ++j) {
      cL = _mm256_set1_pd(centres.L[j]), ca = _mm256_set1_pd(centres.a[j]), cb = _mm256_set1_pd(centres.b[j]);
      const __m256d jj = _mm256_set1_pd(static_cast<double>(j));
      const __m256d d0 = distance4(L0, a0, b0, cL, ca, cb), d1 = distance4(L1, a1, b1, cL, ca, cb);
      // The ordered less-than is false on a tie and on NaN, just like the < in nearest_plain.
      const __m256d closer0 = _mm256_cmp_pd(d0, best0, _CMP_LT_OQ),
                    closer1 = _mm256_cmp_pd(d1, best1, _CMP_LT_OQ);
      best0 = _mm256_blendv_pd(best0, d0, closer0);
      best1 = _mm256_blendv_pd(best1, d1, closer1);
      index0 = _mm256_blendv_pd(index0, jj, closer0);
      index1 = _mm256_blendv_pd(index1, jj, closer1);
    }
    // Narrows four doubles to four 32-bit integers, so each half fills four consecutive elements
    // of out. The indices are whole numbers, so truncation loses nothing.
    const __m128i n0 = _mm256_cvttpd_epi32(index0), n1 = _mm256_cvttpd_epi32(index1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), n0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), n1);
  }
  // Starts at i, not begin, and does nothing when the range was a multiple of eight.
  nearest_plain(colours, i, end, centres, out);
}

__attribute__((target("avx2"))) void lower_avx2(const LabColumns& colours, std::size_t begin, std::size_t end,
                                                const Lab& c, double* dist) {
  const __m256d cL = _mm256_set1_pd(c.L), ca = _mm256_set1_pd(c.a), cb = _mm256_set1_pd(c.b);
  std::size_t i = begin;
  for (; i + 4 <= end; i += 4) {
    const __m256d d = distance4(_mm256_loadu_pd(&colours.L[i]), _mm256_loadu_pd(&colours.a[i]),
                                _mm256_loadu_pd(&colours.b[i]), cL, ca, cb);
    // min_pd(d, old) is (d < old) ? d : old, as std::min(old, d).
    _mm256_storeu_pd(dist + i, _mm256_min_pd(d, _mm256_loadu_pd(dist + i)));
  }
  lower_plain(colours, i, end, c, dist);
}

// Continues a scan at `from` with the best index and distance found so far. A fresh scan passes 0,
// 0 and infinity; the AVX2 version passes its own result to finish the tail.
uint32_t nearest_entry_plain(const LabColumns& e, const Lab& x, std::size_t from, uint32_t best,
                             double bestDistance) {
  for (std::size_t j = from; j < e.size(); ++j) {
    const double dL = x.L - e.L[j], da = x.a - e.a[j], db = x.b - e.b[j];
    const double d = dL * dL + da * da + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<uint32_t>(j);
    }
  }
  return best;
}

// Compares dL^2 / SL^2 + 0.1339 (da^2 + db^2) / SC^2 with limit without dividing, by multiplying
// both sides by SL^2 SC^2, which is positive for nonzero SL and SC. With dL = 10, da = db = 0, SL
// = 1, SC = 2 and limit = 81, it tests 400 > 324, the same answer as 100 > 81.
inline bool coarse_exceeds(double dL, double da, double db, double SL, double SC, double limit) noexcept {
  const double SL2 = SL * SL, SC2 = SC * SC;
  return dL * dL * SC2 + 0.1339 * (da * da + db * db) * SL2 > limit * SL2 * SC2;
}

// Appends in ascending index order and does not clear out, so the AVX2 version can call it for the
// tail after pushing its own finds.
void coarse_plain(const LabColumns& e, const double* chroma, const Lab& x, double C, double limit,
                  uint32_t skip, std::size_t from, std::vector<uint32_t>& out) {
  for (std::size_t j = from; j < e.size(); ++j) {
    if (j == skip) continue;
    // For lightnesses 40 and 20 the mean is 30, which is 20 away from 50, so SL = 1 + 0.015 * 20 =
    // 1.3.
    const double SL = 1.0 + 0.015 * std::fabs((x.L + e.L[j]) / 2.0 - 50.0);
    const double SC = 1.0 + 0.03375 * (C + chroma[j]);
    if (!coarse_exceeds(e.L[j] - x.L, e.a[j] - x.a, e.b[j] - x.b, SL, SC, limit))
      out.push_back(static_cast<uint32_t>(j));
  }
}

__attribute__((target("avx2"))) uint32_t nearest_entry_avx2(const LabColumns& e, const Lab& x) {
  const std::size_t k = e.size();
  // Short tables go straight to the plain scan, which chooses the same entry.
  if (k < 8) return nearest_entry_plain(e, x, 0, 0, std::numeric_limits<double>::infinity());
  const __m256d L = _mm256_set1_pd(x.L), a = _mm256_set1_pd(x.a), b = _mm256_set1_pd(x.b);
  __m256d best = _mm256_set1_pd(std::numeric_limits<double>::infinity()), index = _mm256_setzero_pd();
  // Holds the indices of the four entries being compared, starting at 0 to 3 and moving on by four
  // with j.
  __m256d lane = _mm256_setr_pd(0, 1, 2, 3);
  const __m256d four = _mm256_set1_pd(4);
  std::size_t j = 0;
  for (; j + 4 <= k; j += 4, lane = _mm256_add_pd(lane, four)) {
    const __m256d d =
        distance4(L, a, b, _mm256_loadu_pd(&e.L[j]), _mm256_loadu_pd(&e.a[j]), _mm256_loadu_pd(&e.b[j]));
    const __m256d closer = _mm256_cmp_pd(d, best, _CMP_LT_OQ);
    best = _mm256_blendv_pd(best, d, closer);
    index = _mm256_blendv_pd(index, lane, closer);
  }
  // Each lane holds its first smallest; across lanes the smallest distance,
  // then the lowest index, is the first smallest of the whole scan.
  alignas(32) double bd[4], bi[4];
  _mm256_store_pd(bd, best);
  _mm256_store_pd(bi, index);
  int pick = 0;
  for (int l = 1; l < 4; ++l) {
    // The index test matters because lane order is not index order. If entries 2 and 5 tie, lane 1
    // holds 5 and lane 2 holds 2; lane 1 is met first, and the equal distance with the lower index
    // then moves the pick to lane 2.
    if (bd[l] < bd[pick] || (bd[l] == bd[pick] && bi[l] < bi[pick])) pick = l;
  }
  // Tail indices are higher than the picked one, so the strict comparison there keeps the lowest
  // index on a tie.
  return nearest_entry_plain(e, x, j, static_cast<uint32_t>(bi[pick]), bd[pick]);
}

__attribute__((target("avx2"))) void coarse_avx2(const LabColumns& e, const double* chroma, const Lab& x,
                                                 double C, double limit, uint32_t skip,
                                                 std::vector<uint32_t>& out) {
  const std::size_t k = e.size();
  const __m256d L = _mm256_set1_pd(x.L), a = _mm256_set1_pd(x.a), b = _mm256_set1_pd(x.b);
  const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5), fifty = _mm256_set1_pd(50.0);
  const __m256d kL = _mm256_set1_pd(0.015), kC = _mm256_set1_pd(0.03375), kAb = _mm256_set1_pd(0.1339);
  const __m256d CC = _mm256_set1_pd(C), lim = _mm256_set1_pd(limit);
  // Minus zero has just the sign bit set, so andnot with it clears the sign and gives the absolute
  // value.
  const __m256d sign = _mm256_set1_pd(-0.0);
  std::size_t j = 0;
  for (; j + 4 <= k; j += 4) {
    const __m256d eL = _mm256_loadu_pd(&e.L[j]);
    const __m256d SL = _mm256_add_pd(
        one, _mm256_mul_pd(kL, _mm256_andnot_pd(
                                   sign, _mm256_sub_pd(_mm256_mul_pd(_mm256_add_pd(L, eL), half), fifty))));
    const __m256d SC = _mm256_add_pd(one, _mm256_mul_pd(kC, _mm256_add_pd(CC, _mm256_loadu_pd(chroma + j))));
    const __m256d dL = _mm256_sub_pd(eL, L), da = _mm256_sub_pd(_mm256_loadu_pd(&e.a[j]), a),
                  db = _mm256_sub_pd(_mm256_loadu_pd(&e.b[j]), b);
    const __m256d SL2 = _mm256_mul_pd(SL, SL), SC2 = _mm256_mul_pd(SC, SC);
    const __m256d lhs = _mm256_add_pd(
        _mm256_mul_pd(_mm256_mul_pd(dL, dL), SC2),
        _mm256_mul_pd(_mm256_mul_pd(kAb, _mm256_add_pd(_mm256_mul_pd(da, da), _mm256_mul_pd(db, db))), SL2));
    const __m256d rhs = _mm256_mul_pd(_mm256_mul_pd(lim, SL2), SC2);
    // One bit per lane, set where the bound is within limit, so set bits are the entries to keep.
    unsigned open = static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(lhs, rhs, _CMP_LE_OQ)));
    while (open != 0) {
      const uint32_t i = static_cast<uint32_t>(j) + static_cast<uint32_t>(__builtin_ctz(open));
      // Clears the lowest set bit. With j = 8 and open = binary 1010, the loop yields 9 and then
      // 11, which keeps the output ascending.
      open &= open - 1;
      if (i != skip) out.push_back(i);
    }
  }
  coarse_plain(e, chroma, x, C, limit, skip, j, out);
}

}  // namespace

uint32_t NearestEntry(const LabColumns& entries, const Lab& x) {
  if (vectors()) return nearest_entry_avx2(entries, x);
  return nearest_entry_plain(entries, x, 0, 0, std::numeric_limits<double>::infinity());
}

void CoarseDeltaE2000Candidates(const LabColumns& entries, const double* chroma, const Lab& x, double C,
                                double limit, uint32_t skip, std::vector<uint32_t>& out) {
  if (vectors())
    coarse_avx2(entries, chroma, x, C, limit, skip, out);
  else
    coarse_plain(entries, chroma, x, C, limit, skip, 0, out);
}

void LabColumns::assign(const std::vector<Lab>& labs) {
  // The three columns must stay equally long, since size() looks at L alone and the loops index a
  // and b by it.
  L.resize(labs.size());
  a.resize(labs.size());
  b.resize(labs.size());
  for (std::size_t i = 0; i < labs.size(); ++i) L[i] = labs[i].L, a[i] = labs[i].a, b[i] = labs[i].b;
}

void NearestCentres(const LabColumns& colours, std::size_t begin, std::size_t end, const LabColumns& centres,
                    uint32_t* out) {
  // Both paths write out just within [begin, end), so calls on separate ranges do not touch each
  // other's results.
  if (vectors())
    nearest_avx2(colours, begin, end, centres, out);
  else
    nearest_plain(colours, begin, end, centres, out);
}

void LowerDistances(const LabColumns& colours, std::size_t begin, std::size_t end, const Lab& centre,
                    double* dist) {
  if (vectors())
    lower_avx2(colours, begin, end, centre, dist);
  else
    lower_plain(colours, begin, end, centre, dist);
}

void UseVectorKernelsForTesting(bool use) noexcept { g_vectors.store(use, std::memory_order_relaxed); }

}  // namespace tavrin::ext::palette
