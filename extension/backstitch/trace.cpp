// Candidate tracing between hit nodes: a path pass, the colour vote, a colour
// pass between the end margins and the colour at both node points.
#include "backstitch/trace.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <type_traits>

#include "backstitch/code_copies.hpp"
#include "backstitch/fan_out.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tavrin::ext::backstitch {
namespace {

constexpr int class_of(int m) { return m <= 1 ? 0 : m == 2 ? 1 : m <= 4 ? 2 : m <= 8 ? 3 : 4; }

// The steps tried from a node: dx 0 with dy 1 .. kReach, then every dx
// 1 .. kReach with dy -kReach .. kReach, in that order.
static_assert(kStepCount == kReach + kReach * (2 * kReach + 1));

struct VoteList {
  // Few colours meet along one candidate; a small array keeps the order in
  // which each was first met.
  std::vector<std::pair<uint32_t, int32_t>> votes;
  void add(uint32_t key, int32_t count) {
    for (auto& v : votes) {
      if (v.first == key) {
        v.second += count;
        return;
      }
    }
    votes.emplace_back(key, count);
  }
};

enum class Outcome { Accepted, PathBroken, ColourChange };

// The samples' search radius: 1 pixel, but not the pixels exactly 1 away.
// Samples lie on pixel centres of a drawn line's rows or columns, so the two
// neighbours of a missing pixel are exactly 1 from the sample on it; they must
// not bridge the gap.
constexpr double kSampleRadius = 1 - 1e-6;

// The nearest inked pixel of any colour within kSampleRadius of a point
// inside the picture, with its squared distance. The radius is under 1, so
// only the 2 x 2 block whose top left pixel is (floor x, floor y) can lie
// within it: every other pixel of the search window is at least 1 away. Rows
// ascending, columns ascending; among equally near pixels the last one wins.
struct SampleHit {
  bool found;
  int64_t x, y;
  double d2;
};
inline SampleHit nearest_sample_any(const InkBits& ink, int64_t height, double x, double y) noexcept {
  const int64_t i0 = floor_int(x), j0 = floor_int(y);
  const uint64_t top = ink.bits(i0, j0, 2);
  const uint64_t bottom = j0 + 1 < height ? ink.bits(i0, j0 + 1, 2) : 0;
  SampleHit h{false, 0, 0, kSampleRadius * kSampleRadius + 1e-9};
  if ((top | bottom) == 0) return h;
  const double dx0 = static_cast<double>(i0) - x, dx1 = static_cast<double>(i0 + 1) - x;
  const double xx0 = dx0 * dx0, xx1 = dx1 * dx1;
  const auto take = [&](int64_t i, int64_t j, double d2) {
    if (d2 <= h.d2) h = {true, i, j, d2};
  };
  if (top != 0) {
    const double dy = static_cast<double>(j0) - y, yy = dy * dy;
    if (top & 1) take(i0, j0, xx0 + yy);
    if (top & 2) take(i0 + 1, j0, xx1 + yy);
  }
  if (bottom != 0) {
    const double dy = static_cast<double>(j0 + 1) - y, yy = dy * dy;
    if (bottom & 1) take(i0, j0 + 1, xx0 + yy);
    if (bottom & 2) take(i0 + 1, j0 + 1, xx1 + yy);
  }
  return h;
}

// Whether nearest_sample_any finds a pixel (without distances when the
// pixel of the 2 x 2 block nearest to the point, within sqrt(0.5), is inked).
inline bool sample_has_ink(const InkBits& ink, int64_t height, double x, double y) noexcept {
  const int64_t i0 = floor_int(x), j0 = floor_int(y);
  const uint64_t top = ink.bits(i0, j0, 2);
  const uint64_t bottom = j0 + 1 < height ? ink.bits(i0, j0 + 1, 2) : 0;
  const uint64_t block = top | (bottom << 2);
  if (block == 0) return false;
  const int nearest = (x - static_cast<double>(i0) >= 0.5 ? 1 : 0) | (y - static_cast<double>(j0) >= 0.5 ? 2 : 0);
  if (((block >> nearest) & 1) != 0) return true;
  return nearest_sample_any(ink, height, x, y).found;
}

// ink_of_colour_within(picture, ink, x, y, kSampleRadius, colour) for a point
// inside the picture: as for nearest_sample_any, only the 2 x 2 block can lie
// within the radius, so only its inked pixels are measured, and the colour
// is read only of those within it.
inline bool sample_has_colour(const Picture& picture, const InkBits& ink, double x, double y,
                              uint32_t colour) noexcept {
  const double limit = kSampleRadius * kSampleRadius + 1e-9;
  const int64_t i0 = floor_int(x), j0 = floor_int(y);
  for (int64_t j = j0; j <= j0 + 1 && j < picture.height; ++j) {
    const uint64_t pair = ink.bits(i0, j, 2);
    if (pair == 0) continue;
    const double ddy = static_cast<double>(j) - y;
    for (int64_t q = 0; q < 2; ++q) {
      if (((pair >> q) & 1) == 0) continue;
      const double ddx = static_cast<double>(i0 + q) - x;
      if (ddx * ddx + ddy * ddy <= limit && ink.colour(picture, i0 + q, j) == colour) return true;
    }
  }
  return false;
}

// A pixel (x, y) with x, y >= 0 as one number: x in the low 32 bits, y in
// the high ones.
inline constexpr uint64_t pixel_key(int64_t x, int64_t y) noexcept {
  return static_cast<uint64_t>(static_cast<uint32_t>(x)) | static_cast<uint64_t>(y) << 32;
}

// The largest squared distance from sample k = first .. n - 1 of the line
// ps-pe (at fraction[k]) to pixel found[k] (as pixel_key), by the
// expressions of lerp and nearest_sample_any, so with their values, and
// `largest`.
inline double largest_distance2(Point ps, Point pe, const double* fraction, const uint64_t* found, int n,
                                int first = 1, double largest = 0) noexcept {
  int k = first;
#if defined(__x86_64__)
  const __m128d ax = _mm_set1_pd(ps.x), ay = _mm_set1_pd(ps.y);
  const __m128d vx = _mm_set1_pd(pe.x - ps.x), vy = _mm_set1_pd(pe.y - ps.y);
  __m128d pair = _mm_setzero_pd();
  for (; k + 1 < n; k += 2) {
    const __m128d t = _mm_loadu_pd(fraction + k);
    // x of both pixels in the low half, y in the high one.
    const __m128i both = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(found + k)),
                                           _MM_SHUFFLE(3, 1, 2, 0));
    const __m128d ex = _mm_sub_pd(_mm_cvtepi32_pd(both), _mm_add_pd(ax, _mm_mul_pd(t, vx)));
    const __m128d ey = _mm_sub_pd(_mm_cvtepi32_pd(_mm_srli_si128(both, 8)), _mm_add_pd(ay, _mm_mul_pd(t, vy)));
    pair = _mm_max_pd(pair, _mm_add_pd(_mm_mul_pd(ex, ex), _mm_mul_pd(ey, ey)));
  }
  largest = std::max(largest, std::max(_mm_cvtsd_f64(pair), _mm_cvtsd_f64(_mm_unpackhi_pd(pair, pair))));
#endif
  for (; k < n; ++k) {
    const Point p = lerp(ps, pe, fraction[k]);
    const double ex = static_cast<double>(static_cast<int32_t>(found[k])) - p.x;
    const double ey = static_cast<double>(static_cast<int32_t>(found[k] >> 32)) - p.y;
    largest = std::max(largest, ex * ex + ey * ey);
  }
  return largest;
}

// Which pixels around a sample lie within the sample radius, relative to the
// start node's pixel: the 2 x 2 block with top left pixel (bx, by), bit 0 for
// (bx, by), 1 for (bx + 1, by), 2 for (bx, by + 1), 3 for (bx + 1, by + 1).
// Only when every pixel's squared distance is clearly (by 1e-7) on one side of
// the limit; otherwise the sample is measured where it is taken (the step
// tables then hold no pixels for it).
struct SampleReach {
  int8_t bx, by;
  uint8_t mask;
  bool exact;
};
static_assert(sizeof(SampleReach) == 4);

