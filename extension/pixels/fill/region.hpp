#pragma once
// Working state of the contiguous fills: the region found so far as one bit
// per pixel, its size and bounding box, and the scanline walk that fills it.
// A fill first finds its whole region without writing anything and only then
// changes the caller's buffer, so a failure (out of memory) leaves it as it
// was.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrin::ext::fill {

// RGBA pixels as 32-bit words: R in the low byte, alpha in the high byte
// (the library runs little-endian only, see core/args.hpp).
inline uint32_t load_pixel(const uint8_t* base, uint64_t index) noexcept {
  uint32_t v;
  std::memcpy(&v, base + index * 4, 4);
  return v;
}

inline void store_pixel(uint8_t* base, uint64_t index, uint32_t value) noexcept {
  std::memcpy(base + index * 4, &value, 4);
}

inline constexpr uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) noexcept {
  return uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16 | uint32_t{a} << 24;
}

inline constexpr uint8_t alpha_of(uint32_t pixel) noexcept { return static_cast<uint8_t>(pixel >> 24); }

class Region {
 public:
  // All bits clear, empty bounding box. Throws std::bad_alloc.
  Region(int32_t width, int32_t height)
      : width_(width), height_(height),
        bits_((static_cast<uint64_t>(width) * static_cast<uint64_t>(height) + 63) / 64, 0),
        minX_(width), maxX_(-1), minY_(height), maxY_(-1) {}

  int32_t width() const noexcept { return width_; }
  int32_t height() const noexcept { return height_; }
  bool test(uint64_t i) const noexcept { return (bits_[i >> 6] >> (i & 63)) & 1; }
  // The 64 bits of word i / 64.
  uint64_t word(uint64_t i) const noexcept { return bits_[i >> 6]; }
  void set(uint64_t i) noexcept { bits_[i >> 6] |= uint64_t{1} << (i & 63); }
  // Sets bits first .. last, a word at a time.
  void set_range(uint64_t first, uint64_t last) noexcept {
    for (uint64_t word = first >> 6; word <= last >> 6; ++word) {
      const uint64_t lo = std::max(first, word << 6) & 63, hi = std::min(last, (word << 6) + 63) & 63;
      bits_[word] |= (~uint64_t{0} >> (63 - hi)) & (~uint64_t{0} << lo);
    }
  }

  // Counts pixel (x, y) as part of the region and widens the box by it.
  void add(int32_t x, int32_t y) noexcept { add_run(x, x, y); }
  void add_run(int32_t x0, int32_t x1, int32_t y) noexcept {
    count_ += static_cast<uint64_t>(x1 - x0 + 1);
    minX_ = std::min(minX_, x0);
    maxX_ = std::max(maxX_, x1);
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
  }

  uint64_t count() const noexcept { return count_; }
  int32_t min_x() const noexcept { return minX_; }
  int32_t max_x() const noexcept { return maxX_; }
  int32_t min_y() const noexcept { return minY_; }
  int32_t max_y() const noexcept { return maxY_; }

  // The bits of pixels i .. i + n - 1 (n <= 64), pixel i in bit 0.
  uint64_t bits_at(uint64_t i, int n) const noexcept {
    const uint64_t word = i >> 6, shift = i & 63;
    uint64_t v = bits_[word] >> shift;
    if (shift != 0 && shift + static_cast<uint64_t>(n) > 64) v |= bits_[word + 1] << (64 - shift);
    return n == 64 ? v : v & ((uint64_t{1} << n) - 1);
  }

  // Calls f(y, x0, x1, index of x0) for every run of set bits of a row inside
  // the bounding box, row by row.
  template <class F>
  void for_each_run(F&& f) const {
    const uint64_t w = static_cast<uint64_t>(width_);
    for (int32_t y = minY_; y <= maxY_; ++y) {
      const uint64_t row = static_cast<uint64_t>(y) * w;
      int32_t x = minX_;
      while (x <= maxX_) {
        // Skip clear bits, then take set ones, a word at a time.
        const int n = static_cast<int>(std::min<int64_t>(64, maxX_ - x + 1));
        const uint64_t v = bits_at(row + static_cast<uint64_t>(x), n);
        if (v == 0) {
          x += n;
          continue;
        }
        x += std::countr_zero(v);
        int32_t end = x;
        while (end <= maxX_) {
          const int m = static_cast<int>(std::min<int64_t>(64, maxX_ - end + 1));
          const int ones = std::countr_one(bits_at(row + static_cast<uint64_t>(end), m));
          end += ones;
          if (ones < m) break;
        }
        f(y, x, end - 1, row + static_cast<uint64_t>(x));
        x = end + 1;
      }
    }
  }

