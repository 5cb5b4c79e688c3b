// Plain LZ77: a 32-bit flag word (read from its top bit down) before every 32
// items; a 0 flag is one literal byte, a 1 flag a 16-bit match token whose top
// 13 bits are offset - 1 and low 3 bits the length - 3, with longer lengths
// continued in a shared half byte, then a byte, then 16 or 32 bits.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "xpress/xpress.hpp"

namespace tavrin::platform::xpress {
namespace {

constexpr std::size_t kMaxOffset = 8192;
constexpr int kHashBits = 14;
constexpr std::size_t kHashSize = std::size_t{1} << kHashBits;
// Positions closer than this to the end are emitted as literals: the match
// finder loads 4 bytes at a time and extends matches 8 or 64 bytes at a time.
constexpr std::size_t kTailLiterals = 8;

inline uint32_t load32(const unsigned char* p) noexcept {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint64_t load64(const unsigned char* p) noexcept {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline uint16_t load16(const unsigned char* p) noexcept {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void store16(unsigned char* p, uint16_t v) noexcept { std::memcpy(p, &v, 2); }
inline void store32(unsigned char* p, uint32_t v) noexcept { std::memcpy(p, &v, 4); }

inline uint32_t hash4(uint32_t v) noexcept { return (v * 2654435761u) >> (32 - kHashBits); }

// How the match finder compares 64 bytes at a time: mask(a, b) has bit i set
// where a[i] == b[i]. Most matches end within 64 bytes, and one such
// comparison finds where without the mispredicted exit of a loop over 8-byte
// words. Without SSE2 it goes 8 bytes at a time only.
#if defined(__SSE2__)
struct BaseCompare {
  static constexpr bool kWide = true;
  static uint64_t mask(const unsigned char* a, const unsigned char* b) noexcept {
    uint64_t m = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16 * k));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * k));
      m |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)))} << (16 * k);
    }
    return m;
  }
};
#else
struct BaseCompare {
  static constexpr bool kWide = false;
  static uint64_t mask(const unsigned char*, const unsigned char*) noexcept { return 0; }
};
#endif
#if defined(__x86_64__)
#define TAVRIN_XPRESS_AVX2 1
struct Avx2Compare {
  static constexpr bool kWide = true;
  [[gnu::target("avx2")]] static uint64_t mask(const unsigned char* a, const unsigned char* b) noexcept {
    const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i y0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 32));
    const __m256i y1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 32));
    return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x0, y0)))} |
           (uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x1, y1)))} << 32);
  }
};
#endif

// Bytes equal at a and b, b ahead of a, not reading past end.
template <class Compare>
inline std::size_t match_length(const unsigned char* a, const unsigned char* b, const unsigned char* end) noexcept {
  const unsigned char* start = b;
  if constexpr (Compare::kWide) {
    while (end - b >= 64) {
      const uint64_t differ = ~Compare::mask(a, b);
      if (differ != 0) return static_cast<std::size_t>(b - start) + static_cast<unsigned>(std::countr_zero(differ));
      a += 64;
      b += 64;
    }
  }
  while (end - b >= 8) {
    uint64_t diff = load64(a) ^ load64(b);
    if (diff != 0) return static_cast<std::size_t>(b - start) + (static_cast<unsigned>(std::countr_zero(diff)) >> 3);
    a += 8;
    b += 8;
  }
  while (b < end && *a == *b) {
    ++a;
    ++b;
  }
  return static_cast<std::size_t>(b - start);
}

// How a match of m < 277 (length - 3) is written, by min(m, 22) and by
// whether a half byte waits: the token's length bits and the bytes after
// it in one little-endian word (the offset's bits are ORed in), where the
// byte m - 22 goes when m >= 22 (as a multiplier, 0 where no such byte
// follows), the half byte to OR into the waiting byte, whether the match
// opens a new half byte at the token's end, whether one waits after it, and
// the item's size. The length beyond 7 goes into a half byte: the top half
// of the byte that waits for one, else the bottom half of a new byte after
// the token, so longer matches alternate between the two.
struct ShortForm {
  uint32_t word;
  uint32_t byteAt;
  uint8_t fill;
  int8_t opens;  // -1 when it does, so that it loads as a mask
  uint8_t waitingAfter;
  uint8_t size;
  uint32_t pad;
};

constexpr std::size_t kShortClasses = 23;
// Rows padded to a power of two, so that finding an entry takes no multiply.
constexpr std::size_t kShortRow = 32;