// Which pixel of the 2 x 2 block nearest_sample_any takes at a sample, for
// each set of inked pixels of the block (3 bits each, indexed by the set as
// SampleReach.mask: the pixel, and bit 2 when the search must run), made by
// its comparisons in its order (rows, then columns, ascending; the last of
// equally near pixels wins). A set's choice
// is decided here when the reach is exact and either the pixel taken lies
// clearly (by 1e-7) nearer than every other pixel of the set within reach,
// so that no rounding of where the sample is taken changes the search's
// answer, or the sample's offsets are whole multiples of 2^-30: the sample's
// coordinates (start pixel below 2^22 plus the offset) are then exact, and
// so are its offsets from the block's pixels, the very values of the
// table's, so the distances, equal ones included, are the search's bit for
// bit. Elsewhere (two inked pixels about equally near, as across the
// block's diagonal on a diagonal step) the search runs. Pixels out of reach
// change no choice: a set's entry is that of its pixels within reach.
struct SampleChoice {
  uint64_t code;
  static constexpr uint32_t kUndecided = 4;
  uint32_t of(uint32_t set) const noexcept { return static_cast<uint32_t>(code >> (3 * set)) & 7; }
};

// The ink bits around a start node's pixel (sx, sy): byte r holds the pixels
// sx .. sx + 7 of row sy + r - kWindowTop, bit i for sx + i; rows outside the
// picture are clear.
inline constexpr int kWindowTop = 8, kWindowRows = 16;
struct NodeWindow {
  uint8_t rows[kWindowRows];
};

// The samples of a step's leading run whose reach is exact and lie in the
// node window, one in each of the first lanes: sample k + 1 is inked exactly
// when row upper[k] has a bit of top[k] or row lower[k] (upper[k] + 1) one
// of bottom[k]. Sixteen lanes, so that one shuffle of the window's rows
// tests them all at once.
struct WindowTests {
  alignas(16) uint8_t upper[16];
  alignas(16) uint8_t lower[16];
  alignas(16) uint8_t top[16];
  alignas(16) uint8_t bottom[16];
};
// The leading samples tried in the window: most tries break within them.
inline constexpr int kWindowSamples = 12;

// The same tests laid out for the AVX2 copy: test k's rows upper[k] and
// lower[k] in bytes 2k and 2k + 1 of `rows`, its pixels top[k] and bottom[k]
// in those of `bits`. One shuffle of the window's rows and one test of the
// 16-bit lanes then try all samples of a step.
struct alignas(32) WindowPairs {
  uint8_t rows[32];
  uint8_t bits[32];
};

// Length in pixels, sample count and the samples' reach of every step (dy
// from -kReach), worked out once.
struct StepTable {
  // The samples that vote (at least 2 pixels from both node points) and
  // those the colour pass tests (between the end margins): first .. last,
  // empty when first > last.
  struct Run {
    int first, last;
  };
  // What a try of the step reads past the node window, on one cache line:
  // the tries that go on take steps all over the table.
  struct alignas(64) Step {
    const SampleReach* reach;  // index k = 1 .. samples - 1
    const SampleChoice* choice;  // as reach
    // Sample k's fraction of the step, k / n (index k = 0 .. samples - 1).
    const double* fraction;
    double length;
    int samples;
    Run voting, coloured;
  };
  Step step[kReach + 1][2 * kReach + 1];
  uint8_t lengthClass[kReach + 1][2 * kReach + 1];
  std::vector<SampleReach> entries;
  std::vector<SampleChoice> choices;
  // Samples 1 .. windowCount of the step as window tests (k = 1 first).
  WindowTests window[kReach + 1][2 * kReach + 1];
  // Steps by one index, dx (2 kReach + 1) + dy + kReach.
  static constexpr int kDys = 2 * kReach + 1, kSteps = (kReach + 1) * kDys;
  WindowPairs windowPairs[kSteps];
  uint8_t windowCount[kSteps];
  // A try counted in 12-bit fields by length class: 1 << 12 class (a node
  // has at most kSteps tries, under 4096).
  uint64_t classField[kSteps];
  std::vector<double> fractions;
};
static_assert(StepTable::kSteps < 4096 && 12 * kLengthClasses <= 64);
static_assert(sizeof(StepTable::Step) == 64);

// The samples k = 1 .. n - 1 for which keep(t, L) holds, t = k / n: a run,
// as keep holds from some k up to some k.
template <class Keep>
StepTable::Run sample_run(int n, double L, Keep&& keep) {
  StepTable::Run r{n, 0};
  for (int k = 1; k < n; ++k) {
    if (!keep(static_cast<double>(k) / n, L)) continue;
    r.first = std::min(r.first, k);
    r.last = k;
  }
  return r;
}

// The leading samples of a step that the node window decides: exact reach
// inside the window's columns 0 .. 7 and rows, up to kWindowSamples.
int window_samples(const SampleReach* reach, int n, WindowTests& out) {
  int count = 0;
  for (int k = 1; k < n && count < kWindowSamples; ++k) {
    const SampleReach& r = reach[k];
    const int row = r.by + kWindowTop;
    if (!r.exact || r.bx < 0 || r.bx + 1 > 7 || row < 0 || row + 1 >= kWindowRows) break;
    const auto bits = [&](unsigned pair) {
      return static_cast<uint8_t>((pair & 1u) << r.bx | (pair >> 1) << (r.bx + 1));
    };
    out.upper[count] = static_cast<uint8_t>(row);
    out.lower[count] = static_cast<uint8_t>(row + 1);
    out.top[count] = bits(r.mask & 3u);
    out.bottom[count] = bits(r.mask >> 2);
    ++count;
  }
  return count;
}

// How many of the leading window tests have ink, up to the step's `count`:
// the lanes from `count` on test no pixel (top and bottom 0), so they have
// none, and lane kWindowSamples always lies among them.
static_assert(kWindowSamples < 16);
int window_inked_run(const NodeWindow& window, const WindowTests& w, int count) noexcept {
  for (int k = 0; k < count; ++k) {
    if (((window.rows[w.upper[k]] & w.top[k]) | (window.rows[w.lower[k]] & w.bottom[k])) == 0) return k;
  }
  return count;
}
#if defined(__x86_64__)
#define TAVRIN_BS_SHUFFLE 1
// The same, all lanes at once: the window's rows picked by shuffles.
[[gnu::target("ssse3")]] int window_inked_run_shuffled(const NodeWindow& window, const WindowTests& w) noexcept {
  const auto load = [](const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); };
  const __m128i rows = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window.rows));
  const __m128i inked =
      _mm_or_si128(_mm_and_si128(_mm_shuffle_epi8(rows, load(w.upper)), load(w.top)),
                   _mm_and_si128(_mm_shuffle_epi8(rows, load(w.lower)), load(w.bottom)));
  const auto none = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(inked, _mm_setzero_si128())));
  return __builtin_ctz(none);  // lane kWindowSamples is set
}
// The same on the paired layout, the window's rows in both halves.
[[gnu::target("avx2")]] int window_inked_run_paired(const NodeWindow& window, const WindowPairs& p) noexcept {
  const __m256i rows = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window.rows)));
  const __m256i inked = _mm256_and_si256(_mm256_shuffle_epi8(rows, _mm256_load_si256(reinterpret_cast<const __m256i*>(p.rows))),
                                         _mm256_load_si256(reinterpret_cast<const __m256i*>(p.bits)));
  const auto none = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(inked, _mm256_setzero_si256())));
  return __builtin_ctz(none) >> 1;  // lane kWindowSamples is set
}
// The set bits of w as base + bit, ascending, into out, and their count;
// out[0 .. 3] are written whatever the count.
[[gnu::target("popcnt,bmi")]] inline int list_bits(uint64_t w, unsigned base, uint16_t* out) noexcept {
  const int count = std::popcount(w);
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i, w = _blsr_u64(w)) out[i] = static_cast<uint16_t>(base + _tzcnt_u64(w));
  for (int i = 4; w != 0; ++i, w = _blsr_u64(w)) out[i] = static_cast<uint16_t>(base + _tzcnt_u64(w));
  return count;
}
// The ink bits of the blocks of reach entries k .. k + 3 as the scalar
// passes read them (bits 0, 1 the top row, 2, 3 the bottom one), in 64-bit
// lanes, with the entries' bx and by; lanes from n on read nothing and are 0. The start pixel's
// byte in the ink bits is `origin`, at bit `startBit`; rows are `pitch`
// bytes apart, and the rows of every block lie in the picture.
struct FourBlocks {
  __m256i bx, by, bits, valid;
};
// kWhole: k + 3 < n, every lane valid.
template <bool kWhole = false>
[[gnu::target("avx2")]] inline FourBlocks four_blocks(const SampleReach* reach, int k, int n, const uint8_t* origin,
                                                      std::size_t pitch, int startBit) noexcept {
  const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(reach + k));
  const __m128i none = _mm_set1_epi8(-1);
  const __m256i bx = _mm256_cvtepi8_epi64(_mm_shuffle_epi8(e, _mm_insert_epi32(none, 0x0C080400, 0)));
  const __m256i by = _mm256_cvtepi8_epi64(_mm_shuffle_epi8(e, _mm_insert_epi32(none, 0x0D090501, 0)));
  const __m256i valid = kWhole ? _mm256_set1_epi64x(-1)
                               : _mm256_cmpgt_epi64(_mm256_set1_epi64x(n - k), _mm256_setr_epi64x(0, 1, 2, 3));
  const __m256i bit = _mm256_add_epi64(_mm256_set1_epi64x(startBit), bx);
  const __m256i at =
      _mm256_add_epi64(_mm256_mul_epi32(by, _mm256_set1_epi64x(static_cast<long long>(pitch))), _mm256_srli_epi64(bit, 3));
  const __m256i shift = _mm256_and_si256(bit, _mm256_set1_epi64x(7)), pair = _mm256_set1_epi64x(3);
  const __m256i zero = _mm256_setzero_si256();
  const auto* const top = reinterpret_cast<const long long*>(origin);
  const auto* const bottom = reinterpret_cast<const long long*>(origin + pitch);
  __m256i upper, lower;
  if constexpr (kWhole) {
    upper = _mm256_i64gather_epi64(top, at, 1);
    lower = _mm256_i64gather_epi64(bottom, at, 1);
  } else {
    upper = _mm256_mask_i64gather_epi64(zero, top, at, valid, 1);
    lower = _mm256_mask_i64gather_epi64(zero, bottom, at, valid, 1);
  }
  const __m256i bits = _mm256_or_si256(_mm256_and_si256(_mm256_srlv_epi64(upper, shift), pair),
                                       _mm256_slli_epi64(_mm256_and_si256(_mm256_srlv_epi64(lower, shift), pair), 2));
  return {bx, by, bits, valid};
}

