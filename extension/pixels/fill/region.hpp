#pragma once
// Working state of the contiguous fills: the region found so far as one bit
// per pixel, its size and bounding box, and the walks that fill it. A fill
// first finds its whole region without writing anything and only then
// changes the caller's buffer, so a failure (out of memory) leaves it as it
// was.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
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

// The bits of columns first .. last of one 64-column word (0 <= first <=
// last <= 63).
inline constexpr uint64_t column_mask(int first, int last) noexcept {
  return (~uint64_t{0} >> (63 - last)) & (~uint64_t{0} << first);
}

// One bit per pixel, row by row; each row starts a new 64-bit word, column
// x of a row in bit x % 64 of its word x / 64. Bits past the last column
// stay clear.
class Region {
 public:
  // All bits clear, empty bounding box. Throws std::bad_alloc.
  Region(int32_t width, int32_t height)
      : width_(width), height_(height), stride_((width + 63) / 64),
        bits_(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height), 0), minX_(width), maxX_(-1),
        minY_(height), maxY_(-1) {}

  int32_t width() const noexcept { return width_; }
  int32_t height() const noexcept { return height_; }
  // Words per row.
  int32_t stride() const noexcept { return stride_; }
  uint64_t* row(int32_t y) noexcept { return bits_.data() + static_cast<std::size_t>(y) * stride_; }
  const uint64_t* row(int32_t y) const noexcept { return bits_.data() + static_cast<std::size_t>(y) * stride_; }

  bool test(int32_t x, int32_t y) const noexcept { return (row(y)[x >> 6] >> (x & 63)) & 1; }
  // The bits of columns x .. x + n - 1 of row y (1 <= n <= 64, x + n <=
  // width), column x in bit 0.
  uint64_t bits_at(int32_t x, int32_t y, int n) const noexcept {
    const uint64_t* r = row(y);
    const int shift = x & 63;
    uint64_t v = r[x >> 6] >> shift;
    if (shift != 0 && shift + n > 64) v |= r[(x >> 6) + 1] << (64 - shift);
    return n == 64 ? v : v & ((uint64_t{1} << n) - 1);
  }
  // Sets the bits of columns x0 .. x1 of row y, a word at a time.
  void set_range(int32_t x0, int32_t x1, int32_t y) noexcept {
    uint64_t* r = row(y);
    for (int32_t word = x0 >> 6; word <= x1 >> 6; ++word)
      r[word] |= column_mask(word == x0 >> 6 ? x0 & 63 : 0, word == x1 >> 6 ? x1 & 63 : 63);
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
  // Adds the bits of `more` to word j of row y, counting the pixels that
  // were not in the region yet and widening the box by them.
  void add_word(int32_t j, int32_t y, uint64_t more) noexcept {
    uint64_t& word = row(y)[j];
    const uint64_t fresh = more & ~word;
    if (fresh == 0) return;
    word |= fresh;
    count_ += static_cast<uint64_t>(std::popcount(fresh));
    minX_ = std::min(minX_, j * 64 + std::countr_zero(fresh));
    maxX_ = std::max(maxX_, j * 64 + 63 - std::countl_zero(fresh));
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
  }

  uint64_t count() const noexcept { return count_; }
  int32_t min_x() const noexcept { return minX_; }
  int32_t max_x() const noexcept { return maxX_; }
  int32_t min_y() const noexcept { return minY_; }
  int32_t max_y() const noexcept { return maxY_; }

  // The pairs of a region pixel and an 8-neighbour of it inside the picture
  // that is outside the region, counted 64 pixels at a time (with the CPU's
  // population count where it has one; region.cpp).
  uint64_t outside_neighbour_pairs() const noexcept;

  // The same, for a build with or without the population count instruction.
  [[gnu::always_inline]] inline uint64_t count_outside_neighbour_pairs() const noexcept {
    uint64_t pairs = 0;
    if (count_ == 0) return 0;
    for (int32_t y = minY_; y <= maxY_; ++y) {
      const uint64_t* own = row(y);
      for (int32_t j = minX_ >> 6; j <= maxX_ >> 6; ++j) {
        const uint64_t bits = own[j];
        if (bits == 0) continue;
        pairs += static_cast<uint64_t>(std::popcount(bits & ~left_of(own, j)));
        pairs += static_cast<uint64_t>(std::popcount(bits & ~right_of(own, j)));
        for (const int32_t ny : {y - 1, y + 1}) {
          if (ny < 0 || ny >= height_) continue;
          const uint64_t* next = row(ny);
          pairs += static_cast<uint64_t>(std::popcount(bits & ~next[j]));
          pairs += static_cast<uint64_t>(std::popcount(bits & ~left_of(next, j)));
          pairs += static_cast<uint64_t>(std::popcount(bits & ~right_of(next, j)));
        }
      }
    }
    return pairs;
  }

  // Calls f(y, x0, x1) for every run of set bits of a row inside the
  // bounding box, row by row.
  template <class F>
  void for_each_run(F&& f) const {
    if (count_ == 0) return;
    for (int32_t y = minY_; y <= maxY_; ++y) {
      int32_t x = minX_;
      while (x <= maxX_) {
        // Skip clear bits, then take set ones, a word at a time.
        const int n = static_cast<int>(std::min<int64_t>(64, maxX_ - x + 1));
        const uint64_t v = bits_at(x, y, n);
        if (v == 0) {
          x += n;
          continue;
        }
        x += std::countr_zero(v);
        int32_t end = x;
        while (end <= maxX_) {
          const int m = static_cast<int>(std::min<int64_t>(64, maxX_ - end + 1));
          const int ones = std::countr_one(bits_at(end, y, m));
          end += ones;
          if (ones < m) break;
        }
        f(y, x, end - 1);
        x = end + 1;
      }
    }
  }

  // Calls f(x, y) for every set bit inside the bounding box, row by row.
  template <class F>
  void for_each(F&& f) const {
    if (count_ == 0) return;
    for (int32_t y = minY_; y <= maxY_; ++y) {
      const uint64_t* r = row(y);
      for (int32_t j = minX_ >> 6; j <= maxX_ >> 6; ++j) {
        for (uint64_t bits = r[j]; bits != 0; bits &= bits - 1) f(j * 64 + std::countr_zero(bits), y);
      }
    }
  }

 private:
  // For every column of word j of a row, whether its left (right)
  // neighbour is set; a neighbour outside the picture counts as set.
  uint64_t left_of(const uint64_t* r, int32_t j) const noexcept {
    return r[j] << 1 | (j > 0 ? r[j - 1] >> 63 : 1);
  }
  uint64_t right_of(const uint64_t* r, int32_t j) const noexcept {
    const int last = width_ - 1 - j * 64;  // the column whose right neighbour is outside
    return r[j] >> 1 | (j + 1 < stride_ ? r[j + 1] << 63 : 0) | (last < 64 ? ~uint64_t{0} << last : 0);
  }

  int32_t width_, height_, stride_;
  std::vector<uint64_t> bits_;
  uint64_t count_ = 0;
  int32_t minX_, maxX_, minY_, maxY_;
};