  // Calls f(x, y, index) for every set bit inside the bounding box, row by row.
  template <class F>
  void for_each(F&& f) const {
    const uint64_t w = static_cast<uint64_t>(width_);
    for (int32_t y = minY_; y <= maxY_; ++y) {
      const uint64_t row = static_cast<uint64_t>(y) * w;
      const uint64_t first = row + static_cast<uint64_t>(minX_);
      const uint64_t last = row + static_cast<uint64_t>(maxX_);
      for (uint64_t word = first >> 6; word <= last >> 6; ++word) {
        uint64_t bits = bits_[word];
        while (bits != 0) {
          const uint64_t i = (word << 6) + static_cast<uint64_t>(std::countr_zero(bits));
          bits &= bits - 1;
          if (i < first || i > last) continue;
          f(static_cast<int32_t>(i - row), y, i);
        }
      }
    }
  }

 private:
  int32_t width_, height_;
  std::vector<uint64_t> bits_;
  uint64_t count_ = 0;
  int32_t minX_, maxX_, minY_, maxY_;
};

// A pixel that stayed out of the region: `kind` is what classify() returned
// for it and `touching` how many pixels of one run it borders (see
// scan_fill). The default counts nothing.
struct NoRejectionCount {
  void operator()(int kind, uint64_t touching) const noexcept {
    (void)kind;
    (void)touching;
  }
};

// Fills `region` with the connected area of pixels for which
// classify(index, x, y) gives 0, starting at the seed, which joins the region
// untested. Scanline spans: an open pixel grows at once into the widest run
// of its row (while that row is still in cache), the run's bits are set and
// the run is pushed; a popped run looks for open pixels in the rows above
// and below it. `reach` 0 makes the area 4-connected; 1 makes it 8-connected
// (the rows next to a run are searched one pixel past each of its ends).
// Each run is pushed once, as (first pixel index, length), so the stack
// never holds more entries than the region has runs. classify() sees only
// pixels whose bit is clear.
//
// With reach 1, rejected(kind, touching) is called once for every pair of a
// region pixel and an 8-neighbour outside it (kind: that neighbour's
// classify() value), grouped by run: for a grown run, once for each row
// neighbour past its ends; for a popped run, once for each pixel outside the
// region in the rows above and below it, with the number of the run's pixels
// it touches. A pixel whose bit is clear once its neighbour row has been
// searched is outside the region for good, since an open one would have
// joined.
template <class Classify, class Rejected = NoRejectionCount>
void scan_fill_classified(Region& region, int32_t seedX, int32_t seedY, int32_t reach, Classify&& classify,
                          Rejected&& rejected = Rejected{}) {
  const int32_t w = region.width(), h = region.height();
  const uint64_t uw = static_cast<uint64_t>(w);
  struct Run {
    uint32_t first;  // pixel index of the run's left end (pictures stay below 2^31 pixels)
    uint32_t length;
  };
  std::vector<Run> stack;
  stack.reserve(1024);
  int lastKind = 0;  // classify() of the last pixel that was tested and stayed out
  const auto open = [&](uint64_t i, int32_t x, int32_t y) {
    if (region.test(i)) return false;
    lastKind = classify(i, x, y);
    return lastKind == 0;
  };
  // Grows the run through open pixel (x, y), sets its bits and pushes it;
  // returns its right end. stopKind: the classify() value of the pixel past
  // the right end, or -1 when that pixel is in the region or off the picture.
  int stopKind = -1;
  const auto grow = [&](int32_t x, int32_t y) {
    const uint64_t row = static_cast<uint64_t>(y) * uw;
    int32_t x0 = x, x1 = x;
    while (x0 > 0 && open(row + static_cast<uint64_t>(x0 - 1), x0 - 1, y)) --x0;
    if (reach > 0 && x0 > 0 && !region.test(row + static_cast<uint64_t>(x0 - 1))) rejected(lastKind, 1);
    while (x1 < w - 1 && open(row + static_cast<uint64_t>(x1 + 1), x1 + 1, y)) ++x1;
    stopKind = -1;
    if (x1 < w - 1 && !region.test(row + static_cast<uint64_t>(x1 + 1))) {
      stopKind = lastKind;
      if (reach > 0) rejected(lastKind, 1);
    }
    region.set_range(row + static_cast<uint64_t>(x0), row + static_cast<uint64_t>(x1));
    region.add_run(x0, x1, y);
    stack.push_back({static_cast<uint32_t>(row + static_cast<uint64_t>(x0)), static_cast<uint32_t>(x1 - x0 + 1)});
    return x1;
  };
  grow(seedX, seedY);
  while (!stack.empty()) {
    const Run run = stack.back();
    stack.pop_back();
    const int32_t y = static_cast<int32_t>(run.first / uw);
    const int32_t x0 = static_cast<int32_t>(run.first % uw);
    const int32_t x1 = x0 + static_cast<int32_t>(run.length) - 1;
    // The run's pixels that pixel k of a next row touches.
    const auto touching = [&](int32_t k) {
      return static_cast<uint64_t>(std::min(k + 1, x1) - std::max(k - 1, x0) + 1);
    };
    for (const int32_t ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= h) continue;
      const uint64_t nrow = static_cast<uint64_t>(ny) * uw;
      const int32_t end = std::min(x1 + reach, w - 1);
      for (int32_t k = std::max(x0 - reach, 0); k <= end; ++k) {
        const uint64_t i = nrow + static_cast<uint64_t>(k);
        if (open(i, k, ny)) {
          k = grow(k, ny) + 1;
          // The pixel past the grown run was tested by grow and is skipped.
          if (reach > 0 && k <= end && stopKind >= 0) rejected(stopKind, touching(k));
        } else if (reach > 0 && !region.test(i)) {
          rejected(lastKind, touching(k));
        }
      }
    }
  }
}