// The pixels (pixel_key) that nearest_sample_any takes at the samples of
// blocks b (reach entries k .. k + 3) by their choices, into found[k] ..
// found[k + 3] (start pixel (sx, sy)), bit 63 set where the choice is
// undecided: no pixel key has it, as rows lie below 2^31. Choices up to k + 3
// are read.
[[gnu::target("avx2")]] inline void store_nearest(const FourBlocks& b, const SampleChoice* choice, int k, int64_t sx,
                                                  int64_t sy, uint64_t* found) noexcept {
  static_assert(sizeof(SampleChoice) == sizeof(uint64_t));
  const __m256i codes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(choice + k));
  const __m256i q = _mm256_srlv_epi64(codes, _mm256_add_epi64(b.bits, _mm256_slli_epi64(b.bits, 1)));
  const __m256i one = _mm256_set1_epi64x(1);
  // The block's top left pixel plus the choice's offset, and the choice's
  // bit 2 (undecided) moved to bit 63.
  const __m256i key = _mm256_add_epi64(
      _mm256_add_epi64(_mm256_add_epi64(_mm256_set1_epi64x(sx), b.bx),
                       _mm256_slli_epi64(_mm256_add_epi64(_mm256_set1_epi64x(sy), b.by), 32)),
      _mm256_add_epi64(_mm256_and_si256(q, one), _mm256_slli_epi64(_mm256_and_si256(_mm256_srli_epi64(q, 1), one), 32)));
  const __m256i undecided = _mm256_and_si256(_mm256_slli_epi64(q, 61), _mm256_set1_epi64x(INT64_MIN));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(found + k), _mm256_or_si256(key, undecided));
}

// The samples k .. k + 3 below n (bit i for k + i) whose block has no inked
// pixel within reach, with their pixels stored as store_nearest does;
// kWhole as four_blocks.
template <bool kWhole>
[[gnu::target("avx2")]] inline unsigned four_without_reach(const SampleReach* reach, const SampleChoice* choice, int k,
                                                           int n, const uint8_t* origin, std::size_t pitch,
                                                           int startBit, int64_t sx, int64_t sy,
                                                           uint64_t* found) noexcept {
  const FourBlocks b = four_blocks<kWhole>(reach, k, n, origin, pitch, startBit);
  store_nearest(b, choice, k, sx, sy, found);
  const __m128i ofMask = _mm_insert_epi32(_mm_set1_epi8(-1), 0x0E0A0602, 0);
  const __m256i mask =
      _mm256_cvtepu8_epi64(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(reach + k)), ofMask));
  const __m256i inked = _mm256_and_si256(b.bits, mask);
  return static_cast<unsigned>(_mm256_movemask_pd(
      _mm256_castsi256_pd(_mm256_and_si256(_mm256_cmpeq_epi64(inked, _mm256_setzero_si256()), b.valid))));
}

// The path pass's test by reach, four samples at a time: the first of the
// samples k .. n - 1 (reach entries) whose block has no inked pixel within
// reach, or n when every one has one. The start pixel's byte in the ink bits
// is `origin`, at bit `startBit`; rows are `pitch` bytes apart, and the rows
// of every block lie in the picture. The blocks read also give the pixels of
// the nearest-pixel pass, as store_nearest (start pixel (sx, sy)), for
// found[k] up to the first sample without and beyond. The samples go in
// fours from sample 1, as the nearest-pixel pass reads found: its loads then
// each take one store whole. Entries and choices from the four holding k to
// k + 3 are read and found written there.
[[gnu::target("avx2")]] int first_without_reach(const SampleReach* reach, const SampleChoice* choice, int k, int n,
                                                const uint8_t* origin, std::size_t pitch, int startBit, int64_t sx,
                                                int64_t sy, uint64_t* found) noexcept {
  // The lanes of the first four before k, tested already.
  unsigned before = (1u << ((k - 1) & 3)) - 1;
  for (k -= (k - 1) & 3; k + 3 < n; k += 4, before = 0) {
    const unsigned without =
        four_without_reach<true>(reach, choice, k, n, origin, pitch, startBit, sx, sy, found) & ~before;
    if (without != 0) return k + __builtin_ctz(without);
  }
  if (k < n) {
    const unsigned without =
        four_without_reach<false>(reach, choice, k, n, origin, pitch, startBit, sx, sy, found) & ~before;
    if (without != 0) return k + __builtin_ctz(without);
  }
  return n;
}

// The samples k .. k + 3 below n whose choice in found[k + i] (bit i) is
// undecided.
[[gnu::target("avx2")]] unsigned undecided_of(const uint64_t* found, int k, int n) noexcept {
  const auto undecided = static_cast<unsigned>(
      _mm256_movemask_pd(_mm256_loadu_pd(reinterpret_cast<const double*>(found + k))));
  return n - k >= 4 ? undecided : undecided & ((1u << (n - k)) - 1);
}

// The samples k .. k + 3 below n whose pixel found[k + i] (bit i) is not
// that of the sample before.
[[gnu::target("avx2")]] unsigned pixel_changes(const uint64_t* found, int k, int n) noexcept {
  const __m256i same = _mm256_cmpeq_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(found + k)),
                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(found + k - 1)));
  const unsigned changed = ~static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(same))) & 15u;
  return n - k >= 4 ? changed : changed & ((1u << (n - k)) - 1);
}