// A pixel that stayed out of the region: `kind` is what classify() returned
// for it and `touching` how many pixels of one run it borders (see
// scan_fill_classified). The default counts nothing.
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
// Each run is pushed once, so the stack never holds more entries than the
// region has runs. classify() sees only pixels whose bit is clear.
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
    int32_t y, x0, x1;
  };
  std::vector<Run> stack;
  stack.reserve(1024);
  int lastKind = 0;  // classify() of the last pixel that was tested and stayed out
  const auto open = [&](int32_t x, int32_t y) {
    if (region.test(x, y)) return false;
    lastKind = classify(static_cast<uint64_t>(y) * uw + static_cast<uint64_t>(x), x, y);
    return lastKind == 0;
  };
  // Grows the run through open pixel (x, y), sets its bits and pushes it;
  // returns its right end. stopKind: the classify() value of the pixel past
  // the right end, or -1 when that pixel is in the region or off the picture.
  int stopKind = -1;
  const auto grow = [&](int32_t x, int32_t y) {
    int32_t x0 = x, x1 = x;
    while (x0 > 0 && open(x0 - 1, y)) --x0;
    if (reach > 0 && x0 > 0 && !region.test(x0 - 1, y)) rejected(lastKind, 1);
    while (x1 < w - 1 && open(x1 + 1, y)) ++x1;
    stopKind = -1;
    if (x1 < w - 1 && !region.test(x1 + 1, y)) {
      stopKind = lastKind;
      if (reach > 0) rejected(lastKind, 1);
    }
    region.set_range(x0, x1, y);
    region.add_run(x0, x1, y);
    stack.push_back({y, x0, x1});
    return x1;
  };
  grow(seedX, seedY);
  while (!stack.empty()) {
    const Run run = stack.back();
    stack.pop_back();
    const int32_t x0 = run.x0, x1 = run.x1;
    // The run's pixels that pixel k of a next row touches.
    const auto touching = [&](int32_t k) {
      return static_cast<uint64_t>(std::min(k + 1, x1) - std::max(k - 1, x0) + 1);
    };
    for (const int32_t ny : {run.y - 1, run.y + 1}) {
      if (ny < 0 || ny >= h) continue;
      const int32_t end = std::min(x1 + reach, w - 1);
      for (int32_t k = std::max(x0 - reach, 0); k <= end; ++k) {
        if (open(k, ny)) {
          k = grow(k, ny) + 1;
          // The pixel past the grown run was tested by grow and is skipped.
          if (reach > 0 && k <= end && stopKind >= 0) rejected(stopKind, touching(k));
        } else if (reach > 0 && !region.test(k, ny)) {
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
};

// Which pixels of a picture match, in words laid out as a Region's, each
// word worked out (four pixels per vector compare) the first time it is
// asked for: a fill reads only the pixels it comes near, and each of them
// once.
class MatchBits {
 public:
  // Throws std::bad_alloc.
  MatchBits(const uint8_t* base, int32_t width, int32_t height, PixelMatch match)
      : base_(base), width_(width), stride_((width + 63) / 64), match_(match),
        bits_(new uint64_t[static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height)]),
        known_(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height) / 64 + 1, 0) {}

  // Word j of row y.
  uint64_t word(int32_t j, int32_t y) noexcept {
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_) + static_cast<std::size_t>(j);
    uint64_t& known = known_[at >> 6];
    const uint64_t flag = uint64_t{1} << (at & 63);
    if ((known & flag) == 0) {
      known |= flag;
      bits_[at] = compute(static_cast<uint64_t>(y) * static_cast<uint64_t>(width_) + static_cast<uint64_t>(j) * 64,
                          std::min(64, width_ - j * 64));
    }
    return bits_[at];
  }

 private:
  uint64_t compute(uint64_t index, int n) const noexcept {
    uint64_t out = 0;
    int i = 0;
#if defined(__SSE2__)
    const __m128i m = _mm_set1_epi32(static_cast<int>(match_.mask));
    const __m128i v = _mm_set1_epi32(static_cast<int>(match_.value));
    for (; i + 4 <= n; i += 4) {
      const auto* at = reinterpret_cast<const __m128i*>(base_ + (index + static_cast<uint64_t>(i)) * 4);
      const __m128i eq = _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(at), m), v);
      out |= static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(eq))) << i;
    }
