// The hit grid and the ink census, in one row-split pass over the picture.
#include "backstitch/lattice.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "backstitch/code_copies.hpp"
#include "backstitch/fan_out.hpp"

namespace tavrin::ext::backstitch {

namespace {

constexpr int band_of_alpha(int a) {
  return a == 0 ? 0 : a < 64 ? 1 : a < 128 ? 2 : a < 254 ? 3 : a == 254 ? 4 : 5;
}

inline void count_run(uint64_t* runs, int64_t length) { ++runs[length >= 16 ? 16 : length]; }

// Colour keys (24 bits) with their counts, in open addressing: a band meets
// few colours, each many times.
class ColourCounts {
 public:
  void add(uint32_t key, uint64_t count) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    Slot& s = find(key);
    if (s.key == kEmpty) s.key = key, ++used_;
    s.count += count;
  }
  template <class Fn>
  void for_each(Fn&& fn) const {
    for (const Slot& s : slots_) {
      if (s.key != kEmpty) fn(s.key, s.count);
    }
  }
  std::size_t size() const noexcept { return used_; }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;  // no 24-bit key
  struct Slot {
    uint32_t key = kEmpty;
    uint64_t count = 0;
  };
  Slot& find(uint32_t key) noexcept {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = (key * 0x9E3779B1u) >> 8 & mask;
    while (slots_[i].key != key && slots_[i].key != kEmpty) i = (i + 1) & mask;
    return slots_[i];
  }
  void grow() {
    std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
    old.swap(slots_);
    for (const Slot& s : old) {
      if (s.key != kEmpty) find(s.key) = s;
    }
  }
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

struct BandCensus {
  uint64_t alphaBands[6] = {};  // band 0 is filled in at the band's end
  uint64_t inked = 0;
  int32_t minX = INT32_MAX, maxX = -1, minY = INT32_MAX, maxY = -1;
  int32_t firstX = -1, firstY = -1;
  uint64_t xMod8[8] = {};
  uint64_t yMod8[8] = {};
  ColourCounts colours;
  uint64_t horizontalRuns[17] = {};
  uint64_t verticalRuns[17] = {};  // runs whose last row is in the band
  bool scanned = false;
};

// Node counts of a band of node rows.
struct NodeCounts {
  uint64_t nodeInk[3][5] = {};
  uint64_t hit = 0;
};

// The hit grid of node rows ny0 .. ny1 - 1. Node row ny reads pixel rows
// 4 ny - 1 and 4 ny, the pixel columns 4 nx - 1 and 4 nx (bits outside the
// picture are clear): 14 nodes from one load of 56 bits of each row, their
// inked pixels counted in a nibble each.
void hit_rows(const InkBits& ink, int32_t columns, int64_t ny0, int64_t ny1, uint8_t* hit, NodeCounts& counts) {
  constexpr int kNodes = 14;
  constexpr uint64_t kNibbles = 0x11111111111111u;  // bit 0 of each node's nibble
  // Nodes by column parity and inked pixel count, 12 bits a count, added
  // to the totals before any can overflow.
  constexpr int64_t kFlushBlocks = 256;
  for (int64_t ny = ny0; ny < ny1; ++ny) {
    uint8_t* row = hit + ny * columns;
    const int64_t ya = 4 * ny - 1, yb = 4 * ny;
    const bool hasA = ya >= 0 && ya < ink.height, hasB = yb < ink.height;
    uint64_t tally[2] = {0, 0};
    const auto flush = [&] {
      for (int p = 0; p < 2; ++p) {
        for (int c = 0; c <= 4; ++c) {
          const uint64_t n = (tally[p] >> (12 * c)) & 4095;
          counts.nodeInk[p + (ny & 1)][c] += n;
          if (c >= 1) counts.hit += n;
        }
        tally[p] = 0;
      }
    };
    int64_t blocks = 0;
    for (int64_t nx0 = 0; nx0 < columns; nx0 += kNodes) {
      const uint64_t a = hasA ? ink.bits(4 * nx0 - 1, ya, 4 * kNodes) : 0;
      const uint64_t b = hasB ? ink.bits(4 * nx0 - 1, yb, 4 * kNodes) : 0;
      const int64_t m = std::min<int64_t>(kNodes, columns - nx0);
      if ((a | b) == 0) {
        // Most blocks: no node hit (nx0 is even).
        tally[0] += static_cast<uint64_t>((m + 1) / 2);
        tally[1] += static_cast<uint64_t>(m / 2);
        if (m == kNodes) {
          std::memset(row + nx0, 0, kNodes);  // a fixed size: a few stores, no call
        } else {
          std::memset(row + nx0, 0, static_cast<std::size_t>(m));
        }
        if (++blocks == kFlushBlocks) flush(), blocks = 0;
        continue;
      }
      const uint64_t inked = (a & kNibbles) + ((a >> 1) & kNibbles) + (b & kNibbles) + ((b >> 1) & kNibbles);
      // Bit 0 of the nibble of each node hit; the nodes not hit are counted
      // at once, the few hit one by one.
      const uint64_t hitNodes = (inked | (inked >> 1) | (inked >> 2)) & kNibbles & ((uint64_t{1} << (4 * m)) - 1);
      const std::size_t evenHit = InkBits::bit_count(hitNodes & 0x01010101010101u);
      tally[0] += static_cast<uint64_t>((m + 1) / 2) - evenHit;
      tally[1] += static_cast<uint64_t>(m / 2) - (InkBits::bit_count(hitNodes) - evenHit);
      for (uint64_t t = hitNodes; t != 0; t &= t - 1) {
        const int j = __builtin_ctzll(t) / 4;
        tally[j & 1] += uint64_t{1} << (12 * ((inked >> (4 * j)) & 15));
      }
      // The nibbles spread to bytes: a node's byte is 1 when it is hit.
      const auto spread = [](uint64_t x) {
        x = (x | (x << 16)) & 0x0000FFFF0000FFFFu;
        x = (x | (x << 8)) & 0x00FF00FF00FF00FFu;
        return (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Fu;
      };
      uint8_t bytes[16];
      const uint64_t low = spread(hitNodes & 0xFFFFFFFFu), high = spread(hitNodes >> 32);
      std::memcpy(bytes, &low, sizeof low);
      std::memcpy(bytes + 8, &high, sizeof high);
      if (m == kNodes) {
        std::memcpy(row + nx0, bytes, kNodes);
      } else {
        std::memcpy(row + nx0, bytes, static_cast<std::size_t>(m));
      }
      if (++blocks == kFlushBlocks) flush(), blocks = 0;
    }
    flush();
  }
}

// Node rows ny0 .. ny1 - 1 of the hit grid into the grid by columns (ny0 a
// multiple of 8, ny1 too or the grid's last row): whole bytes of each
// column, so bands write no byte in common; the pad bytes above row 0 and
// below the last row go with the rows next to them. Eight rows of eight
// columns are eight loads: each byte folded to its bit 0 (set when the byte
// is not 0), the words of row r shifted left by r and combined hold the
// eight columns' bytes.
void hit_columns(const uint8_t* hit, int64_t columns, int64_t rows, int64_t ny0, int64_t ny1, uint8_t* out,
                 std::size_t pitch) {
  constexpr std::size_t kPadBytes = Lattice::kColumnPad / 8;
  const int64_t fullColumns = columns & ~int64_t{7};
  const auto column = [&](int64_t nx) { return out + static_cast<std::size_t>(nx) * pitch; };
  if (ny0 == 0) {
    for (int64_t nx = 0; nx < columns; ++nx) std::memset(column(nx), 0, kPadBytes);
  }
  for (int64_t ny = ny0; ny < ny1; ny += 8) {
    const std::size_t at = static_cast<std::size_t>(ny / 8) + kPadBytes;
    const uint8_t* const rowsAt = hit + ny * columns;
    const int64_t count = std::min<int64_t>(8, ny1 - ny);
    const auto one_by_one = [&](int64_t nx) {
      unsigned byte = 0;
      for (int64_t r = 0; r < count; ++r) byte |= unsigned{rowsAt[r * columns + nx] != 0} << r;
      column(nx)[at] = static_cast<uint8_t>(byte);
    };
    if (count < 8) {
      for (int64_t nx = 0; nx < columns; ++nx) one_by_one(nx);
      continue;
    }
    for (int64_t nx = 0; nx < fullColumns; nx += 8) {
      uint64_t packed = 0;
      for (int r = 0; r < 8; ++r) {
        uint64_t w;
        std::memcpy(&w, rowsAt + r * columns + nx, sizeof w);
        w |= w >> 4;
        w |= w >> 2;
        w |= w >> 1;
        packed |= (w & 0x0101010101010101u) << r;
      }
      for (int j = 0; j < 8; ++j) column(nx + j)[at] = static_cast<uint8_t>(packed >> (8 * j));
    }
    for (int64_t nx = fullColumns; nx < columns; ++nx) one_by_one(nx);
  }
  if (ny1 == rows) {
    const std::size_t below = static_cast<std::size_t>((rows + 7) / 8) + kPadBytes;
    for (int64_t nx = 0; nx < columns; ++nx) std::memset(column(nx) + below, 0, pitch - below);
  }
}

// The word kernels: of up to 64 pixels of a row (n, all 64 but at the
// row's end), the ink bits, returned, with their alpha bands 1 .. 5 added to
// `bands` (band 0 is what remains) and the colour keys of the inked pixels
// written from `keys` on, in column order, `keys` moved past them. One copy
// for any processor, and an AVX2 one chosen at run time.

// Whether the alpha bytes of eight RGBA pixels are all 0.
inline bool all_clear(const uint8_t* p) noexcept {
  uint64_t w[4];
  std::memcpy(w, p, sizeof w);
  return ((w[0] | w[1] | w[2] | w[3]) & 0xFF000000FF000000u) == 0;
}

struct PlainWord {
  static uint64_t scan(const uint8_t* pixels, int n, uint64_t* bands, uint32_t*& keys) noexcept {
    uint64_t inked = 0;
    for (int x = 0; x < n;) {
      // Most of a back-stitch layer is empty: eight clear pixels at once.
      if ((x & 7) == 0 && x + 8 <= n && all_clear(pixels + 4 * x)) {
        x += 8;
        continue;
      }
      const uint8_t* p = pixels + 4 * x;
      const int a = p[3];
      if (a != 0) {
        ++bands[band_of_alpha(a)];
        if (a >= kInkAlpha) {
          inked |= uint64_t{1} << x;
          *keys++ = colour_key(p);
        }
      }
      ++x;
    }
    return inked;
  }
};

#if defined(__x86_64__) || defined(__i386__)

// Alpha bands 1 .. 5 from the masks of the pixels with alpha at least 1,
// 64, 128, 254 and 255.
inline void add_bands(uint64_t* bands, const uint64_t* from) noexcept {
  const std::size_t n1 = InkBits::bit_count(from[0]), n64 = InkBits::bit_count(from[1]),
                    n128 = InkBits::bit_count(from[2]), n254 = InkBits::bit_count(from[3]),
                    n255 = InkBits::bit_count(from[4]);
  bands[1] += n1 - n64;
  bands[2] += n64 - n128;
  bands[3] += n128 - n254;
  bands[4] += n254 - n255;
  bands[5] += n255;
}

[[gnu::target("avx2")]] inline uint64_t byte_mask(__m256i m) noexcept {
  return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(m))};
}

// 32 pixels: their alpha bytes, in column order, packed into one register;
// and the masks of add_bands, from bit `shift` on.
[[gnu::target("avx2")]] inline void alpha_masks_avx2(const __m256i* v, uint64_t* from, int shift) noexcept {
  const __m256i a0 = _mm256_srli_epi32(_mm256_loadu_si256(v + 0), 24);
  const __m256i a1 = _mm256_srli_epi32(_mm256_loadu_si256(v + 1), 24);
  const __m256i a2 = _mm256_srli_epi32(_mm256_loadu_si256(v + 2), 24);
  const __m256i a3 = _mm256_srli_epi32(_mm256_loadu_si256(v + 3), 24);
  // The packs interleave the registers' halves: the permutation puts the
  // groups of four pixels back in order.
  const __m256i packed = _mm256_packus_epi16(_mm256_packus_epi32(a0, a1), _mm256_packus_epi32(a2, a3));
  const __m256i a = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
  from[0] |= (~byte_mask(_mm256_cmpeq_epi8(a, _mm256_setzero_si256())) & 0xFFFFFFFFu) << shift;
  from[1] |= byte_mask(_mm256_adds_epu8(a, _mm256_set1_epi8(64))) << shift;
  from[2] |= byte_mask(a) << shift;
  from[3] |= byte_mask(_mm256_cmpeq_epi8(_mm256_max_epu8(a, _mm256_set1_epi8(static_cast<char>(254))), a)) << shift;
  from[4] |= byte_mask(_mm256_cmpeq_epi8(a, _mm256_set1_epi8(static_cast<char>(255)))) << shift;
}

// Eight registers of eight pixels; the row's last pixels by the plain copy.
struct Avx2Word {
  [[gnu::target("avx2,popcnt")]] static uint64_t scan(const uint8_t* pixels, int n, uint64_t* bands,
                                                      uint32_t*& keys) noexcept {
    if (n < 64) return PlainWord::scan(pixels, n, bands, keys);
    const auto* v = reinterpret_cast<const __m256i*>(pixels);
    __m256i any = _mm256_or_si256(_mm256_loadu_si256(v), _mm256_loadu_si256(v + 1));
    for (int i = 2; i < 8; ++i) any = _mm256_or_si256(any, _mm256_loadu_si256(v + i));
    if (_mm256_testz_si256(any, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)))) return 0;
    uint64_t from[5] = {};
    alpha_masks_avx2(v, from, 0);
    alpha_masks_avx2(v + 4, from, 32);
    add_bands(bands, from);
    for (uint64_t m = from[2]; m != 0; m &= m - 1) {
      uint32_t rgba;
      std::memcpy(&rgba, pixels + 4 * __builtin_ctzll(m), sizeof rgba);
      *keys++ = rgba & 0x00FFFFFFu;  // colour_key of a little-endian pixel
    }
    return from[2];
  }
};

