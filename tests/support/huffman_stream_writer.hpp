#pragma once
// Builds LZ77+Huffman streams for tests of the decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tavrin::testing_support {

using Bytes = std::vector<unsigned char>;

// A small encoder for test streams: canonical codes from the given lengths,
// bits packed into 16-bit words in the order the decoder loads them, extra
// length bytes placed where the decoder reads them.
class HuffmanStreamWriter {
 public:
  explicit HuffmanStreamWriter(std::vector<unsigned> lengths) : lengths_(std::move(lengths)), codes_(512) {
    unsigned counts[16] = {};
    for (unsigned l : lengths_) counts[l]++;
    unsigned next[16] = {};
    unsigned code = 0;
    for (unsigned len = 1; len <= 15; ++len) {
      code = (code + (len > 1 ? counts[len - 1] : 0)) << 1;
      next[len] = code;
    }
    for (unsigned len = 1; len <= 15; ++len)
      for (unsigned s = 0; s < 512; ++s)
        if (lengths_[s] == len) codes_[s] = next[len]++;
  }

  void literal(unsigned char b) { symbol(b); }

  void match(std::size_t offset, std::size_t length) {
    unsigned offsetBits = 0;
    while ((std::size_t{2} << offsetBits) <= offset) ++offsetBits;
    const std::size_t m = length - 3;
    symbol(256 + 16 * offsetBits + static_cast<unsigned>(std::min<std::size_t>(m, 15)));
    if (m >= 15) {
      if (m - 15 < 255) {
        bytes_.push_back({consumed_, {static_cast<unsigned char>(m - 15)}});
      } else {
        bytes_.push_back({consumed_, {255, static_cast<unsigned char>(m & 0xFF), static_cast<unsigned char>(m >> 8)}});
      }
    }
    put(static_cast<uint32_t>(offset - (std::size_t{1} << offsetBits)), offsetBits);
  }

  // Appends the block (table, words and bytes) to out and starts a new one.
  void end_block(Bytes* out) {
    for (unsigned s = 0; s < 512; s += 2) out->push_back(static_cast<unsigned char>(lengths_[s] | (lengths_[s + 1] << 4)));
    std::size_t words = 2;
    auto emit_word = [&](std::size_t j) {
      uint32_t w = 0;
      for (unsigned i = 0; i < 16; ++i) {
        std::size_t bit = j * 16 + i;
        w = (w << 1) | (bit < bits_.size() ? bits_[bit] : 0);
      }
      out->push_back(static_cast<unsigned char>(w & 0xFF));
      out->push_back(static_cast<unsigned char>(w >> 8));
    };
    emit_word(0);
    emit_word(1);
    for (const auto& [at, extra] : bytes_) {
      while (16 * (words - 1) < at) emit_word(words++);
      out->insert(out->end(), extra.begin(), extra.end());
    }
    while (16 * (words - 1) < consumed_) emit_word(words++);
    bits_.clear();
    bytes_.clear();
    consumed_ = 0;
  }

 private:
  void symbol(unsigned s) {
    ASSERT_NE(lengths_[s], 0u) << "symbol " << s << " has no code";
    put(codes_[s], lengths_[s]);
  }
  void put(uint32_t value, unsigned n) {
    for (unsigned i = n; i-- > 0;) bits_.push_back((value >> i) & 1);
    consumed_ += n;
  }

  std::vector<unsigned> lengths_;
  std::vector<unsigned> codes_;
  std::vector<unsigned char> bits_;
  std::vector<std::pair<std::size_t, Bytes>> bytes_;
  std::size_t consumed_ = 0;
};

}  // namespace tavrin::testing_support