// largest_distance2 four samples at a time.
[[gnu::target("avx2")]] double largest_distance2_wide(Point ps, Point pe, const double* fraction, const uint64_t* found,
                                                      int n) noexcept {
  const __m256d ax = _mm256_set1_pd(ps.x), ay = _mm256_set1_pd(ps.y);
  const __m256d vx = _mm256_set1_pd(pe.x - ps.x), vy = _mm256_set1_pd(pe.y - ps.y);
  // x of the four pixels in the low half, y in the high one.
  const __m256i split = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  __m256d four = _mm256_setzero_pd();
  int k = 1;
  for (; k + 3 < n; k += 4) {
    const __m256d t = _mm256_loadu_pd(fraction + k);
    const __m256i both =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(found + k)), split);
    const __m256d ex = _mm256_sub_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(both)), _mm256_add_pd(ax, _mm256_mul_pd(t, vx)));
    const __m256d ey =
        _mm256_sub_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(both, 1)), _mm256_add_pd(ay, _mm256_mul_pd(t, vy)));
    four = _mm256_max_pd(four, _mm256_add_pd(_mm256_mul_pd(ex, ex), _mm256_mul_pd(ey, ey)));
  }
  const __m128d two = _mm_max_pd(_mm256_castpd256_pd128(four), _mm256_extractf128_pd(four, 1));
  return largest_distance2(ps, pe, fraction, found, n, k, std::max(_mm_cvtsd_f64(two), _mm_cvtsd_f64(_mm_unpackhi_pd(two, two))));
}
#endif

template <CodeCopy C>
using CodeOf = std::integral_constant<CodeCopy, C>;

#ifdef TAVRIN_BS_SHUFFLE
// The tracing workers' body with everything it calls inlined into a copy
// built for the processor's features: the window tests' shuffles then need
// no call, and the bit counts and shifts of the ink bits' reads are single
// instructions.
template <class Body>
[[gnu::flatten, gnu::target("popcnt,ssse3")]] bool run_ssse3(const Body& body, uint32_t worker) {
  return body(worker, CodeOf<CodeCopy::Ssse3>{});
}
template <class Body>
[[gnu::flatten, gnu::target("popcnt,avx2,bmi,bmi2")]] bool run_avx2(const Body& body, uint32_t worker) {
  return body(worker, CodeOf<CodeCopy::Avx2>{});
}
#endif

// For a start node other than node 0 on both axes and a far node other than
// node 0 vertically, the sample k is the start pixel plus t (4 dx, 4 dy) with
// t = k / n, rounded once more in the addition, which moves it far less than
// the 1e-7 margin on squared distances.
SampleReach sample_reach(double vx, double vy) {
  constexpr double kLimit = kSampleRadius * kSampleRadius + 1e-9, kMargin = 1e-7;
  const double fx = std::floor(vx), fy = std::floor(vy);
  SampleReach r{static_cast<int8_t>(fx), static_cast<int8_t>(fy), 0, true};
  // Pixels outside the 2 x 2 block are at least 1 away on one axis.
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      const double ex = fx + i - vx, ey = fy + j - vy, d2 = ex * ex + ey * ey;
      if (std::fabs(d2 - kLimit) <= kMargin) r.exact = false;
      if (d2 <= kLimit) r.mask = static_cast<uint8_t>(r.mask | (1u << (2 * j + i)));
    }
  }
  return r;
}

// Whether v is a whole multiple of 2^-30 (the product by 2^30 is exact).
bool on_fine_grid(double v) {
  const double scaled = v * 0x1p30;
  return scaled == std::floor(scaled);
}

SampleChoice sample_choice(double vx, double vy, const SampleReach& reach) {
  constexpr double kLimit = kSampleRadius * kSampleRadius + 1e-9, kMargin = 1e-7;
  const bool exactOffsets = on_fine_grid(vx) && on_fine_grid(vy);
  SampleChoice c{0};
  const double fx = std::floor(vx), fy = std::floor(vy);
  double d2[4];
  for (int q = 0; q < 4; ++q) {
    const double ex = fx + (q & 1) - vx, ey = fy + (q >> 1) - vy;
    d2[q] = ex * ex + ey * ey;
  }
  // The other pixels about as near as each (none where the offsets are
  // exact).
  uint32_t near[4] = {};
  for (uint32_t q = 0; q < 4 && !exactOffsets; ++q) {
    for (uint32_t o = 0; o < 4; ++o) {
      if (o != q && std::fabs(d2[q] - d2[o]) <= kMargin) near[q] |= 1u << o;
    }
  }
  // The search's pixel for each set: for a set, that of the set without its
  // last pixel h, unless h, compared last, is as near or nearer.
  uint32_t nearestOf[16];
  double bestOf[16];
  nearestOf[0] = 0;
  bestOf[0] = kLimit;
  for (uint32_t inked = 1; inked < 16; ++inked) {
    const auto h = static_cast<uint32_t>(std::bit_width(inked) - 1);
    const uint32_t rest = inked & ~(1u << h);
    const bool taken = (reach.mask >> h & 1) != 0 && d2[h] <= bestOf[rest];
    nearestOf[inked] = taken ? h : nearestOf[rest];
    bestOf[inked] = taken ? d2[h] : bestOf[rest];
  }
  for (uint32_t inked = 0; inked < 16; ++inked) {
    const uint32_t within = inked & reach.mask;
    const uint32_t nearest = nearestOf[inked];
    // The others within reach are no nearer: decided when none is about as
    // near.
    const bool decided = reach.exact && (near[nearest] & within) == 0;
    c.code |= uint64_t{nearest | (decided ? 0 : SampleChoice::kUndecided)} << (3 * inked);
  }
  return c;
}

const StepTable& step_table() {
  static const StepTable table = [] {
    StepTable t{};
    std::vector<std::size_t> first(static_cast<std::size_t>((kReach + 1) * (2 * kReach + 1)));
    for (int dx = 0; dx <= kReach; ++dx) {
      for (int dy = -kReach; dy <= kReach; ++dy) {
        const double L = step_length(dx, dy);
        const int n = std::max(static_cast<int>(std::ceil(2 * L)), 2);
        StepTable::Step& step = t.step[dx][dy + kReach];
        step.length = L;
        step.samples = n;
        t.lengthClass[dx][dy + kReach] = static_cast<uint8_t>(class_of(std::max(dx, dy < 0 ? -dy : dy)));
        first[static_cast<std::size_t>(dx * (2 * kReach + 1) + dy + kReach)] = t.entries.size();
        t.entries.push_back({0, 0, 0, false});  // k = 0, unused
        t.choices.push_back({0});
        t.fractions.push_back(0);
        for (int k = 1; k < n; ++k) {
          const double s = static_cast<double>(k) / n;
          SampleReach reach = sample_reach(s * (4.0 * dx), s * (4.0 * dy));
          t.choices.push_back(sample_choice(s * (4.0 * dx), s * (4.0 * dy), reach));
          // Where the reach is inexact the passes measure the sample: its
          // pixels here are none, so that the test by reach never holds.
          if (!reach.exact) reach.mask = 0;
          t.entries.push_back(reach);
          t.fractions.push_back(s);
        }
        // The very tests of the passes, on the same values.
        step.voting = sample_run(n, L, [](double f, double len) { return f * len >= 2 && (1 - f) * len >= 2; });
        const double margin = std::min(L / 4, 2.0);
        step.coloured =
            sample_run(n, L, [&](double f, double len) { return !(margin > f * len || margin > (1 - f) * len); });
      }
    }
    // Room for the four-sample reads past the last step's entries.
    t.entries.resize(t.entries.size() + 3, SampleReach{0, 0, 0, false});
    t.choices.resize(t.choices.size() + 3, SampleChoice{0});
    for (int dx = 0; dx <= kReach; ++dx) {
      for (int dy = -kReach; dy <= kReach; ++dy) {
        const std::size_t at = first[static_cast<std::size_t>(dx * (2 * kReach + 1) + dy + kReach)];
        const SampleReach* reach = t.entries.data() + at;
        StepTable::Step& step = t.step[dx][dy + kReach];
        step.reach = reach;
        step.choice = t.choices.data() + at;
        step.fraction = t.fractions.data() + at;
        WindowTests& w = t.window[dx][dy + kReach];
        const int index = dx * StepTable::kDys + dy + kReach;
        t.windowCount[index] = static_cast<uint8_t>(window_samples(reach, step.samples, w));
        t.classField[index] = uint64_t{1} << (12 * t.lengthClass[dx][dy + kReach]);
        WindowPairs& pairs = t.windowPairs[index];
        for (int k = 0; k < 16; ++k) {
          pairs.rows[2 * k] = w.upper[k];
          pairs.rows[2 * k + 1] = w.lower[k];
          pairs.bits[2 * k] = w.top[k];
          pairs.bits[2 * k + 1] = w.bottom[k];
        }
      }
    }
    return t;
  }();
  return table;
}