constexpr ShortForm short_form(unsigned waiting, unsigned m) {
  ShortForm f{};
  if (m < 7) {
    f.word = m;
    f.waitingAfter = static_cast<uint8_t>(waiting);
    f.size = 2;
    return f;
  }
  const unsigned half = m - 7 < 15 ? m - 7 : 15;
  const bool hasByte = m >= 22;
  f.word = 7;
  if (waiting != 0) {
    f.fill = static_cast<uint8_t>(half << 4);
    f.byteAt = hasByte ? uint32_t{1} << 16 : 0;
    f.size = static_cast<uint8_t>(2 + hasByte);
  } else {
    f.word |= half << 16;
    f.opens = -1;
    f.waitingAfter = 1;
    f.byteAt = hasByte ? uint32_t{1} << 24 : 0;
    f.size = static_cast<uint8_t>(3 + hasByte);
  }
  return f;
}

struct ShortForms {
  ShortForm forms[2][kShortRow];
  constexpr const ShortForm* operator[](std::size_t waiting) const { return forms[waiting]; }
};

constexpr ShortForms make_short_forms() {
  ShortForms t{};
  for (unsigned w = 0; w < 2; ++w)
    for (unsigned m = 0; m < kShortClasses; ++m) t.forms[w][m] = short_form(w, m);
  return t;
}

constexpr ShortForms kShortForms = make_short_forms();

// Writes items and their flag words with an exact capacity check per item.
class Writer {
 public:
  Writer(unsigned char* dst, std::size_t capacity)
      : op_(dst), end_(dst + capacity), roomy_(capacity >= 4 ? end_ - 4 : dst), nibble_(dst) {}

  bool start() { return reserve_flags(); }

  bool literals(const unsigned char* p, std::size_t n) {
    while (n > 0) {
      std::size_t take = std::min<std::size_t>(n, 32 - flagCount_);
      if (static_cast<std::size_t>(end_ - op_) < take) return false;
      std::memcpy(op_, p, take);
      op_ += take;
      p += take;
      n -= take;
      flags_ <<= take;
      flagCount_ += static_cast<unsigned>(take);
      if (flagCount_ == 32 && !flush_flags()) return false;
    }
    return true;
  }

  bool match(std::size_t offset, std::size_t length) {
    const std::size_t m = length - 3;
    const auto high = static_cast<uint16_t>((offset - 1) << 3);
    if (m < 277 && op_ <= roomy_) {
      short_match(high, m);
    } else if (!long_match(high, m)) {
      return false;
    }
    flags_ = (flags_ << 1) | 1;
    if (++flagCount_ == 32) return flush_flags();
    return true;
  }

  // Fills the last flag word with 1 bits, which mark the end of the stream.
  std::size_t finish(unsigned char* dst) {
    const unsigned unused = 32 - flagCount_;
    uint64_t word = (flags_ << unused) | ((uint64_t{1} << unused) - 1);
    store32(flagPos_, static_cast<uint32_t>(word));
    return static_cast<std::size_t>(op_ - dst);
  }

 private:
  // A match whose length needs at most the half byte and one byte (m < 277),
  // with 4 bytes of room, written without branches: its form changes from
  // match to match beyond what a branch predictor follows. What it writes
  // comes from a table by length class and by whether a half byte waits
  // (see ShortForm), with the byte m - 22 multiplied into its place. The
  // bytes it may write past the item lie within that room and are
  // overwritten by what follows.
  void short_match(uint16_t high, std::size_t m) {
    const ShortForm& f = kShortForms[waiting_][m < kShortClasses - 1 ? m : kShortClasses - 1];
    store32(op_, f.word | high | static_cast<uint32_t>(m - 22) * f.byteAt);
    *nibble_ = static_cast<unsigned char>(*nibble_ | f.fill);
    // A select by mask, where the compiler would branch on a conditional.
    const auto newByte = static_cast<uintptr_t>(static_cast<intptr_t>(f.opens));
    nibble_ = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(op_ + 2) & newByte) |
                                               (reinterpret_cast<uintptr_t>(nibble_) & ~newByte));
    waiting_ = f.waitingAfter;
    op_ += f.size;
  }

  bool long_match(uint16_t high, std::size_t m) {
    std::size_t need = 2;
    if (m >= 7) {
      if (!waiting_) need += 1;
      if (m >= 22) need += 1;
      if (m >= 277) need += m > 0xFFFF ? 6 : 2;
    }
    if (static_cast<std::size_t>(end_ - op_) < need) return false;
    if (m < 7) {
      store16(op_, static_cast<uint16_t>(high | m));
      op_ += 2;
      return true;
    }
    store16(op_, static_cast<uint16_t>(high | 7));
    op_ += 2;
    const std::size_t rest = m - 7;
    const auto half = static_cast<unsigned char>(std::min<std::size_t>(rest, 15));
    if (!waiting_) {
      nibble_ = op_;
      *op_++ = half;
    } else {
      *nibble_ = static_cast<unsigned char>(*nibble_ | (half << 4));
    }
    waiting_ ^= 1;
    if (rest >= 15) {
      if (m - 22 < 255) {
        *op_++ = static_cast<unsigned char>(m - 22);
      } else {
        *op_++ = 255;
        if (m <= 0xFFFF) {
          store16(op_, static_cast<uint16_t>(m));
          op_ += 2;
        } else {
          store16(op_, 0);
          store32(op_ + 2, static_cast<uint32_t>(m));
          op_ += 6;
        }
      }
    }
    return true;
  }

  bool reserve_flags() {
    if (end_ - op_ < 4) return false;
    store32(op_, 0);  // read before it is written when nibble_ points here
    flagPos_ = op_;
    op_ += 4;
    flags_ = 0;
    flagCount_ = 0;
    return true;
  }
  bool flush_flags() {
    store32(flagPos_, static_cast<uint32_t>(flags_));
    return reserve_flags();
  }

  unsigned char* op_;
  unsigned char* const end_;
  unsigned char* const roomy_;  // up to here a short match has its room
  unsigned char* flagPos_ = nullptr;
  // With waiting_, the byte whose top half the next longer match fills;
  // without, a byte already written, into which the branch-free path ORs 0.
  unsigned char* nibble_;
  std::size_t waiting_ = 0;
  uint64_t flags_ = 0;
  unsigned flagCount_ = 0;
};

