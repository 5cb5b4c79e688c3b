// Plain LZ77: a 32-bit flag word (read from its top bit down) before every 32
// items; a 0 flag is one literal byte, a 1 flag a 16-bit match token whose top
// 13 bits are offset - 1 and low 3 bits the length - 3, with longer lengths
// continued in a shared half byte, then a byte, then 16 or 32 bits.
#include <algorithm>
#include <bit>
#include <cstring>

#include "xpress/xpress.hpp"

namespace tavrin::platform::xpress {
namespace {

constexpr std::size_t kMaxOffset = 8192;
constexpr int kHashBits = 14;
constexpr std::size_t kHashSize = std::size_t{1} << kHashBits;
// Positions closer than this to the end are emitted as literals: the match
// finder loads 4 bytes at a time and extends matches 8 bytes at a time.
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

// Bytes equal at a and b, b ahead of a, not reading past end.
inline std::size_t match_length(const unsigned char* a, const unsigned char* b, const unsigned char* end) noexcept {
  const unsigned char* start = b;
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

// Writes items and their flag words with an exact capacity check per item.
class Writer {
 public:
  Writer(unsigned char* dst, std::size_t capacity) : op_(dst), end_(dst + capacity) {}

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
    std::size_t need = 2;
    if (m >= 7) {
      if (nibble_ == nullptr) need += 1;
      if (m >= 22) need += 1;
      if (m >= 277) need += m > 0xFFFF ? 6 : 2;
    }
    if (static_cast<std::size_t>(end_ - op_) < need) return false;
    const auto high = static_cast<uint16_t>((offset - 1) << 3);
    if (m < 7) {
      store16(op_, static_cast<uint16_t>(high | m));
      op_ += 2;
    } else {
      store16(op_, static_cast<uint16_t>(high | 7));
      op_ += 2;
      const std::size_t rest = m - 7;
      const auto half = static_cast<unsigned char>(std::min<std::size_t>(rest, 15));
      if (nibble_ == nullptr) {
        nibble_ = op_;
        *op_++ = half;
      } else {
        *nibble_ = static_cast<unsigned char>(*nibble_ | (half << 4));
        nibble_ = nullptr;
      }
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
  bool reserve_flags() {
    if (end_ - op_ < 4) return false;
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
  unsigned char* flagPos_ = nullptr;
  unsigned char* nibble_ = nullptr;
  uint64_t flags_ = 0;
  unsigned flagCount_ = 0;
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

PlainCompressor::PlainCompressor() : table_(new uint32_t[kHashSize]()) {}
PlainCompressor::~PlainCompressor() = default;

Result PlainCompressor::compress(const void* src, std::size_t n, void* dst, std::size_t capacity,
                                 std::size_t* written) {
  *written = 0;
  if (n > 0xFFFFFFFFu) return Result::InvalidParameter;
  const auto* base = static_cast<const unsigned char*>(src);
  auto* out = static_cast<unsigned char*>(dst);
  Writer w(out, capacity);
  if (!w.start()) return Result::InsufficientBuffer;
  const unsigned char* const end = base + n;
  const unsigned char* anchor = base;
  if (n > kTailLiterals + 4) {
    uint32_t* table = table_.get();
    // Entries hold epoch + position. Those below this call's epoch were left
    // by earlier calls and read as position 0, as a cleared table would, so
    // the table is cleared only when the epoch would wrap.
    if (n > 0xFFFFFFFFu - epoch_) {
      std::memset(table, 0, kHashSize * sizeof(uint32_t));
      epoch_ = 0;
    }
    const uint32_t epoch = epoch_;
    epoch_ += static_cast<uint32_t>(n);
    const unsigned char* const limit = end - kTailLiterals;
    const unsigned char* ip = base + 1;
    unsigned misses = 0;
    std::size_t lastOffset = 0;
    while (ip < limit) {
      const uint32_t seq = load32(ip);
      const uint32_t h = hash4(seq);
      const auto pos = static_cast<uint32_t>(ip - base);
      const uint32_t entry = table[h];
      uint32_t cand = entry >= epoch ? entry - epoch : 0;
      table[h] = epoch + pos;
      // The offset of the last match first: rows and pixel runs repeat it.
      if (lastOffset != 0 && lastOffset <= pos && load32(ip - lastOffset) == seq)
        cand = static_cast<uint32_t>(pos - lastOffset);
      const std::size_t distance = pos - static_cast<std::size_t>(cand);
      if (distance == 0 || distance > kMaxOffset || load32(base + cand) != seq) {
        // Step faster through data that keeps missing (incompressible runs).
        ip += 1 + (misses++ >> 5);
        continue;
      }
      misses = 0;
      const unsigned char* ref = base + cand;
      while (ip > anchor && ref > base && ip[-1] == ref[-1]) {
        --ip;
        --ref;
      }
      const std::size_t length = match_length(ref, ip, end);
      lastOffset = static_cast<std::size_t>(ip - ref);
      if (!w.literals(anchor, static_cast<std::size_t>(ip - anchor))) return Result::InsufficientBuffer;
      if (!w.match(static_cast<std::size_t>(ip - ref), length)) return Result::InsufficientBuffer;
      ip += length;
      anchor = ip;
      if (ip < limit) table[hash4(load32(ip - 2))] = epoch + static_cast<uint32_t>(ip - 2 - base);
    }
  }
  if (!w.literals(anchor, static_cast<std::size_t>(end - anchor))) return Result::InsufficientBuffer;
  *written = w.finish(out);
  return Result::Ok;
}

namespace {

// Copies a match of length bytes from offset back; room for it is checked.
inline void copy_match(unsigned char* op, std::size_t offset, std::size_t length, std::size_t room) noexcept {
  const unsigned char* ref = op - offset;
  if (room >= length + 16) {
    // Whole 8- or 16-byte stores may run up to 15 bytes past the match,
    // inside room; later output overwrites them.
    if (offset >= 16) {
      for (std::size_t i = 0; i < length; i += 16) std::memcpy(op + i, ref + i, 16);
      return;
    }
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
  for (std::size_t i = 0; i < length; ++i) op[i] = ref[i];
}

}  // namespace

Result plain_decompress(const void* src, std::size_t n, void* dst, std::size_t capacity, std::size_t* produced) {
  const auto* ip = static_cast<const unsigned char*>(src);
  const unsigned char* const iend = ip + n;
  auto* const obase = static_cast<unsigned char*>(dst);
  unsigned char* op = obase;
  unsigned char* const oend = obase + capacity;
  const unsigned char* nibble = nullptr;
  uint32_t flags = 0;
  unsigned flagCount = 0;
  Result result = Result::Ok;
  for (;;) {
    if (flagCount == 0) {
      if (ip == iend) break;  // the stream may end at a flag word boundary
      if (iend - ip < 4) {
        result = Result::BadData;
        break;
      }
      flags = load32(ip);
      ip += 4;
      flagCount = 32;
    }
    // A run of literals: the 0 bits below the current position.
    const uint32_t ahead = flagCount == 32 ? flags : (flags << (32 - flagCount));
    unsigned run = ahead == 0 ? flagCount : static_cast<unsigned>(std::countl_zero(ahead));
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
      flagCount -= run;
      continue;
    }
    --flagCount;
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
      if (nibble == nullptr) {
        if (ip == iend) {
          result = Result::BadData;
          break;
        }
        nibble = ip;
        length = *ip++ & 15u;
      } else {
        length = *nibble >> 4;
        nibble = nullptr;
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