// Pixels matched by value alone: (pixel & mask) == value.
struct PixelMatch {
  uint32_t mask, value;

  bool operator()(uint32_t pixel) const noexcept { return (pixel & mask) == value; }

  // Bit i set when pixel index + i matches, for i < n <= 64.
  uint64_t bits(const uint8_t* base, uint64_t index, int n) const noexcept {
    uint64_t out = 0;
    int i = 0;
#if defined(__SSE2__)
    const __m128i m = _mm_set1_epi32(static_cast<int>(mask)), v = _mm_set1_epi32(static_cast<int>(value));
    for (; i + 4 <= n; i += 4) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + (index + static_cast<uint64_t>(i)) * 4));
      const __m128i eq = _mm_cmpeq_epi32(_mm_and_si128(p, m), v);
      out |= static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(eq))) << i;
    }
#endif
    for (; i < n; ++i) out |= static_cast<uint64_t>((*this)(load_pixel(base, index + static_cast<uint64_t>(i)))) << i;
    return out;
  }
};

// Stores `value` into every pixel of the region: a word of the region's bits
// at a time, four pixels at a time inside it (pixels outside the region are
// read and written back unchanged).
inline void store_region(const Region& region, uint8_t* base, uint32_t value) noexcept {
  if (region.count() == 0) return;
  const uint64_t w = static_cast<uint64_t>(region.width());
  const uint64_t first = static_cast<uint64_t>(region.min_y()) * w + static_cast<uint64_t>(region.min_x());
  const uint64_t last = static_cast<uint64_t>(region.max_y()) * w + static_cast<uint64_t>(region.max_x());
  const uint64_t pixels = w * static_cast<uint64_t>(region.height());
#if defined(__SSE2__)
  // lanes[m]: all ones in the 32-bit lanes whose bit is set in m.
  alignas(16) static constexpr uint32_t lanes[16][4] = {
      {0, 0, 0, 0}, {~0u, 0, 0, 0}, {0, ~0u, 0, 0}, {~0u, ~0u, 0, 0}, {0, 0, ~0u, 0}, {~0u, 0, ~0u, 0},
      {0, ~0u, ~0u, 0}, {~0u, ~0u, ~0u, 0}, {0, 0, 0, ~0u}, {~0u, 0, 0, ~0u}, {0, ~0u, 0, ~0u}, {~0u, ~0u, 0, ~0u},
      {0, 0, ~0u, ~0u}, {~0u, 0, ~0u, ~0u}, {0, ~0u, ~0u, ~0u}, {~0u, ~0u, ~0u, ~0u}};
  const __m128i colour = _mm_set1_epi32(static_cast<int>(value));
#endif
  for (uint64_t word = first >> 6; word <= last >> 6; ++word) {
    uint64_t bits = region.word(word << 6);
    if (bits == 0) continue;
    uint8_t* p = base + (word << 6) * 4;
#if defined(__SSE2__)
    if ((word << 6) + 64 <= pixels) {
      for (int g = 0; g < 16; ++g, bits >>= 4, p += 16) {
        const unsigned m = static_cast<unsigned>(bits & 15);
        if (m == 0) continue;
        if (m == 15) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(p), colour);
          continue;
        }
        const __m128i lane = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes[m]));
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                         _mm_or_si128(_mm_andnot_si128(lane, old), _mm_and_si128(lane, colour)));
      }
      continue;
    }