// Whether an inked pixel of a colour lies within 2 pixels of a node's point
// (the end test), from the colours of the inked pixels there, gathered once
// for each node a worker's slots hold: the candidates along a line end on
// few nodes, most of them many times over.
class EndColours {
 public:
  explicit EndColours(int64_t columns) : columns_(columns), slots_(kSlots) {}

  bool has(const Picture& picture, const InkBits& ink, int64_t nx, int64_t ny, uint32_t colour) {
    const int64_t node = ny * columns_ + nx;
    Slot& slot = slots_[static_cast<std::size_t>(node) & (kSlots - 1)];
    if (slot.node != node) gather(picture, ink, nx, ny, slot);
    if (slot.count > kMostColours) {
      const Point p = node_point(nx, ny);
      return ink_of_colour_within(picture, ink, p.x, p.y, kReach, colour);
    }
    for (uint32_t i = 0; i < slot.count; ++i) {
      if (slot.colours[i] == colour) return true;
    }
    return false;
  }

 private:
  static constexpr double kReach = 2;
  static constexpr std::size_t kSlots = 2048;
  // Node points lie on pixel centres, and 13 pixel centres lie within 2 of
  // one; a count above this says the list does not hold them all.
  static constexpr uint32_t kMostColours = 13;
  struct Slot {
    int64_t node = -1;
    uint32_t count = 0;
    uint32_t colours[kMostColours];
  };

  // The pixels ink_of_colour_within visits and takes, whatever the colour.
  void gather(const Picture& picture, const InkBits& ink, int64_t nx, int64_t ny, Slot& slot) const {
    const Point p = node_point(nx, ny);
    const double limit = kReach * kReach + 1e-9;
    const int64_t i0 = std::max<int64_t>(0, floor_int(p.x - kReach));
    const int64_t i1 = std::min<int64_t>(picture.width - 1, ceil_int(p.x + kReach));
    const int64_t j0 = std::max<int64_t>(0, floor_int(p.y - kReach));
    const int64_t j1 = std::min<int64_t>(picture.height - 1, ceil_int(p.y + kReach));
    slot.node = ny * columns_ + nx;
    slot.count = 0;
    for (int64_t j = j0; j <= j1; ++j) {
      const double ddy = static_cast<double>(j) - p.y;
      for_each_inked(ink, j, i0, i1, [&](int64_t i) {
        const double ddx = static_cast<double>(i) - p.x;
        if (ddx * ddx + ddy * ddy > limit || slot.count > kMostColours) return;
        const uint32_t key = ink.colour(picture, i, j);
        for (uint32_t k = 0; k < slot.count; ++k) {
          if (slot.colours[k] == key) return;
        }
        if (slot.count < kMostColours) slot.colours[slot.count] = key;
        ++slot.count;
      });
    }
  }

  int64_t columns_;
  std::vector<Slot> slots_;
};

// The step tables hold where a sample lies relative to its start pixel. A
// sample taken at pixel coordinates up to 2^22 is rounded by at most 2^-30,
// which moves its squared distances by under 1e-8, inside the tables' 1e-7
// margins; wider or taller pictures are measured sample by sample.
inline constexpr int32_t kTableSide = int32_t{1} << 22;

struct Tester {
  const Picture& picture;
  const InkBits& ink;
  const StepTable& steps;
  bool tables;  // the picture's sides are at most kTableSide
  EndColours ends;
  VoteList votes;
  uint64_t samples = 0;
  // What the path pass found at the samples: the colour keys of the nearest
  // inked pixels, as runs of samples of one colour (a run from its first
  // sample to the next run's), few along a line.
  struct ColourRun {
    int first;
    uint32_t key;
  };
  std::vector<ColourRun> foundColours;
  // The pixel the path pass found at each sample, as pixel_key (tables
  // only).
  std::vector<uint64_t> foundPixels;

  // The ink bits around the pixel of node (nx, ny), both above 0.
  NodeWindow window_of(int32_t nx, int32_t ny) const noexcept {
    NodeWindow w;
    const int64_t sx = 4 * int64_t{nx} - 1, sy = 4 * int64_t{ny} - 1;
    if (sy >= kWindowTop && sy - kWindowTop + kWindowRows <= picture.height) {
      // Every row in the picture: two bytes of each, one row pitch apart.
      const int64_t b = sx + InkBits::kPad;
      const uint8_t* p = ink.row(sy - kWindowTop) + (b >> 3);
      for (int r = 0; r < kWindowRows; ++r, p += ink.pitch) {
        uint16_t pair;
        std::memcpy(&pair, p, sizeof pair);
        w.rows[r] = static_cast<uint8_t>(pair >> (b & 7));
      }
      return w;
    }
    for (int r = 0; r < kWindowRows; ++r) {
      const int64_t y = sy + r - kWindowTop;
      w.rows[r] = y >= 0 && y < picture.height ? static_cast<uint8_t>(ink.bits(sx, y, 8)) : uint8_t{0};
    }
    return w;
  }

  // The sample without ink of the last try whose path broke.
  int brokenAt = 0;

  // The note of the last try, when its path broke.
  RejectionNote note_of(int32_t nx, int32_t ny, int32_t dx, int32_t dy) const noexcept {
    const int n = steps.step[dx][dy + kReach].samples;
    const Point p = lerp(node_point(nx, ny), node_point(nx + dx, ny + dy), static_cast<double>(brokenAt) / n);
    return {nx, ny, nx + dx, ny + dy, p.x, p.y, brokenAt - 1, n - 1};
  }

  // The leading samples of a try from a node both of whose coordinates are
  // above 0 to a far node below row 0, in the start node's window (the
  // sample reach test of test() on bits already loaded), with the step's
  // window tests w and their count: how many of them have ink before the
  // first without, `count` when all have.
  template <class Code>
  static int window_inked(Code, const NodeWindow& window, const WindowTests& w, int count) noexcept {
#ifdef TAVRIN_BS_SHUFFLE
    if constexpr (Code::value != CodeCopy::Plain) return window_inked_run_shuffled(window, w);
#endif
    return window_inked_run(window, w, count);
  }
  // The same as the first sample without ink, or 0 when all have ink.
  template <class Code>
  static int window_break(Code code, const NodeWindow& window, const WindowTests& w, int count) noexcept {
    const int inked = window_inked(code, window, w, count);
    return inked < count ? inked + 1 : 0;
  }