// One input being compressed: the greedy parse, one position (a miss or a
// match) per step().
template <class Compare>
class Stream {
 public:
  Stream(const void* src, std::size_t n, void* dst, std::size_t capacity)
      : base_(static_cast<const unsigned char*>(src)),
        end_(base_ + n),
        limit_(n > kTailLiterals + 4 ? end_ - kTailLiterals : base_),
        ip_(limit_ != base_ ? base_ + 1 : base_),
        anchor_(base_),
        out_(static_cast<unsigned char*>(dst)),
        w_(out_, capacity) {
    if (!w_.start()) fail();
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Whether the parse has positions left to try.
  bool running() const { return ip_ < limit_; }

  void use_table(uint32_t* table, uint32_t epoch) {
    table_ = table;
    epoch_ = epoch;
  }

  [[gnu::always_inline]] inline void step() {
    const unsigned char* ip = ip_;
    const uint32_t seq = load32(ip);
    const uint32_t h = hash4(seq);
    const auto pos = static_cast<uint32_t>(ip - base_);
    const uint32_t entry = table_[h];
    uint32_t cand = entry >= epoch_ ? entry - epoch_ : 0;
    table_[h] = epoch_ + pos;
    // The offset of the last match first: rows and pixel runs repeat it.
    if (lastOffset_ <= pos && load32(ip - lastOffset_) == seq)
      cand = static_cast<uint32_t>(pos - lastOffset_);
    const std::size_t distance = pos - static_cast<std::size_t>(cand);
    if (distance == 0 || distance > kMaxOffset || load32(base_ + cand) != seq) {
      // Step faster through data that keeps missing (incompressible runs).
      ip_ = ip + 1 + (misses_++ >> 5);
      return;
    }
    misses_ = 0;
    const unsigned char* ref = base_ + cand;
    while (ip > anchor_ && ref > base_ && ip[-1] == ref[-1]) {
      --ip;
      --ref;
    }
    const std::size_t length = match_length<Compare>(ref, ip, end_);
    lastOffset_ = static_cast<std::size_t>(ip - ref);
    if ((ip != anchor_ && !w_.literals(anchor_, static_cast<std::size_t>(ip - anchor_))) ||
        !w_.match(lastOffset_, length)) {
      fail();
      return;
    }
    ip += length;
    anchor_ = ip;
    ip_ = ip;
    if (ip < limit_) table_[hash4(load32(ip - 2))] = epoch_ + static_cast<uint32_t>(ip - 2 - base_);
  }

  // Writes what is left as literals and ends the stream.
  Result finish(std::size_t* written) {
    if (failed_ || !w_.literals(anchor_, static_cast<std::size_t>(end_ - anchor_))) return Result::InsufficientBuffer;
    *written = w_.finish(out_);
    return Result::Ok;
  }

 private:
  void fail() {
    failed_ = true;
    limit_ = base_;
  }

  const unsigned char* const base_;
  const unsigned char* const end_;
  const unsigned char* limit_;
  const unsigned char* ip_;
  const unsigned char* anchor_;
  unsigned char* const out_;
  Writer w_;
  uint32_t* table_ = nullptr;
  uint32_t epoch_ = 0;
  unsigned misses_ = 0;
  std::size_t lastOffset_ = SIZE_MAX;  // no match yet
  bool failed_ = false;
};

}  // namespace