#endif

// What a band of the scan reads and fills.
struct BandJob {
  const Picture* picture;
  int32_t y0, y1;            // pixel rows
  int64_t ny0, ny1;          // node rows
  InkBits* ink;
  Lattice* lattice;
  BandCensus* band;
  NodeCounts* nodes;
  std::vector<uint32_t>* keys;
  std::atomic<uint64_t>* gathered;
};

// Scans rows y0 .. y1 - 1: their ink bits, the band's census and, while
// `gathered` (the keys gathered by all bands) stays within what the colour
// store holds, the colour keys of its inked pixels with each word's first
// index among the band's; then the band's node rows of the hit grid. A
// 64-bit word at a time: its pixels by the word kernel, then the rest from
// its ink bits.
template <class Word>
void scan_band(const BandJob& job) {
  const Picture& picture = *job.picture;
  InkBits& ink = *job.ink;
  BandCensus& band = *job.band;
  std::vector<uint32_t>& keys = *job.keys;
  const int32_t y0 = job.y0, y1 = job.y1, w = picture.width;
  keys.clear();
  bool gathering = job.gathered->load(std::memory_order_relaxed) <= InkBits::kMostStoredColours;
  // The band's keys are added to `gathered` in chunks, not row by row: the
  // bands would otherwise share its cache line at every inked row. Past the
  // store's room no store is made: the bands stop gathering.
  constexpr uint64_t kShareEvery = uint64_t{1} << 16;
  uint64_t unshared = 0;
  const auto share = [&] {
    if (job.gathered->fetch_add(unshared, std::memory_order_relaxed) + unshared > InkBits::kMostStoredColours) {
      gathering = false;
    }
    unshared = 0;
  };
  const auto words = static_cast<std::size_t>((w + 63) / 64);
  // Scratch that is written before it is read, left uninitialised.
  const std::unique_ptr<uint32_t[]> rowKeys(new uint32_t[static_cast<std::size_t>(w) + 16]);
  // The row where each column's open vertical run started (set where a
  // run starts, read only where one goes on).
  const std::unique_ptr<int32_t[]> startRow(new int32_t[static_cast<std::size_t>(w)]);
  // A vertical run is counted by the band of its last row. One that goes on
  // from the band above has the inked pixels above the band's top added, read
  // in the picture (the ink bits there are another band's): only as many as
  // tell its length class.
  const auto length_of = [&](std::size_t x, int32_t end) {
    int32_t length = end - startRow[x];
    if (startRow[x] == y0) {
      for (int64_t y = y0 - 1; y >= 0 && length < 16 && picture.inked(static_cast<int64_t>(x), y); --y) ++length;
    }
    return length;
  };
  uint64_t xMod8[8] = {};
  // The bits of the row above the band's top, as the band sees them: none.
  const std::vector<uint64_t> none(words, 0);
  // Where the words' first indices go while the store is not being made.
  const std::unique_ptr<uint32_t[]> unstored(new uint32_t[ink.wordsPerRow]);
  for (int32_t y = y0; y < y1; ++y) {
    uint8_t* bits = ink.row(y);
    std::memset(bits, 0, ink.pitch);
    uint8_t* rowWords = bits + InkBits::kPad / 8;
    const uint8_t* pixels = picture.at(0, y);
    uint32_t* keysEnd = rowKeys.get();
    const uint8_t* above = y > y0 ? ink.row(y - 1) + InkBits::kPad / 8 : reinterpret_cast<const uint8_t*>(none.data());
    uint32_t* first =
        gathering ? ink.firstOfWord.get() + static_cast<std::size_t>(y) * ink.wordsPerRow : unstored.get();
    const uint64_t base = band.inked;
    first[0] = static_cast<uint32_t>(base);
    uint64_t rowInked = 0;
    int64_t open = -1;  // the start of the open horizontal run
    int32_t firstX = -1, lastX = -1;
    for (std::size_t i = 0; i < words; ++i) {
      first[i + 1] = static_cast<uint32_t>(base + rowInked);
      const auto x0 = static_cast<int64_t>(64 * i);
      const uint64_t c = Word::scan(pixels + 4 * x0, static_cast<int>(std::min<int64_t>(64, w - x0)),
                                    band.alphaBands, keysEnd);
      uint64_t a;
      std::memcpy(&a, above + 8 * i, sizeof a);
      if ((c | a) == 0 && open < 0) continue;
      std::memcpy(rowWords + 8 * i, &c, sizeof c);
      // Where the row's runs start and end: a bit that differs from the one
      // before it.
      const uint64_t edges = c ^ ((c << 1) | static_cast<uint64_t>(open >= 0));
      for (uint64_t e = edges; e != 0; e &= e - 1) {
        const int64_t x = x0 + __builtin_ctzll(e);
        if (open >= 0) {
          count_run(band.horizontalRuns, x - open);
          open = -1;
        } else {
          open = x;
        }
      }
      // Vertical runs start where the row above is clear and end where this
      // row is.
      for (uint64_t s = c & ~a; s != 0; s &= s - 1) startRow[static_cast<std::size_t>(x0 + __builtin_ctzll(s))] = y;
      for (uint64_t e = a & ~c; e != 0; e &= e - 1) {
        count_run(band.verticalRuns, length_of(static_cast<std::size_t>(x0 + __builtin_ctzll(e)), y));
      }
      if (c == 0) continue;
      const std::size_t count = InkBits::bit_count(c);
      rowInked += count;
      if (firstX < 0) firstX = static_cast<int32_t>(x0 + __builtin_ctzll(c));
      lastX = static_cast<int32_t>(x0 + 63 - __builtin_clzll(c));
      // A back-stitch layer's words hold a few pixels, counted one by one;
      // words of more by their places in the bytes.
      if (count <= 4) {
        for (uint64_t t = c; t != 0; t &= t - 1) ++xMod8[__builtin_ctzll(t) & 7];
      } else {
        for (int k = 0; k < 8; ++k) xMod8[k] += InkBits::bit_count(c & (0x0101010101010101u << k));
      }
    }
    if (open >= 0) count_run(band.horizontalRuns, w - open);
    for (std::size_t i = words + 1; i < ink.wordsPerRow; ++i) first[i] = static_cast<uint32_t>(base + rowInked);
    if (rowInked == 0) continue;
    band.inked += rowInked;
    band.yMod8[y & 7] += rowInked;
    if (band.firstY < 0) band.firstX = firstX, band.firstY = y;
    band.minX = std::min(band.minX, firstX);
    band.maxX = std::max(band.maxX, lastX);
    band.minY = std::min(band.minY, y);
    band.maxY = y;
    // The keys of a run of one colour are counted at once.
    for (const uint32_t* k = rowKeys.get(); k != keysEnd;) {
      const uint32_t* e = k + 1;
      while (e != keysEnd && *e == *k) ++e;
      band.colours.add(*k, static_cast<uint64_t>(e - k));
      k = e;
    }
    if (gathering) {
      keys.insert(keys.end(), rowKeys.get(), keysEnd);
      unshared += rowInked;
      if (unshared >= kShareEvery) share();
    }
  }
  if (gathering) share();
  for (int k = 0; k < 8; ++k) band.xMod8[k] = xMod8[k];
  const int32_t rows = y1 - y0;
  band.scanned = true;
  uint64_t others = 0;
  for (int i = 1; i < 6; ++i) others += band.alphaBands[i];
  band.alphaBands[0] = static_cast<uint64_t>(rows) * static_cast<uint64_t>(w) - others;
  // The runs open at the band's bottom that end there.
  const uint8_t* last = ink.row(y1 - 1) + InkBits::kPad / 8;
  for (std::size_t i = 0; i < words; ++i) {
    uint64_t c;
    std::memcpy(&c, last + 8 * i, sizeof c);
    for (; c != 0; c &= c - 1) {
      const auto x = static_cast<std::size_t>(64 * i + __builtin_ctzll(c));
      if (!picture.inked(static_cast<int64_t>(x), y1)) count_run(band.verticalRuns, length_of(x, y1));
    }
  }
  Lattice& lattice = *job.lattice;
  hit_rows(ink, lattice.columns, job.ny0, job.ny1, lattice.hit.data(), *job.nodes);
  hit_columns(lattice.hit.data(), lattice.columns, lattice.rows, job.ny0, job.ny1, lattice.hitColumns.get(),
              lattice.columnPitch);
}