#endif
    for (; i < n; ++i) out |= static_cast<uint64_t>(match_(load_pixel(base_, index + static_cast<uint64_t>(i)))) << i;
    return out;
  }

  const uint8_t* base_;
  int32_t width_, stride_;
  PixelMatch match_;
  std::unique_ptr<uint64_t[]> bits_;  // valid where known_ says so
  std::vector<uint64_t> known_;       // one bit per word of bits_
};

// Bits reachable from the seeds s by steps to higher bits over set bits of
// m; the seeds must lie in m. Each seed borrows from the next bit above it
// that is not in m or is another seed.
inline uint64_t spread_up(uint64_t m, uint64_t s) noexcept {
  const uint64_t o = ~m | s;
  return (((o - (s << 1)) ^ o) & m) | s;
}

// The same to lower bits, in doubling steps.
inline uint64_t spread_down(uint64_t m, uint64_t s) noexcept {
  uint64_t p = m;
  s |= p & (s >> 1);
  p &= p >> 1;
  s |= p & (s >> 2);
  p &= p >> 2;
  s |= p & (s >> 4);
  p &= p >> 4;
  s |= p & (s >> 8);
  p &= p >> 8;
  s |= p & (s >> 16);
  p &= p >> 16;
  return s | (p & (s >> 32));
}