uint32_t error_code(Result result) noexcept {
  switch (result) {
    case Result::Ok: return 0;
    case Result::InsufficientBuffer: return kErrorInsufficientBuffer;
    case Result::BadData: return kErrorBadCompressionBuffer;
    case Result::InvalidParameter: return kErrorInvalidParameter;
  }
  return kErrorInvalidParameter;
}

std::size_t plain_compress_bound(std::size_t n) noexcept { return n + 4 * (n / 32) + 8; }

PlainCompressor::PlainCompressor()
    : table_{std::make_unique<uint32_t[]>(kHashSize)} {}
PlainCompressor::~PlainCompressor() = default;

// Entries hold epoch + position. Those below the call's epoch were left by
// earlier calls and read as position 0, as a cleared table would, so a table
// is cleared only when its epoch would wrap.
uint32_t PlainCompressor::claim(std::size_t n) {
  if (n > 0xFFFFFFFFu - epoch_) {
    std::memset(table_.get(), 0, kHashSize * sizeof(uint32_t));
    epoch_ = 0;
  }
  const uint32_t epoch = epoch_;
  epoch_ += static_cast<uint32_t>(n);
  return epoch;
}

namespace {

// A match table and where this call's positions start in it.
struct Table {
  uint32_t* entries;
  uint32_t epoch;
};

// The streams live in these functions only, so that the compiler keeps their
// state in registers: held elsewhere, every byte of output written would make
// it reload the state from memory, as a char store may alias anything.
template <class Compare>
[[gnu::always_inline]] inline Result encode_one(const PlainJob& job, Table table, std::size_t* written) {
  Stream<Compare> s(job.src, job.n, job.dst, job.capacity);
  s.use_table(table.entries, table.epoch);
  while (s.running()) s.step();
  return s.finish(written);
}

Result encode_one_base(const PlainJob& job, Table table, std::size_t* written) {
  return encode_one<BaseCompare>(job, table, written);
}

#ifdef TAVRIN_XPRESS_AVX2
// Everything is inlined into these, the 64-byte comparison included.
[[gnu::target("avx2"), gnu::flatten]] Result encode_one_avx2(const PlainJob& job, Table table, std::size_t* written) {
  return encode_one<Avx2Compare>(job, table, written);
}

std::atomic<bool> g_allowAvx2{true};

bool cpu_has_avx2() noexcept {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
bool has_avx2() noexcept { return cpu_has_avx2() && g_allowAvx2.load(std::memory_order_relaxed); }
#endif

// Whether compressing n bytes into capacity looks for matches (and so uses
// a match table): shorter inputs are all literals, and with no room for the
// first flag word the call fails at once.
bool parses(std::size_t n, std::size_t capacity) { return n > kTailLiterals + 4 && capacity >= 4; }

}  // namespace

bool plain_allow_avx2(bool allow) noexcept {
#ifdef TAVRIN_XPRESS_AVX2
  g_allowAvx2.store(allow, std::memory_order_relaxed);
  return cpu_has_avx2();
#else
  (void)allow;
  return false;
#endif
}

Result PlainCompressor::compress(const void* src, std::size_t n, void* dst, std::size_t capacity,
                                 std::size_t* written) {
  *written = 0;
  if (n > 0xFFFFFFFFu) return Result::InvalidParameter;
  const PlainJob job{src, n, dst, capacity};
  Table table{nullptr, 0};
  if (parses(n, capacity)) {
    table.epoch = claim(n);
    table.entries = table_.get();
  }
#ifdef TAVRIN_XPRESS_AVX2
  if (has_avx2()) return encode_one_avx2(job, table, written);
#endif
  return encode_one_base(job, table, written);
}

namespace {

// Copies a match of length bytes from offset back; room for it is checked.
// With room to spare it stores whole blocks of 16 bytes, the first 64 bytes
// without a test: the length of most matches changes from one to the next
// beyond what a branch predictor follows, and four stores cost less than a
// mispredicted loop exit. Bytes stored past the match lie within room and
// are overwritten by later output.
inline void copy_match(unsigned char* op, std::size_t offset, std::size_t length, std::size_t room) noexcept {
  const unsigned char* ref = op - offset;
#if defined(__SSE2__)
  if (room >= length + 64) {
    if (offset >= 16) {
      for (int i = 0; i < 64; i += 16) std::memcpy(op + i, ref + i, 16);
      for (std::size_t i = 64; i < length; i += 16) std::memcpy(op + i, ref + i, 16);
      return;
    }
    // A period that divides 16 (a run of pixels, of bytes, of pairs or of
    // pixel pairs): the 16 bytes from ref repeat.
    if ((16 % offset) == 0) {
      __m128i pattern;
      if (offset == 4) {
        pattern = _mm_set1_epi32(static_cast<int>(load32(ref)));
      } else if (offset == 8) {
        pattern = _mm_set1_epi64x(static_cast<long long>(load64(ref)));
      } else if (offset == 2) {
        pattern = _mm_set1_epi16(static_cast<short>(load16(ref)));
      } else {
        pattern = _mm_set1_epi8(static_cast<char>(*ref));
      }
      for (int i = 0; i < 64; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(op + i), pattern);
      for (std::size_t i = 64; i < length; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(op + i), pattern);
      return;
    }
    if (offset >= 8) {
      for (std::size_t i = 0; i < length; i += 8) std::memcpy(op + i, ref + i, 8);
      return;
    }
  }
#else
  if (room >= length + 16) {
    if (offset >= 8) {
      for (std::size_t i = 0; i < length; i += 8) std::memcpy(op + i, ref + i, 8);
      return;
    }
    if ((8 % offset) == 0) {
      uint64_t pattern;
      if (offset == 4) {
        const uint64_t v = load32(ref);
        pattern = v | (v << 32);
      } else if (offset == 2) {
        pattern = uint64_t{load16(ref)} * 0x0001000100010001ull;
      } else {
        pattern = uint64_t{*ref} * 0x0101010101010101ull;
      }
      for (std::size_t i = 0; i < length; i += 8) std::memcpy(op + i, &pattern, 8);
      return;
    }
  }
#endif
  for (std::size_t i = 0; i < length; ++i) op[i] = ref[i];
}

// Where a decode stands between items: the next input byte, the next output
// byte, whether a half byte waits for the next longer match and its value,
// and the flags not yet used (flagCount of them, from the top bit of flags).
struct DecodeState {
  const unsigned char* ip;
  unsigned char* op;
  bool waiting;
  uint32_t halfValue;
  uint32_t flags;
  unsigned flagCount;
};

// The fast loop runs a flag word's items when the input holds every byte
// they can read: the word, and per item at most 10 bytes (token, half byte,
// byte, 16 and 32 bits), a literal run taking 32 bytes at once. Its matches
// then need no input checks, only their room, which they need beyond their
// length for whole-block stores.
constexpr std::size_t kFastInput = 4 + 32 * 10 + 32;
constexpr std::size_t kFastRoom = 128;

// Match copies for the fast loop, which leaves them kFastRoom bytes beyond
// the match. Bytes stored past the match are overwritten by later output.
struct PortableCopy {
  static void match(unsigned char* op, std::size_t offset, std::size_t length) noexcept {
    copy_match(op, offset, length, length + kFastRoom);
  }
};

#if defined(__x86_64__)
#define TAVRIN_XPRESS_PERMUTE 1
// The copies below make the first bytes of any match from the bytes at
// ref = op - offset by byte permutes, without a test on the offset: the
// offsets of matches change from one to the next beyond what a branch
// predictor follows. Byte j of a match is ref[j mod offset] (a repeated
// period where the offset is shorter than the block).

// With SSSE3, 32 bytes from the 32 at ref: the first block takes ref[j mod
// offset] below 16 and ref[j] from 16; the second takes ref[16 + j] where
// that lies before op (offset > 16 + j), else ref[(16 + j) mod offset],
// which the first 16 bytes at ref hold. Entries 0x80 give 0; offsets from
// 32 share entry 32.
// Where a match of period `offset` repeats from for blocks of `block` bytes
// after the first ones: the smallest multiple of the offset that is at least
// a block, so that what is read was written by an earlier block.
constexpr uint8_t repeat_distance(unsigned offset, unsigned block) {
  return static_cast<uint8_t>((block + offset - 1) / offset * offset);
}

struct ShuffleTables {
  alignas(16) unsigned char first[33][16];
  alignas(16) unsigned char secondFromLow[33][16];   // picks from ref[0 .. 16)
  alignas(16) unsigned char secondFromHigh[33][16];  // picks from ref[16 .. 32)
  // The distance back from which the blocks after the first two repeat: a
  // multiple of the offset from 16 to 32 below 32, the offset itself beyond.
  uint8_t stride[32];
};

constexpr ShuffleTables make_shuffle_tables() {
  ShuffleTables t{};
  for (unsigned o = 1; o <= 32; ++o) {
    for (unsigned j = 0; j < 16; ++j) {
      t.first[o][j] = static_cast<unsigned char>(o < 16 ? j % o : j);
      const unsigned at = 16 + j;
      const bool before = o > at;  // ref[at] lies before op
      t.secondFromHigh[o][j] = static_cast<unsigned char>(before ? j : 0x80);
      t.secondFromLow[o][j] = static_cast<unsigned char>(before ? 0x80 : at % o);
    }
    if (o < 32) t.stride[o] = repeat_distance(o, 16);
  }
  return t;
}

constexpr ShuffleTables kShuffle = make_shuffle_tables();

struct ShuffleCopy {
  [[gnu::target("ssse3")]] static inline void match(unsigned char* op, std::size_t offset, std::size_t length) noexcept {
    const unsigned char* ref = op - offset;
    const std::size_t o = offset < 32 ? offset : 32;
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ref));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ref + 16));
    const __m128i first = _mm_shuffle_epi8(low, _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffle.first[o])));
    const __m128i second = _mm_or_si128(
        _mm_shuffle_epi8(low, _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffle.secondFromLow[o]))),
        _mm_shuffle_epi8(high, _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffle.secondFromHigh[o]))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(op), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(op + 16), second);
    if (length > 32) {
      // The blocks after these repeat what lies `back` bytes before them.
      const std::size_t back = offset < 32 ? kShuffle.stride[offset] : offset;
      for (std::size_t i = 32; i < length; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(op + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(op + i - back)));
    }
  }
};