// The band's scan in the copy for the processor: each copy has the kernel
// and all it calls inlined, built for the copy's instructions.
void scan_band_plain(const BandJob& job) { scan_band<PlainWord>(job); }
#if defined(__x86_64__) || defined(__i386__)
[[gnu::flatten, gnu::target("avx2,popcnt")]] void scan_band_avx2(const BandJob& job) { scan_band<Avx2Word>(job); }
#endif

void scan_band_as(CodeCopy copy, const BandJob& job) {
#if defined(__x86_64__) || defined(__i386__)
  if (copy == CodeCopy::Avx2) return scan_band_avx2(job);
#endif
  scan_band_plain(job);
}

}  // namespace

Lattice scan_picture(const Picture& picture, InkCensus& census, WorkerPool* pool) {
  Lattice lattice;
  scan_picture(picture, census, lattice, pool);
  return lattice;
}

void scan_picture(const Picture& picture, InkCensus& census, Lattice& lattice, WorkerPool* pool) {
  lattice.columns = picture.width / 4 + 1;
  lattice.rows = picture.height / 4 + 1;
  const std::size_t nodes = static_cast<std::size_t>(lattice.columns) * static_cast<std::size_t>(lattice.rows);
  // Bands of rows, several per worker, that the workers take in turn: a
  // worker that starts late or runs slowly holds up no more than its band.
  // The bands after the first start at rows 32 q - 3, which no node reads:
  // the two pixel rows 4 ny - 1 and 4 ny of each node row lie in one band,
  // whose scan makes the node row from them, and each band holds whole
  // groups of 8 node rows, whole bytes of the grid by columns. Node row ny
  // goes with the band of row 4 ny; the last band takes those below the
  // picture.
  constexpr int64_t kBandsPerWorker = 4;
  const int64_t height = picture.height;
  const auto bandCount =
      std::min<int64_t>(height, static_cast<int64_t>(ParallelWorkerCount(height)) * kBandsPerWorker);
  const auto bands = static_cast<std::size_t>(bandCount);
  const auto start_of = [&](int64_t k) {
    if (k == 0 || k == bandCount) return k == 0 ? int64_t{0} : height;
    const int64_t q = (k * height / bandCount + 16) / 32;
    return q == 0 ? int64_t{0} : std::min<int64_t>(height, 32 * q - 3);
  };
  const auto rows_of = [&](int64_t k) { return std::pair{start_of(k), start_of(k + 1)}; };
  timeline_mark("scan setup");
  std::vector<BandCensus> perBand(bands);
  std::vector<NodeCounts> perRows(bands);
  InkBits& ink = lattice.ink;
  ink.allocate(picture.width, picture.height);
  // Each word's first index in the colour store, filled by the scan while
  // the store may be made.
  ink.wordsPerRow = (static_cast<std::size_t>(picture.width) + 2 * InkBits::kPad + 63) / 64;
  keep_or_allocate(ink.firstOfWord, ink.firstOfWordCapacity,
                   ink.wordsPerRow * static_cast<std::size_t>(picture.height));
  // Every node is written by the bands: the grid of an earlier call is
  // resized in place.
  if (lattice.hit.capacity() / 4 > nodes) std::vector<uint8_t>().swap(lattice.hit);
  lattice.hit.resize(nodes);
  lattice.columnPitch = static_cast<std::size_t>((lattice.rows + 2 * Lattice::kColumnPad + 7) / 8 + 8);
  // Every byte is written by the bands.
  keep_or_allocate(lattice.hitColumns, lattice.hitColumnsCapacity,
                   lattice.columnPitch * static_cast<std::size_t>(lattice.columns));
  lattice.scanColours.resize(bands);
  std::atomic<uint64_t> gathered{0};
  const CodeCopy copy = code_copy();
  timeline_mark("scan");
  std::atomic<bool> outOfMemory{false};
  fan_out_in_turn(pool, bandCount, [&](int64_t k) {
    const auto [begin, end] = rows_of(k);
    if (begin >= end) return;
    try {
      // Filled here and moved to their places at the end: the bands'
      // records and key lists share cache lines.
      BandCensus band;
      NodeCounts counts;
      std::vector<uint32_t> keys = std::move(lattice.scanColours[static_cast<std::size_t>(k)]);
      const int64_t ny1 = end == height ? int64_t{lattice.rows} : std::min<int64_t>(lattice.rows, (end + 3) / 4);
      const BandJob job{&picture, static_cast<int32_t>(begin), static_cast<int32_t>(end), (begin + 3) / 4, ny1,
                        &ink, &lattice, &band, &counts, &keys, &gathered};
      scan_band_as(copy, job);
      perBand[static_cast<std::size_t>(k)] = std::move(band);
      perRows[static_cast<std::size_t>(k)] = counts;
      lattice.scanColours[static_cast<std::size_t>(k)] = std::move(keys);
    } catch (const std::bad_alloc&) {
      outOfMemory.store(true);
    }
  });
  if (outOfMemory.load()) throw std::bad_alloc();

  // The colour store (see InkBits), when the picture's inked pixels are
  // neither none nor too many: each band's keys go after those of the bands
  // above, and its words' first indices move on by as many.
  timeline_mark("colour store");
  uint64_t inked = 0;
  std::vector<uint64_t> firstOfBand(bands, 0);
  for (std::size_t k = 0; k < bands; ++k) firstOfBand[k] = inked, inked += perBand[k].inked;
  const bool store = inked != 0 && inked <= InkBits::kMostStoredColours;
  if (!store) {
    ink.colours.clear();
  } else {
    // Every entry is written by the bands: the store of an earlier call is
    // resized in place.
    if (ink.colours.capacity() / 4 > inked) std::vector<uint32_t>().swap(ink.colours);
    ink.colours.resize(inked);
  }
  fan_out_in_turn(pool, bandCount, [&](int64_t k) {
    const auto [begin, end] = rows_of(k);
    if (begin >= end) return;
    std::vector<uint32_t>& keys = lattice.scanColours[static_cast<std::size_t>(k)];
    const uint64_t offset = firstOfBand[static_cast<std::size_t>(k)];
    if (store) {
      std::copy(keys.begin(), keys.end(), ink.colours.begin() + static_cast<std::ptrdiff_t>(offset));
      if (offset != 0) {
        uint32_t* first = ink.firstOfWord.get() + static_cast<std::size_t>(begin) * ink.wordsPerRow;
        uint32_t* const last = ink.firstOfWord.get() + static_cast<std::size_t>(end) * ink.wordsPerRow;
        for (const auto add = static_cast<uint32_t>(offset); first != last; ++first) *first += add;
      }
    }
    // Room far beyond what the band needed goes (kept from a larger picture).
    if (keys.capacity() / 4 > keys.size()) std::vector<uint32_t>().swap(keys);
  });

  timeline_mark("census join");
  census = InkCensus{};
  census.minX = census.minY = INT32_MAX;
  census.maxX = census.maxY = -1;
  ColourCounts colours;
  for (const BandCensus& b : perBand) {
    if (!b.scanned) continue;  // a band without rows
    for (int i = 0; i < 6; ++i) census.alphaBands[i] += b.alphaBands[i];
    census.inked += b.inked;
    if (census.firstY < 0 && b.firstY >= 0) census.firstX = b.firstX, census.firstY = b.firstY;
    census.minX = std::min(census.minX, b.minX);
    census.maxX = std::max(census.maxX, b.maxX);
    census.minY = std::min(census.minY, b.minY);
    census.maxY = std::max(census.maxY, b.maxY);
    for (int i = 0; i < 8; ++i) census.xMod8[i] += b.xMod8[i], census.yMod8[i] += b.yMod8[i];
    b.colours.for_each([&](uint32_t key, uint64_t count) { colours.add(key, count); });
    for (int i = 0; i < 17; ++i) {
      census.horizontalRuns[i] += b.horizontalRuns[i];
      census.verticalRuns[i] += b.verticalRuns[i];
    }
  }
  census.colours.reserve(colours.size());
  colours.for_each([&](uint32_t key, uint64_t count) { census.colours.emplace_back(key, count); });
  std::sort(census.colours.begin(), census.colours.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  if (census.inked == 0) census.minX = census.maxX = census.minY = census.maxY = 0;
  for (const NodeCounts& c : perRows) {
    for (int k = 0; k < 3; ++k) {
      for (int n = 0; n <= 4; ++n) census.nodeInk[k][n] += c.nodeInk[k][n];
    }
    census.nodesHit += c.hit;
  }
}

}  // namespace tavrin::ext::backstitch
