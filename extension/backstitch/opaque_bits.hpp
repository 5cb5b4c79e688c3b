#pragma once
// One bit per pixel of an RGBA picture, set where the alpha is 255, for the
// passes that only look at fully inked pixels: they visit the set bits
// instead of every pixel. The passes that change the picture keep the bits
// up to date.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/parallel.hpp"

namespace tavrin::ext::backstitch {

class OpaqueBits {
 public:
  // Reads the alpha of every pixel, rows split over workers.
  OpaqueBits(const uint8_t* pixels, int32_t width, int32_t height)
      : width_(width), words_((static_cast<std::size_t>(width) + 63) / 64),
        bits_(words_ * static_cast<std::size_t>(height), 0) {
    ParallelFor(int64_t{height}, FanOut::AllThreads, [&](uint32_t, int64_t begin, int64_t end) {
      for (int64_t y = begin; y < end; ++y) {
        const uint8_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        uint64_t* out = bits_.data() + static_cast<std::size_t>(y) * words_;
        for (int32_t x = 0; x < width; ++x) {
          if (row[static_cast<std::size_t>(x) * 4 + 3] == 255) out[x >> 6] |= uint64_t{1} << (x & 63);
        }
      }
    });
  }

  // Pixel index y * width + x.
  void update(std::size_t index, uint8_t alpha) noexcept {
    const std::size_t y = index / static_cast<std::size_t>(width_), x = index % static_cast<std::size_t>(width_);
    uint64_t& w = bits_[y * words_ + (x >> 6)];
    const uint64_t bit = uint64_t{1} << (x & 63);
    w = alpha == 255 ? (w | bit) : (w & ~bit);
  }

  // Calls fn(x) for every pixel of row y with alpha 255, columns ascending.
  template <class Fn>
  void for_each_in_row(int64_t y, Fn&& fn) const {
    const uint64_t* row = bits_.data() + static_cast<std::size_t>(y) * words_;
    for (std::size_t i = 0; i < words_; ++i) {
      for (uint64_t w = row[i]; w != 0; w &= w - 1) fn(static_cast<int64_t>(i * 64) + __builtin_ctzll(w));
    }
  }

 private:
  int32_t width_;
  std::size_t words_;  // per row
  std::vector<uint64_t> bits_;
};

}  // namespace tavrin::ext::backstitch