// With AVX-512 byte permutes, 64 bytes from the 64 at ref in one step: most
// matches end within them. Offsets from 64 share entry 64, the identity.
struct PermuteTables {
  alignas(64) unsigned char index[65][64];
  // The distance back from which the blocks after the first repeat: a
  // multiple of the offset from 64 below 64, the offset itself beyond.
  uint8_t stride[64];
};

constexpr PermuteTables make_permute_tables() {
  PermuteTables t{};
  for (unsigned o = 1; o <= 64; ++o) {
    for (unsigned j = 0; j < 64; ++j) t.index[o][j] = static_cast<unsigned char>(o < 64 ? j % o : j);
    if (o < 64) t.stride[o] = repeat_distance(o, 64);
  }
  return t;
}

constexpr PermuteTables kPermute = make_permute_tables();

#define TAVRIN_XPRESS_PERMUTE_TARGET "avx512f,avx512bw,avx512vbmi,bmi,bmi2"
struct PermuteCopy {
  [[gnu::target(TAVRIN_XPRESS_PERMUTE_TARGET)]] static inline void match(unsigned char* op, std::size_t offset,
                                                                        std::size_t length) noexcept {
    const unsigned char* ref = op - offset;
    const std::size_t o = offset < 64 ? offset : 64;
    const __m512i bytes = _mm512_loadu_si512(ref);
    // (The zero-masking form: the plain one leaves GCC 12 warning of an
    // uninitialised operand in its own header.)
    _mm512_storeu_si512(op, _mm512_maskz_permutexvar_epi8(~__mmask64{0}, _mm512_load_si512(kPermute.index[o]), bytes));
    if (length > 64) {
      const std::size_t back = offset < 64 ? kPermute.stride[offset] : offset;
      for (std::size_t i = 64; i < length; i += 64) _mm512_storeu_si512(op + i, _mm512_loadu_si512(op + i - back));
    }
  }
};