  // Samples before `first` are known to have ink.
  template <class Code>
  Outcome test(Code, int32_t nx, int32_t ny, int32_t dx, int32_t dy, int first, Candidate& out) {
    const StepTable::Step& step = steps.step[dx][dy + kReach];
    const int n = step.samples;
    // The node points, taken where a sample is measured: most tries tested
    // by reach break without.
    const auto node_points = [&] { return std::pair{node_point(nx, ny), node_point(nx + dx, ny + dy)}; };
    const double L = step.length;
    // The largest squared distance: its root is the largest distance.
    double maxDeviation2 = 0;
    votes.votes.clear();
    if (foundColours.size() < static_cast<std::size_t>(n)) {
      foundColours.resize(static_cast<std::size_t>(n));
      foundPixels.resize(static_cast<std::size_t>(n) + 3);  // the wide copies write four at a time
    }
    // Most tries break after a few samples: the path is first only tested
    // for ink, mostly through the samples' reach, and measured when it holds.
    // The samples' blocks lie in the rows from the higher node's pixel row
    // to the row below the lower one's: the tries whose rows all lie in the
    // picture are tested by reach, the others measured, with the same
    // answers.
    const SampleReach* reach = tables && nx > 0 && ny > 0 && ny + dy > 0 && 4 * int64_t{std::max(ny, ny + dy)} < picture.height
                                   ? step.reach
                                   : nullptr;
    const int64_t sx = 4 * int64_t{nx} - 1, sy = 4 * int64_t{ny} - 1;
    const double* const fraction = step.fraction;
    const auto broken_at = [&](int k) {
      samples += static_cast<uint64_t>(k - first + 1);
      brokenAt = k;
      return Outcome::PathBroken;
    };
    const SampleChoice* const choice = reach != nullptr ? step.choice : nullptr;
    // The pixels the path pass finds at the samples, as pixel_key (tables
    // only).
    uint64_t* const found = foundPixels.data();
    if (reach != nullptr) {
      for (int k = first; k < n; ++k) {
#ifdef TAVRIN_BS_SHUFFLE
        if constexpr (Code::value == CodeCopy::Avx2) {
          // To the next sample without ink within reach, tested again below;
          // the samples' pixels by their choices on the way.
          k = first_without_reach(reach, choice, k, n, ink.row(sy) + ((sx + InkBits::kPad) >> 3), ink.pitch,
                                  static_cast<int>((sx + InkBits::kPad) & 7), sx, sy, found);
          if (k == n) break;
        }
#endif
        // The reach of an inexact sample holds no pixel: it is measured below.
        const SampleReach& r = reach[k];
        const int64_t x = sx + r.bx, y = sy + r.by;
        if ((ink.bits(x, y, 2) & r.mask) != 0 ||
            ((r.mask >> 2) != 0 && (ink.bits(x, y + 1, 2) & (r.mask >> 2)) != 0)) {
          continue;
        }
        if (!r.exact) {
          const auto [ps, pe] = node_points();
          const Point p = lerp(ps, pe, fraction[k]);
          if (sample_has_ink(ink, picture.height, p.x, p.y)) continue;
        }
        return broken_at(k);
      }
    } else {
      const auto [ps, pe] = node_points();
      for (int k = first; k < n; ++k) {
        const Point p = lerp(ps, pe, fraction[k]);
        if (!sample_has_ink(ink, picture.height, p.x, p.y)) return broken_at(k);
      }
    }
    samples += static_cast<uint64_t>(n - first);
    const auto [ps, pe] = node_points();
    // Neighbouring samples mostly find the same pixel: its colour is read
    // once.
    int64_t lastX = -1, lastY = -1;
    ColourRun* run = foundColours.data();
    int runCount = 0;
    const auto add_colour = [&](int k, uint32_t key) {
      if (runCount == 0 || run[runCount - 1].key != key) run[runCount++] = {k, key};
    };
    const auto colour_at = [&](int k, int64_t x, int64_t y) {
      if (x == lastX && y == lastY) return;
      lastX = x, lastY = y;
      add_colour(k, ink.colour(picture, x, y));
    };
    if (choice != nullptr) {
      // Neighbouring samples mostly lie in one 2 x 2 block: its bits are
      // read once. The pixels are kept as pixel_key: a choice's pixel is the
      // block's top left one plus the choice's offset, and a sample finds
      // the pixel of the one before when the two keys are equal.
      static constexpr uint64_t kOffset[4] = {pixel_key(0, 0), pixel_key(1, 0), pixel_key(0, 1), pixel_key(1, 1)};
      int32_t blockAt = -1;  // the block's bx and by as one number
      uint64_t blockKey = 0, block = 0, lastKey = ~uint64_t{0};
      // The pixels found are measured after the pass, two samples at a time.
#ifdef TAVRIN_BS_SHUFFLE
      if constexpr (Code::value == CodeCopy::Avx2) {
        // The path pass found the pixels of samples first .. n - 1 by their
        // choices; those before, four samples at a time; then the undecided
        // ones searched, and their colours read where the pixel changes.
        const uint8_t* const origin = ink.row(sy) + ((sx + InkBits::kPad) >> 3);
        const auto startBit = static_cast<int>((sx + InkBits::kPad) & 7);
        for (int k = 1; k < first; k += 4) {
          store_nearest(four_blocks(reach, k, n, origin, ink.pitch, startBit), choice, k, sx, sy, found);
        }
        for (int k = 1; k < n; k += 4) {
          for (unsigned undecided = undecided_of(found, k, n); undecided != 0; undecided &= undecided - 1) {
            const int j = k + __builtin_ctz(undecided);
            const Point p = lerp(ps, pe, fraction[j]);
            const SampleHit hit = nearest_sample_any(ink, picture.height, p.x, p.y);
            found[j] = pixel_key(hit.x, hit.y);
          }
        }
        found[0] = lastKey;  // differs from every pixel
        for (int k = 1; k < n; k += 4) {
          for (unsigned changed = pixel_changes(found, k, n); changed != 0; changed &= changed - 1) {
            const int j = k + __builtin_ctz(changed);
            add_colour(j, ink.colour(picture, static_cast<uint32_t>(found[j]), static_cast<int64_t>(found[j] >> 32)));
          }
        }
        maxDeviation2 = largest_distance2_wide(ps, pe, fraction, found, n);
      } else
#endif
      {
        for (int k = 1; k < n; ++k) {
          const SampleReach& r = reach[k];
          uint16_t at;
          std::memcpy(&at, &r, sizeof at);
          static_assert(offsetof(SampleReach, bx) == 0 && offsetof(SampleReach, by) == 1);
          if (at != blockAt) {
            const int64_t x = sx + r.bx, y = sy + r.by;
            block = ink.bits(x, y, 2) | ink.bits(x, y + 1, 2) << 2;
            blockKey = pixel_key(x, y);
            blockAt = at;
          }
          // A set's choice is that of its pixels within reach.
          const uint32_t q = choice[k].of(static_cast<uint32_t>(block));
          uint64_t key = blockKey + kOffset[q & 3];  // nearest_sample_any's pixel, from the block's bits
          if ((q & SampleChoice::kUndecided) != 0) {
            const Point p = lerp(ps, pe, fraction[k]);
            const SampleHit hit = nearest_sample_any(ink, picture.height, p.x, p.y);
            key = pixel_key(hit.x, hit.y);
          }
          found[k] = key;
          if (key == lastKey) continue;
          lastKey = key;
          add_colour(k, ink.colour(picture, static_cast<uint32_t>(key), static_cast<int64_t>(key >> 32)));
        }
        maxDeviation2 = largest_distance2(ps, pe, fraction, found, n);
      }
    } else {
      for (int k = 1; k < n; ++k) {
        const Point p = lerp(ps, pe, fraction[k]);
        const SampleHit hit = nearest_sample_any(ink, picture.height, p.x, p.y);
        maxDeviation2 = std::max(maxDeviation2, hit.d2);
        colour_at(k, hit.x, hit.y);
      }
    }
    // Samples first .. last of run i.
    const auto run_end = [&](int i) { return i + 1 < runCount ? run[i + 1].first : n; };
    // The votes, a run of one colour at a time: the list's order (by first
    // vote) and counts are those of adding them one by one.
    const StepTable::Run voting = step.voting;
    for (int i = 0; i < runCount; ++i) {
      const int lo = std::max(run[i].first, voting.first), hi = std::min(run_end(i) - 1, voting.last);
      if (lo <= hi) votes.add(run[i].key, hi - lo + 1);
    }
    uint32_t colour = 0;
    int32_t best = 0;
    for (const auto& v : votes.votes) {
      if (v.second > best) best = v.second, colour = v.first;
    }
    // The colour pass, sample by sample only where the nearest inked pixel
    // has another colour: elsewhere that pixel is also the nearest of the
    // line's colour, found, and ends any gap.
    const StepTable::Run coloured = step.coloured;
    double gap = 0;
    for (int i = 0; i < runCount; ++i) {
      const int lo = std::max(run[i].first, coloured.first), hi = std::min(run_end(i) - 1, coloured.last);
      if (lo > hi) continue;
      if (run[i].key == colour) {
        gap = 0;
        continue;
      }
      for (int k = lo; k <= hi; ++k) {
        const Point p = lerp(ps, pe, fraction[k]);
        // The deviation is the path pass's alone: where another colour
        // crosses, the line's own colour is up to a pixel away, and a drawn
        // stitch must not rank behind its own pieces for that.
        if (sample_has_colour(picture, ink, p.x, p.y, colour)) {
          gap = 0;
        } else {
          gap += L / n;
          if (gap > 2.5) {
            samples += static_cast<uint64_t>(k - coloured.first + 1);
            return Outcome::ColourChange;
          }
        }
      }
    }
    if (coloured.first <= coloured.last) samples += static_cast<uint64_t>(coloured.last - coloured.first + 1);
    if (!ends.has(picture, ink, nx, ny, colour) || !ends.has(picture, ink, nx + dx, ny + dy, colour)) {
      return Outcome::ColourChange;
    }
    out = {nx, ny, nx + dx, ny + dy, colour, L, best, static_cast<int32_t>(votes.votes.size()), 0,
           std::sqrt(maxDeviation2), 0};
    return Outcome::Accepted;
  }
};

// Whether none of the eight bytes from p is set.
inline bool none_of_eight(const uint8_t* p) noexcept {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w == 0;
}

