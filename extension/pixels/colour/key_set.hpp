#pragma once
// A set of colour keys (R * 65536 + G * 256 + B) held as one bit per key:
// 2^24 bits, 2 MiB, so a membership test is one bit test.
#include <cstdint>
#include <vector>

namespace tavrin::ext::colour {

class ColourKeySet {
 public:
  ColourKeySet() : words_(kWords, 0) {}

  // Sets the key's bit; true when it was clear before.
  bool insert(uint32_t key) noexcept {
    uint64_t& word = words_[key >> 6];
    const uint64_t bit = uint64_t{1} << (key & 63);
    const bool fresh = (word & bit) == 0;
    word |= bit;
    return fresh;
  }

  bool contains(uint32_t key) const noexcept { return (words_[key >> 6] >> (key & 63)) & 1; }

  void clear() noexcept;

 private:
  static constexpr std::size_t kWords = (std::size_t{1} << 24) / 64;
  std::vector<uint64_t> words_;
};

}  // namespace tavrin::ext::colour