bool cpu_has_ssse3() noexcept {
  static const bool yes = __builtin_cpu_supports("ssse3");
  return yes;
}
bool cpu_has_permute() noexcept {
  static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi") &&
                          __builtin_cpu_supports("bmi2");
  return yes;
}
#endif

// Decodes items while the input holds kFastInput bytes at each flag word
// (the caller makes sure of it for the one it starts in), and returns at the
// first item that needs the checked loop: an offset before the start of the
// output, a length below its bias or without room, or a flag word too close
// to the end of the input. The state is then that before the item. With
// kNearStart it returns too at the first flag word past the farthest offset,
// beyond which no match can reach before the output.
template <class Copy, bool kNearStart>
inline void decode_fast(DecodeState& s, const unsigned char* iend, unsigned char* obase, unsigned char* oend) noexcept {
  const unsigned char* ip = s.ip;
  unsigned char* op = s.op;
  // A match may end at olimit, a flag word start at ilimit.
  unsigned char* const olimit = oend - kFastRoom;
  const unsigned char* const ilimit = iend - kFastInput;
  // Whether no half byte waits (the next longer match opens one), and the
  // value of the one that waits.
  uint32_t canOpen = s.waiting ? 0 : 1;
  uint32_t halfValue = s.halfValue;
  // The flags not yet used at the top, then a 1 bit: the word is used up
  // when that bit reaches the top.
  constexpr uint64_t kUsedUp = uint64_t{1} << 63;
  uint64_t flags = (uint64_t{s.flags} << 32) | (uint64_t{1} << (63 - s.flagCount));
  for (;;) {
    if (flags == kUsedUp) {
      if (ip > ilimit) break;
      if (kNearStart && static_cast<std::size_t>(op - obase) >= kMaxOffset) break;
      flags = (uint64_t{load32(ip)} << 32) | (uint64_t{1} << 31);
      ip += 4;
    }
    if (static_cast<int64_t>(flags) >= 0) {
      // Literals: the 0 bits at the top, up to the next match or the end of
      // the word.
      const auto run = static_cast<unsigned>(std::countl_zero(flags));
      if (op > olimit) break;
      std::memcpy(op, ip, 32);
      op += run;
      ip += run;
      flags <<= run;
      continue;
    }
    // The token and the two bytes after it, which hold the rest of the
    // length but for a length in 16 or 32 bits. The length is worked out
    // without branches: its form changes from match to match beyond what a
    // branch predictor follows, and the next item's place depends on it.
    // long7: a half byte follows, the waiting one or else the low half of a
    // new byte (opens); long15: a byte follows too.
    const uint32_t item = load32(ip);
    const std::size_t offset = ((item & 0xFFFF) >> 3) + 1;
    const uint32_t low = item & 7;
    const uint32_t long7 = (low + 1) >> 3;
    const uint32_t opens = long7 & canOpen;
    const uint32_t nib = (canOpen != 0 ? (item >> 16) & 15 : halfValue) & (0u - long7);
    const uint32_t long15 = (nib + 1) >> 4;
    const uint32_t byte = (item >> (16 + 8 * opens)) & 255;
    std::size_t length = 3 + low + nib + (byte & (0u - long15));
    std::size_t size = 2 + opens + long15;
    // nib + byte is 270 only when the length follows in 16 or 32 bits.
    if (nib + byte == 15 + 255) [[unlikely]] {
      length = load16(ip + size);
      size += 2;
      if (length == 0) {
        length = load32(ip + size);
        size += 4;
      }
      if (length < 22) break;
      length += 3;
    }
    // A run of literals may have left op up to 32 bytes past olimit.
    if ((kNearStart && offset > static_cast<std::size_t>(op - obase)) || op > olimit ||
        length > static_cast<std::size_t>(olimit - op))
      break;
    // A longer match opens a half byte (the top half of its new byte waits)
    // or takes the waiting one.
    halfValue = opens != 0 ? item >> 20 & 15 : halfValue;
    canOpen ^= long7;
    ip += size;
    flags <<= 1;
    Copy::match(op, offset, length);
    op += length;
  }
  s.ip = ip;
  s.op = op;
  s.waiting = canOpen == 0;
  s.halfValue = halfValue;
  s.flags = static_cast<uint32_t>((flags & (flags - 1)) >> 32);  // without the end bit
  s.flagCount = 63 - static_cast<unsigned>(std::countr_zero(flags));
}