// The totals that the budget bounds, shared by the bands. Each band adds its
// own counts in chunks, so the shared line is written rarely; the flag that
// ends the call sits on a line of its own, read at every hit node.
struct alignas(64) SharedTotals {
  std::atomic<uint64_t> samples{0}, candidates{0};
};
struct alignas(64) StopFlag {
  std::atomic<bool> over{false};
};

// A band's counts not yet added to the shared totals: added once they pass
// a chunk (a few tens of microseconds of tracing) and at the band's end.
// The totals only grow and every count is added, so whether they pass the
// budget does not depend on how the rows were split or when chunks were added.
struct PendingTotals {
  static constexpr uint64_t kSampleChunk = uint64_t{1} << 14, kCandidateChunk = 256;
  uint64_t samples = 0, candidates = 0;

  void flush(SharedTotals& totals, StopFlag& stop, const TraceBudget& budget) {
    if (samples == 0 && candidates == 0) return;
    const uint64_t s = totals.samples.fetch_add(samples, std::memory_order_relaxed) + samples;
    const uint64_t n = totals.candidates.fetch_add(candidates, std::memory_order_relaxed) + candidates;
    samples = candidates = 0;
    if (s > budget.maxSamples || n > budget.maxCandidates) stop.over.store(true, std::memory_order_relaxed);
  }
  void add(uint64_t ds, uint64_t dn, SharedTotals& totals, StopFlag& stop, const TraceBudget& budget) {
    samples += ds;
    candidates += dn;
    if (samples >= kSampleChunk || candidates >= kCandidateChunk) flush(totals, stop, budget);
  }
};

}  // namespace

const char* length_class_label(int lengthClass) noexcept {
  static const char* const kLabels[kLengthClasses] = {"1", "2", "3-4", "5-8", "9+"};
  return kLabels[lengthClass];
}