#endif
    for (; bits != 0; bits &= bits - 1) std::memcpy(p + std::countr_zero(bits) * 4, &value, 4);
  }
}

// scan_fill for a region of matching pixels alone: the same region, found a
// vector of pixels at a time. Every run of the region is the whole matching
// stretch of its row (a run grows until a pixel does not match), so growing
// a run needs no look at the region's bits, and the rows next to a run are
// searched for matching pixels whose bit is clear, 64 at a time.
inline void scan_fill_matching(Region& region, const uint8_t* base, int32_t seedX, int32_t seedY, int32_t reach,
                               const PixelMatch& match) {
  const int32_t w = region.width(), h = region.height();
  const uint64_t uw = static_cast<uint64_t>(w);
  struct Run {
    uint32_t first;  // pixel index of the run's left end (pictures stay below 2^31 pixels)
    uint32_t length;
  };
  std::vector<Run> stack;
  stack.reserve(1024);
  // Grows the run through matching pixel (x, y), sets its bits, pushes it
  // and returns its right end.
  const auto grow = [&](int32_t x, int32_t y) {
    const uint64_t row = static_cast<uint64_t>(y) * uw;
    int32_t x0 = x, x1 = x;
    // Short stretches are common: look at 8 pixels first, then twice as many
    // each time up to 64.
    int chunk = 8;
    while (x0 > 0) {
      const int n = std::min(chunk, x0);
      chunk = std::min(2 * chunk, 64);
      const uint64_t m = match.bits(base, row + static_cast<uint64_t>(x0 - n), n);
      const int ones = std::countl_one(n == 64 ? m : m << (64 - n));
      x0 -= std::min(ones, n);
      if (ones < n) break;
    }
    chunk = 8;
    while (x1 < w - 1) {
      const int n = std::min(chunk, w - 1 - x1);
      chunk = std::min(2 * chunk, 64);
      const int ones = std::countr_one(match.bits(base, row + static_cast<uint64_t>(x1 + 1), n));
      x1 += ones;
      if (ones < n) break;
    }
    region.set_range(row + static_cast<uint64_t>(x0), row + static_cast<uint64_t>(x1));
    region.add_run(x0, x1, y);
    stack.push_back({static_cast<uint32_t>(row + static_cast<uint64_t>(x0)), static_cast<uint32_t>(x1 - x0 + 1)});
    return x1;
  };
  grow(seedX, seedY);
  while (!stack.empty()) {
    const Run run = stack.back();
    stack.pop_back();
    const int32_t y = static_cast<int32_t>(run.first / uw);
    const int32_t x0 = static_cast<int32_t>(run.first % uw);
    const int32_t x1 = x0 + static_cast<int32_t>(run.length) - 1;
    const int32_t from = std::max(x0 - reach, 0), to = std::min(x1 + reach, w - 1);
    for (const int32_t ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= h) continue;
      const uint64_t nrow = static_cast<uint64_t>(ny) * uw;
      // The matching pixels whose bit is clear grow into runs.
      for (int32_t k = from; k <= to; k += 64) {
        const int n = std::min(64, to - k + 1);
        const uint64_t i = nrow + static_cast<uint64_t>(k);
        uint64_t open = match.bits(base, i, n) & ~region.bits_at(i, n);
        while (open != 0) {
          // The grown run covers every pixel up to its right end.
          const int covered = grow(k + std::countr_zero(open), ny) - k + 1;
          open = covered >= n ? 0 : open & (~uint64_t{0} << covered);
        }
      }
    }
  }
}

// The same with a yes/no test: match(index, x, y) true joins the region.
template <class Match>
void scan_fill(Region& region, int32_t seedX, int32_t seedY, int32_t reach, Match&& match) {
  scan_fill_classified(region, seedX, seedY, reach,
                       [&](uint64_t i, int32_t x, int32_t y) { return match(i, x, y) ? 0 : 1; });
}

// The 4-connected area of matching pixels around the seed.
template <class Match>
void fill4(Region& region, int32_t seedX, int32_t seedY, Match&& match) {
  scan_fill(region, seedX, seedY, 0, [&](uint64_t i, int32_t, int32_t) { return match(i); });
}

}  // namespace tavrin::ext::fill