// The fast loop, first while matches may reach before the output.
template <class Copy>
inline void decode_fast(DecodeState& s, const unsigned char* iend, unsigned char* obase, unsigned char* oend) noexcept {
  if (static_cast<std::size_t>(s.op - obase) < kMaxOffset) {
    decode_fast<Copy, true>(s, iend, obase, oend);
    const bool stoppedPastStart = s.flagCount == 0 && static_cast<std::size_t>(iend - s.ip) >= kFastInput &&
                                  static_cast<std::size_t>(s.op - obase) >= kMaxOffset;
    if (!stoppedPastStart) return;
  }
  decode_fast<Copy, false>(s, iend, obase, oend);
}

[[gnu::flatten]] void decode_fast_portable(DecodeState& s, const unsigned char* iend, unsigned char* obase,
                                           unsigned char* oend) {
  decode_fast<PortableCopy>(s, iend, obase, oend);
}

#ifdef TAVRIN_XPRESS_PERMUTE
// Everything is inlined into these, the copies included.
[[gnu::target("ssse3"), gnu::flatten]] void decode_fast_shuffle(DecodeState& s, const unsigned char* iend,
                                                                 unsigned char* obase, unsigned char* oend) {
  decode_fast<ShuffleCopy>(s, iend, obase, oend);
}
[[gnu::target(TAVRIN_XPRESS_PERMUTE_TARGET), gnu::flatten]] void decode_fast_permute(DecodeState& s,
                                                                                     const unsigned char* iend,
                                                                                     unsigned char* obase,
                                                                                     unsigned char* oend) {
  decode_fast<PermuteCopy>(s, iend, obase, oend);
}
#endif

std::atomic<int> g_decoderCeiling{2};

using FastDecoder = void (*)(DecodeState&, const unsigned char*, unsigned char*, unsigned char*);