// Fills `region` with the connected area of pixels that `match` accepts,
// from the seed (which must match); `reach` 0 makes it 4-connected, 1
// 8-connected. The picture is only read.
//
// A row at a time, 64 pixels per step: when words of a row gain pixels, the
// rows above and below take as seeds their matching pixels outside the
// region next to the new ones (the words widened by `reach` on either side),
// and each seed spreads along its row over the matching stretch it lies in,
// across words as far as the stretch goes. The region therefore grows by
// whole matching stretches of rows, which is the connected area. Each
// group of neighbouring words that gained pixels waits in a queue (first
// in, first out, so the rows are read in order); a word gains pixels at
// most 64 times, so the work is bounded by the words of the picture.
// Throws std::bad_alloc.
inline void fill_rows(Region& region, const uint8_t* base, int32_t seedX, int32_t seedY, int32_t reach,
                      const PixelMatch& match) {
  const int32_t h = region.height(), stride = region.stride();
  MatchBits matching(base, region.width(), h, match);
  struct Change {
    int32_t y, first, last;  // words first .. last of row y gained pixels
  };
  std::vector<Change> queue;
  queue.reserve(1024);
  std::size_t head = 0;
  // Per word of a row: the seeds, then what they spread to.
  std::vector<uint64_t> seeds(static_cast<std::size_t>(stride), 0), grown(static_cast<std::size_t>(stride), 0);

  // Spreads seeds[first .. last] of row y over its matching stretches, adds
  // them to the region and queues the groups of words that gained pixels.
  // seeds[] is all zero again afterwards.
  const auto spread = [&](int32_t y, int32_t first, int32_t last) {
    // Upwards through the words, carrying into the words past `last`.
    int32_t top = last;
    uint64_t carry = 0;
    for (int32_t j = first; j < stride; ++j) {
      if (j > last && carry == 0) break;
      const uint64_t m = matching.word(j, y);
      const uint64_t s = (seeds[j] | carry) & m;
      seeds[j] = 0;
      grown[j] = s == 0 ? 0 : spread_up(m, s);
      carry = grown[j] >> 63;
      top = std::max(top, j);
    }
    // Downwards, carrying into the words before `first`.
    int32_t bottom = first;
    carry = 0;
    for (int32_t j = top; j >= 0; --j) {
      if (j < first && carry == 0) break;
      const uint64_t m = matching.word(j, y);
      const uint64_t s = (j >= first ? grown[j] : 0) | (carry & m);
      carry = 0;
      grown[j] = 0;
      if (s == 0) continue;
      grown[j] = spread_down(m, s);
      carry = (grown[j] & 1) << 63;
      bottom = std::min(bottom, j);
    }
    // The words that gained pixels, in groups of neighbours.
    const uint64_t* have = region.row(y);
    int32_t open = -1;
    for (int32_t j = bottom; j <= top + 1; ++j) {
      const bool gained = j <= top && (grown[j] & ~have[j]) != 0;
      if (gained) {
        region.add_word(j, y, grown[j]);
        if (open < 0) open = j;
      } else if (open >= 0) {
        queue.push_back({y, open, j - 1});
        open = -1;
      }
      if (j <= top) grown[j] = 0;
    }
  };

  seeds[static_cast<std::size_t>(seedX >> 6)] = uint64_t{1} << (seedX & 63);
  spread(seedY, seedX >> 6, seedX >> 6);
  while (head < queue.size()) {
    const Change c = queue[head++];
    // The changes done are dropped once they are half of the queue.
    if (head >= 4096 && 2 * head >= queue.size()) {
      queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(head));
      head = 0;
    }
    const uint64_t* from = region.row(c.y);
    const int32_t first = std::max(c.first - reach, 0), last = std::min(c.last + reach, stride - 1);
    for (const int32_t ny : {c.y - 1, c.y + 1}) {
      if (ny < 0 || ny >= h) continue;
      const uint64_t* have = region.row(ny);
      int32_t lo = -1, hi = -1;
      for (int32_t j = first; j <= last; ++j) {
        uint64_t next = from[j];
        if (reach > 0) {
          next |= from[j] << 1 | from[j] >> 1;
          if (j > 0) next |= from[j - 1] >> 63;
          if (j + 1 < stride) next |= from[j + 1] << 63;
        }
        const uint64_t s = next & ~have[j];
        if (s == 0) continue;
        const uint64_t open = s & matching.word(j, ny);
        if (open == 0) continue;
        seeds[j] = open;
        if (lo < 0) lo = j;
        hi = j;
      }
      if (lo >= 0) spread(ny, lo, hi);
    }
  }
}

// Stores `value` into every pixel of the region: a word of the region's bits
// at a time, four pixels at a time inside it (pixels outside the region are
// read and written back unchanged, never past the row's end).
inline void store_region(const Region& region, uint8_t* base, uint32_t value) noexcept {
  if (region.count() == 0) return;
  const int32_t w = region.width();
#if defined(__SSE2__)
  // lanes[m]: all ones in the 32-bit lanes whose bit is set in m.
  alignas(16) static constexpr uint32_t lanes[16][4] = {
      {0, 0, 0, 0}, {~0u, 0, 0, 0}, {0, ~0u, 0, 0}, {~0u, ~0u, 0, 0}, {0, 0, ~0u, 0}, {~0u, 0, ~0u, 0},
      {0, ~0u, ~0u, 0}, {~0u, ~0u, ~0u, 0}, {0, 0, 0, ~0u}, {~0u, 0, 0, ~0u}, {0, ~0u, 0, ~0u}, {~0u, ~0u, 0, ~0u},
      {0, 0, ~0u, ~0u}, {~0u, 0, ~0u, ~0u}, {0, ~0u, ~0u, ~0u}, {~0u, ~0u, ~0u, ~0u}};
  const __m128i colour = _mm_set1_epi32(static_cast<int>(value));
#endif
  for (int32_t y = region.min_y(); y <= region.max_y(); ++y) {
    const uint64_t* r = region.row(y);
    for (int32_t j = region.min_x() >> 6; j <= region.max_x() >> 6; ++j) {
      uint64_t bits = r[j];
      if (bits == 0) continue;
      uint8_t* p = base + (static_cast<uint64_t>(y) * static_cast<uint64_t>(w) + static_cast<uint64_t>(j) * 64) * 4;
#if defined(__SSE2__)
      if (j * 64 + 64 <= w) {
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
