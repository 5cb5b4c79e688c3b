// LZ77+Huffman decoding. The stream is a series of blocks, each producing
// 65536 bytes (the last one fewer): 256 bytes of 4-bit code lengths for 512
// symbols (low half byte first), then a bit stream read as 16-bit
// little-endian words, most significant bit first. Symbols below 256 are
// literals; symbol 256 + 16 * k + l is a match with l the length - 3 (15:
// continued in a byte, then in 16 or 32 bits) and k the number of offset
// bits below the offset's leading 1.
#include <algorithm>
#include <array>
#include <memory>
#include <cstring>

#include "xpress/xpress.hpp"

namespace tavrin::platform::xpress {
namespace {

constexpr std::size_t kSymbols = 512;
constexpr unsigned kMaxCodeBits = 15;
constexpr std::size_t kBlockBytes = 65536;
constexpr std::size_t kTableBytes = 256;

// Decoding table indexed by the next 15 bits: symbol << 4 | code length, 0
// for bit patterns that no code starts with.
using DecodeTable = std::array<uint16_t, std::size_t{1} << kMaxCodeBits>;

bool build_table(const unsigned char* lengths, DecodeTable& table) {
  unsigned counts[kMaxCodeBits + 1] = {};
  for (std::size_t i = 0; i < kTableBytes; ++i) {
    ++counts[lengths[i] & 15];
    ++counts[lengths[i] >> 4];
  }
  // Canonical codes: by length, then by symbol. An over-full code is corrupt;
  // an incomplete one is allowed, its unused patterns are errors when met.
  uint32_t next[kMaxCodeBits + 1] = {};
  uint32_t code = 0;
  uint32_t used = 0;
  for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
    code = (code + counts[len - 1] * (len > 1 ? 1u : 0u)) << 1;
    next[len] = code;
    used += counts[len] << (kMaxCodeBits - len);
  }
  if (used == 0 || used > (1u << kMaxCodeBits)) return false;
  table.fill(0);
  for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
    for (std::size_t sym = 0; sym < kSymbols; ++sym) {
      const unsigned symLen = (sym & 1) ? (lengths[sym >> 1] >> 4) : (lengths[sym >> 1] & 15);
      if (symLen != len) continue;
      const uint32_t first = next[len]++ << (kMaxCodeBits - len);
      const uint32_t span = 1u << (kMaxCodeBits - len);
      const auto entry = static_cast<uint16_t>((sym << 4) | len);
      for (uint32_t i = 0; i < span; ++i) table[first + i] = entry;
    }
  }
  return true;
}

// Bits of the block's stream, with the extra length bytes read from the same
// position. The reader runs up to two words ahead of the bits in use, so up
// to two words past the end of the input read as 0; a stream that needs more
// than that is overrun, and corrupt.
class BitReader {
 public:
  BitReader(const unsigned char* data, std::size_t size, std::size_t pos) : data_(data), size_(size), pos_(pos) {
    bits_ = (word() << 16);
    bits_ |= word();
    extra_ = 16;
  }
  uint32_t peek(unsigned n) const noexcept { return n == 0 ? 0 : bits_ >> (32 - n); }
  void skip(unsigned n) noexcept {
    bits_ = n == 0 ? bits_ : (bits_ << n);
    extra_ -= static_cast<int>(n);
    if (extra_ < 0) {
      bits_ |= word() << static_cast<unsigned>(-extra_);
      extra_ += 16;
    }
  }
  bool byte(uint32_t* out) noexcept {
    if (pos_ >= size_) return false;
    *out = data_[pos_++];
    return true;
  }
  bool u16(uint32_t* out) noexcept {
    if (size_ - pos_ < 2 || pos_ > size_) return false;
    *out = static_cast<uint32_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  bool u32(uint32_t* out) noexcept {
    uint32_t lo, hi;
    if (!u16(&lo) || !u16(&hi)) return false;
    *out = lo | (hi << 16);
    return true;
  }
  std::size_t position() const noexcept { return pos_; }
  bool overrun() const noexcept { return pos_ > size_ + 4; }

 private:
  uint32_t word() noexcept {
    uint32_t w = 0;
    if (pos_ < size_ && size_ - pos_ >= 2) w = static_cast<uint32_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return w;
  }

  const unsigned char* data_;
  std::size_t size_;
  std::size_t pos_;
  uint32_t bits_ = 0;
  int extra_ = 0;
};

}  // namespace

Result huffman_decompress(const void* src, std::size_t n, void* dst, std::size_t expected, std::size_t* produced) {
  const auto* in = static_cast<const unsigned char*>(src);
  auto* const out = static_cast<unsigned char*>(dst);
  std::size_t op = 0;
  std::size_t blockStart = 0;
  auto table = std::make_unique<DecodeTable>();
  Result result = Result::Ok;
  while (op < expected) {
    if (blockStart > n || n - blockStart < kTableBytes || !build_table(in + blockStart, *table)) {
      result = Result::BadData;
      break;
    }
    BitReader bits(in, n, blockStart + kTableBytes);
    const std::size_t blockEnd = op + std::min(kBlockBytes, expected - op);
    while (op < blockEnd) {
      const uint16_t entry = (*table)[bits.peek(kMaxCodeBits)];
      const unsigned codeLen = entry & 15u;
      if (codeLen == 0 || bits.overrun()) {
        result = Result::BadData;
        break;
      }
      bits.skip(codeLen);
      const unsigned symbol = entry >> 4;
      if (symbol < 256) {
        out[op++] = static_cast<unsigned char>(symbol);
        continue;
      }
      const unsigned matchSymbol = symbol - 256;
      uint32_t length = matchSymbol & 15u;
      const unsigned offsetBits = matchSymbol >> 4;
      if (length == 15) {
        if (!bits.byte(&length)) {
          result = Result::BadData;
          break;
        }
        if (length == 255) {
          if (!bits.u16(&length) || (length == 0 && !bits.u32(&length)) || length < 15) {
            result = Result::BadData;
            break;
          }
          length -= 15;
        }
        length += 15;
      }
      const std::size_t matchLength = std::size_t{length} + 3;
      const std::size_t offset = (std::size_t{1} << offsetBits) | bits.peek(offsetBits);
      bits.skip(offsetBits);
      if (offset > op || matchLength > expected - op) {
        result = Result::BadData;
        break;
      }
      const unsigned char* ref = out + op - offset;
      for (std::size_t i = 0; i < matchLength; ++i) out[op + i] = ref[i];
      op += matchLength;
    }
    if (result == Result::Ok && bits.overrun()) result = Result::BadData;
    if (result != Result::Ok) break;
    blockStart = bits.position();
  }
  *produced = op;
  return result;
}

}  // namespace tavrin::platform::xpress