TraceResult trace_candidates(const Picture& picture, const Lattice& lattice, const TraceBudget& budget,
                             WorkerPool* pool, TraceMemory* memory, BandWork* work) {
  TraceMemory ownMemory;
  if (memory == nullptr) memory = &ownMemory;
  // The far nodes of the steps with one dx are one load of the hit grid by
  // columns, and their set bits in ascending order are the steps in list
  // order (dy from -kReach up).
  static_assert(kReach <= Lattice::kColumnPad && 2 * kReach + 1 <= 57);
  const int64_t columns = lattice.columns, rows = lattice.rows;
  timeline_mark("trace setup");
  // The 2 kReach + 1 far node rows ny - kReach .. ny + kReach of column nx.
  const auto window = [&](int64_t nx, int64_t ny) { return lattice.column_bits(nx, ny - kReach, 2 * kReach + 1); };
  // Node rows in bands of kBandRows that the workers take in turn, so that a
  // worker slowed by other work on its processor holds up no more than its
  // band.
  constexpr int64_t kBandRows = 8;
  const int64_t bands = (rows + kBandRows - 1) / kBandRows;
  // The bands' records of an earlier call keep their lists' room.
  std::vector<TraceResult>& perBand = memory->bands;
  perBand.resize(static_cast<std::size_t>(bands));
  for (TraceResult& b : perBand) {
    b.candidates.clear();
    b.notes.clear();
    for (ClassCounters& c : b.counters) c = {};
  }
  if (work != nullptr) work->bands(perBand.size());
  std::atomic<int64_t> nextBand{0};
  SharedTotals totals;
  StopFlag stop;
  std::atomic<bool> outOfMemory{false};
  // The tries from hit node (nx, ny), into the band's record.
  const auto trace_node = [&](auto code, int32_t nx, int32_t ny, Tester& tester, TraceResult& band) {
    constexpr CodeCopy kCode = decltype(code)::value;
    NodeWindow nodeWindow{};
    const bool interior = tester.tables && nx > 0 && ny > 0;
    if (interior) nodeWindow = tester.window_of(nx, ny);
    // The far nodes whose tries the node window tests, bit dy + kReach: those
    // below row 0.
    const int32_t firstWindowBit = interior ? 1 - ny + kReach : 2 * kReach + 1;
    const uint64_t windowed = firstWindowBit <= 0 ? ~uint64_t{0} : ~uint64_t{0} << firstWindowBit;
    const auto lastDx = static_cast<int32_t>(std::min<int64_t>(kReach, columns - 1 - nx));
    uint64_t far[kReach + 1];
    // dx 0 steps only down.
    far[0] = window(nx, ny) & ~((uint64_t{2} << kReach) - 1);
    for (int32_t dx = 1; dx <= lastDx; ++dx) far[dx] = window(nx + dx, ny);
    // The short steps' broken tries make the band's first rejection notes,
    // in try order: while the band lacks notes, the tries of those steps (dx
    // up to 2) go one by one below. Of the others, the window tests come
    // first, all in one loop: most tries break there, and only the count of
    // each length class and their samples are kept of them.
    const int32_t firstSwept = band.notes.size() < kMaxRejectionNotes ? 3 : 0;
    int32_t lastSwept = lastDx;
    uint64_t brokenInWindow[kLengthClasses] = {};
    uint64_t remaining[kReach + 1];
    // The dx whose tries go on below, bit dx.
    uint32_t goOn = 0;
    for (int32_t dx = 0; dx < std::min(firstSwept, lastDx + 1); ++dx) {
      remaining[dx] = far[dx];
      goOn |= static_cast<uint32_t>(far[dx] != 0) << dx;
    }
    // The tries held by the listed sweep (step indices, in try order).
    uint16_t listed[StepTable::kSteps + 3];
    int heldCount = 0;
#ifdef TAVRIN_BS_SHUFFLE
    if constexpr (kCode == CodeCopy::Avx2) {
      if (windowed == ~uint64_t{0}) {
        // Every try of the swept dx in one list, tested in one loop: a loop
        // per dx ended at a mispredicted branch at most dx. The held ones
        // are kept in place at the list's front, the broken ones counted
        // by length class in one word.
        int count = 0;
        for (int32_t dx = firstSwept; dx <= lastDx; ++dx) {
          count += list_bits(far[dx], static_cast<unsigned>(dx * StepTable::kDys), listed + count);
        }
        uint64_t inked = 0, classFields = 0;
        for (int i = 0; i < count; ++i) {
          const unsigned at = listed[i];
          const int run = window_inked_run_paired(nodeWindow, tester.steps.windowPairs[at]);
          inked += static_cast<uint32_t>(run);
          listed[heldCount] = static_cast<uint16_t>(at);
          heldCount += run == tester.steps.windowCount[at] ? 1 : 0;
          classFields += tester.steps.classField[at];
        }
        tester.samples += inked;
        // Every try by class, less the held ones.
        for (int i = 0; i < heldCount; ++i) classFields -= tester.steps.classField[listed[i]];
        for (int i = 0; i < kLengthClasses; ++i) brokenInWindow[i] = (classFields >> (12 * i)) & 0xFFF;
        lastSwept = -1;  // no dx left for the sweep below
      }
    }
#endif
    // The window tests of each dx, in the copy's form.
    for (int32_t dx = firstSwept; dx <= lastSwept; ++dx) {
      const uint8_t* const counts = tester.steps.windowCount + dx * StepTable::kDys;
      const uint8_t* const classes = tester.steps.lengthClass[dx];
      uint64_t held = far[dx] & ~windowed;
      // A broken try's sample without ink is added with the counts below.
      const auto take = [&](int bit, int inked) {
        tester.samples += static_cast<uint32_t>(inked);
        if (inked == counts[bit]) {
          held |= uint64_t{1} << bit;
        } else {
          ++brokenInWindow[classes[bit]];
        }
      };
      uint64_t w = far[dx] & windowed;
#ifdef TAVRIN_BS_SHUFFLE
      if constexpr (kCode == CodeCopy::Avx2) {
        const WindowPairs* const pairs = tester.steps.windowPairs + dx * StepTable::kDys;
        for (; w != 0; w &= w - 1) {
          const int bit = __builtin_ctzll(w);
          take(bit, window_inked_run_paired(nodeWindow, pairs[bit]));
        }
      } else
#endif
      {
        const WindowTests* const tests = tester.steps.window[dx];
        for (; w != 0; w &= w - 1) {
          const int bit = __builtin_ctzll(w);
          take(bit, Tester::window_inked(code, nodeWindow, tests[bit], counts[bit]));
        }
      }
      remaining[dx] = held;
      goOn |= static_cast<uint32_t>(held != 0) << dx;
    }
    for (int i = 0; i < kLengthClasses; ++i) {
      band.counters[i].pathBroken += brokenInWindow[i];
      tester.samples += brokenInWindow[i];
    }
    // A try that goes on: its window tests first unless the sweep made them.
    const auto go_on = [&](int32_t dx, int bit, bool swept) {
      const int32_t dy = bit - kReach;
      const int lengthClass = tester.steps.lengthClass[dx][bit];
      ClassCounters& c = band.counters[lengthClass];
      const auto broken = [&] {
        ++c.pathBroken;
        if (lengthClass <= 1 && band.notes.size() < kMaxRejectionNotes) {
          band.notes.push_back(tester.note_of(nx, ny, dx, dy));
        }
      };
      int first = 1;
      if (((windowed >> bit) & 1) != 0) {
        const int count = tester.steps.windowCount[dx * StepTable::kDys + bit];
        if (!swept) {
          const int k = Tester::window_break(code, nodeWindow, tester.steps.window[dx][bit], count);
          if (k != 0) {
            tester.samples += static_cast<uint64_t>(k);
            tester.brokenAt = k;
            broken();
            return;
          }
          tester.samples += static_cast<uint64_t>(count);
        }
        first = count + 1;
      }
      Candidate cand;
      switch (tester.test(code, nx, ny, dx, dy, first, cand)) {
        case Outcome::Accepted:
          ++c.accepted;
          band.candidates.push_back(cand);
          break;
        case Outcome::PathBroken:
          broken();
          break;
        case Outcome::ColourChange:
          ++c.colourChanges;
          break;
      }
    };
    // Every try ends accepted, broken or on a change of colour: the tries
    // are counted as the sum of the three when the band ends.
    for (; goOn != 0; goOn &= goOn - 1) {
      const int32_t dx = __builtin_ctz(goOn);
      for (uint64_t tries = remaining[dx]; tries != 0; tries &= tries - 1) {
        go_on(dx, __builtin_ctzll(tries), dx >= firstSwept);
      }
    }
    // Then those the listed sweep held, in the same order (dx above those
    // before).
    const auto step_of = [&](int at) -> const StepTable::Step& {
      return tester.steps.step[at / StepTable::kDys][at % StepTable::kDys];
    };
    for (int i = 0; i < heldCount; ++i) {
      const int at = listed[i];
      // The step line of the try after next, and the next try's entries and
      // choices past the node window, asked for while this one runs: the
      // held tries take steps all over the tables, which are larger than the
      // second-level cache.
      if (i + 2 < heldCount) __builtin_prefetch(&step_of(listed[i + 2]));
      if (i + 1 < heldCount) {
        const int next = listed[i + 1];
        const StepTable::Step& step = step_of(next);
        const int nextFirst = tester.steps.windowCount[next] + 1;
        __builtin_prefetch(step.reach + nextFirst);
        __builtin_prefetch(step.choice + nextFirst);
      }
      go_on(at / StepTable::kDys, at % StepTable::kDys, true);
    }
  };
  timeline_mark("trace");
  // The workers' body, in the code copy `code`.
  const auto body = [&](uint32_t, auto code) {
    bool worked = false;
    try {
      // Made at the first hit node: a picture without one needs no step
      // tables (which a process's first tracing builds).
      std::optional<Tester> tester;
      for (int64_t k; (k = nextBand.fetch_add(1, std::memory_order_relaxed)) < bands &&
                      !stop.over.load(std::memory_order_relaxed);) {
        // Filled here and moved to its place at the end: the bands' records,
        // whose counters change at every try, share cache lines.
        TraceResult band = std::move(perBand[static_cast<std::size_t>(k)]);
        PendingTotals pending;
        const int64_t end = std::min(rows, (k + 1) * kBandRows);
        for (int64_t ny = k * kBandRows; ny < end && !stop.over.load(std::memory_order_relaxed); ++ny) {
          const uint8_t* hitRow = lattice.hit.data() + ny * columns;
          for (int32_t nx = 0; nx < lattice.columns && !stop.over.load(std::memory_order_relaxed); ++nx) {
            // Eight nodes without a hit are passed over at once.
            while (nx + 8 <= lattice.columns && none_of_eight(hitRow + nx)) nx += 8;
            if (nx >= lattice.columns || hitRow[nx] == 0) continue;
            if (!tester) {
              tester.emplace(Tester{picture,
                                    lattice.ink,
                                    step_table(),
                                    picture.width <= kTableSide && picture.height <= kTableSide,
                                    EndColours(columns),
                                    {},
                                    0,
                                    {},
                                    {},
                                    {}});
            }
            const uint64_t samplesBefore = tester->samples;
            const std::size_t candidatesBefore = band.candidates.size();
            trace_node(code, nx, static_cast<int32_t>(ny), *tester, band);
            pending.add(tester->samples - samplesBefore, band.candidates.size() - candidatesBefore, totals,
                        stop, budget);
          }
        }
        pending.flush(totals, stop, budget);
        // (A band cut short by the budget is not whole.)
        if (work != nullptr && !stop.over.load(std::memory_order_relaxed)) {
          work->traced(static_cast<std::size_t>(k), band.candidates.data(), band.candidates.size());
        }
        perBand[static_cast<std::size_t>(k)] = std::move(band);
        worked = true;
      }
    } catch (const std::bad_alloc&) {
      outOfMemory.store(true);
      stop.over.store(true);
    }
    return worked;
  };
  const auto workers = static_cast<int64_t>(ParallelWorkerCount(rows));
  switch (code_copy()) {
#ifdef TAVRIN_BS_SHUFFLE
    case CodeCopy::Avx2:
      fan_out_shared(pool, workers, [&](uint32_t worker) { return run_avx2(body, worker); });
      break;
    case CodeCopy::Ssse3:
      fan_out_shared(pool, workers, [&](uint32_t worker) { return run_ssse3(body, worker); });
      break;
#endif
    default:
      fan_out_shared_counting(pool, workers,
                              [&](uint32_t worker) { return body(worker, CodeOf<CodeCopy::Plain>{}); });
      break;
  }
  if (outOfMemory.load()) throw std::bad_alloc();

  timeline_mark("trace join");
  TraceResult result;
  if (stop.over.load()) {
    // The lists of a picture over the budget are not kept.
    std::vector<TraceResult>().swap(perBand);
    result.overBudget = true;
    return result;
  }
  // Each band's list goes to its place in the joined list (after the lists
  // of the bands before it), copied by the workers.
  std::vector<std::size_t> offset(perBand.size() + 1, 0);
  for (std::size_t k = 0; k < perBand.size(); ++k) offset[k + 1] = offset[k] + perBand[k].candidates.size();
  // The joined list of an earlier call is resized in place: every entry is
  // written.
  result.candidates = std::move(memory->joined);
  if (result.candidates.capacity() / 4 > offset.back()) std::vector<Candidate>().swap(result.candidates);
  result.candidates.resize(offset.back());
  if (work != nullptr) work->joining(offset.back());
  fan_out_in_turn(pool, static_cast<int64_t>(perBand.size()), [&](int64_t k) {
    const auto band = static_cast<std::size_t>(k);
    const std::vector<Candidate>& list = perBand[band].candidates;
    Candidate* const at = result.candidates.data() + offset[band];
    std::copy(list.begin(), list.end(), at);
    if (work != nullptr) work->joined(band, at, list.size(), offset[band]);
  });
  for (const TraceResult& b : perBand) {
    for (int i = 0; i < kLengthClasses; ++i) {
      result.counters[i].tried += b.counters[i].accepted + b.counters[i].pathBroken + b.counters[i].colourChanges;
      result.counters[i].accepted += b.counters[i].accepted;
      result.counters[i].pathBroken += b.counters[i].pathBroken;
      result.counters[i].colourChanges += b.counters[i].colourChanges;
    }
    for (const RejectionNote& n : b.notes) {
      if (result.notes.size() < kMaxRejectionNotes) result.notes.push_back(n);
    }
  }
  // Room far beyond what a band needed goes (kept from a larger picture).
  for (TraceResult& b : perBand) {
    if (b.candidates.capacity() / 4 > b.candidates.size() + 256) std::vector<Candidate>().swap(b.candidates);
  }
  return result;
}

}  // namespace tavrin::ext::backstitch