// The best copy the processor has, up to the ceiling: 2 AVX-512, 1 SSSE3,
// 0 portable.
int decoder_level() noexcept {
  int level = 0;
#ifdef TAVRIN_XPRESS_PERMUTE
  if (cpu_has_permute()) {
    level = 2;
  } else if (cpu_has_ssse3()) {
    level = 1;
  }
#endif
  return std::min(level, g_decoderCeiling.load(std::memory_order_relaxed));
}

FastDecoder fast_decoder() noexcept {
#ifdef TAVRIN_XPRESS_PERMUTE
  switch (decoder_level()) {
    case 2: return decode_fast_permute;
    case 1: return decode_fast_shuffle;
    default: break;
  }
#endif
  return decode_fast_portable;
}

}  // namespace

int plain_decoder_ceiling(int highest) noexcept {
  g_decoderCeiling.store(highest, std::memory_order_relaxed);
  return decoder_level();
}

Result plain_decompress(const void* src, std::size_t n, void* dst, std::size_t capacity, std::size_t* produced) {
  const auto* const ibase = static_cast<const unsigned char*>(src);
  const unsigned char* const iend = ibase + n;
  auto* const obase = static_cast<unsigned char*>(dst);
  unsigned char* const oend = obase + capacity;
  const FastDecoder fast = fast_decoder();
  // The fast loop takes the bulk; this loop, which checks every read and
  // write, takes one item wherever the fast loop stops: at the end of the
  // stream, near the end of the output and on corrupt data.
  DecodeState s{ibase, obase, false, 0, 0, 0};
  const unsigned char*& ip = s.ip;
  unsigned char*& op = s.op;
  Result result = Result::Ok;
  for (;;) {
    if (static_cast<std::size_t>(iend - ip) >= kFastInput && static_cast<std::size_t>(oend - op) > kFastRoom)
      fast(s, iend, obase, oend);
    if (s.flagCount == 0) {
      if (ip == iend) break;  // the stream may end at a flag word boundary
      if (iend - ip < 4) {
        result = Result::BadData;
        break;
      }
      s.flags = load32(ip);
      ip += 4;
      s.flagCount = 32;
    }
    // A run of literals: the 0 bits at the top.
    const unsigned run = s.flags == 0 ? s.flagCount : static_cast<unsigned>(std::countl_zero(s.flags));
    if (run > 0) {
      if (static_cast<std::size_t>(iend - ip) < run) {
        result = Result::BadData;
        break;
      }
      if (static_cast<std::size_t>(oend - op) < run) {
        result = Result::InsufficientBuffer;
        break;
      }
      if (iend - ip >= 32 && oend - op >= 32) {
        std::memcpy(op, ip, 32);  // fixed size: a run is at most 32 literals
      } else {
        std::memcpy(op, ip, run);
      }
      op += run;
      ip += run;
      s.flagCount -= run;
      s.flags = run < 32 ? s.flags << run : 0;
      continue;
    }
    --s.flagCount;
    s.flags <<= 1;
    if (ip == iend) break;  // a match flag with no data left ends the stream
    if (iend - ip < 2) {
      result = Result::BadData;
      break;
    }
    const uint16_t token = load16(ip);
    ip += 2;
    std::size_t length = token & 7u;
    const std::size_t offset = (token >> 3) + 1u;
    if (length == 7) {
      if (!s.waiting) {
        if (ip == iend) {
          result = Result::BadData;
          break;
        }
        s.waiting = true;
        s.halfValue = *ip >> 4;
        length = *ip++ & 15u;
      } else {
        length = s.halfValue;
        s.waiting = false;
      }
      if (length == 15) {
        if (ip == iend) {
          result = Result::BadData;
          break;
        }
        length = *ip++;
        if (length == 255) {
          if (iend - ip < 2) {
            result = Result::BadData;
            break;
          }
          length = load16(ip);
          ip += 2;
          if (length == 0) {
            if (iend - ip < 4) {
              result = Result::BadData;
              break;
            }
            length = load32(ip);
            ip += 4;
          }
          if (length < 22) {
            result = Result::BadData;
            break;
          }
          length -= 22;
        }
        length += 15;
      }
      length += 7;
    }
    length += 3;
    if (offset > static_cast<std::size_t>(op - obase)) {
      result = Result::BadData;
      break;
    }
    const auto room = static_cast<std::size_t>(oend - op);
    if (length > room) {
      result = Result::InsufficientBuffer;
      break;
    }
    copy_match(op, offset, length, room);
    op += length;
  }
  *produced = static_cast<std::size_t>(op - obase);
  return result;
}

}  // namespace tavrin::platform::xpress
