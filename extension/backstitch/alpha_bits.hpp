#pragma once
// Two bits per pixel of an RGBA picture: alpha 255, and alpha not 0. The
// passes that match pixel patterns by alpha read these instead of the
// picture (a few MB that stay in cache instead of 4 bytes a pixel) and visit
// only the pixels of alpha 255; the passes that change the picture keep the
// bits up to date.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/parallel.hpp"

namespace tavrin::ext::backstitch {

class AlphaBits {
 public:
  // Reads the alpha of every pixel, rows split over workers.
  AlphaBits(const uint8_t* pixels, int32_t width, int32_t height)
      : width_(width), words_((static_cast<std::size_t>(width) + 63) / 64),
        opaque_(words_ * static_cast<std::size_t>(height), 0), nonzero_(opaque_.size(), 0) {
    ParallelFor(int64_t{height}, FanOut::AllThreads, [&](uint32_t, int64_t begin, int64_t end) {
      for (int64_t y = begin; y < end; ++y) {
        const uint8_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        const std::size_t first = static_cast<std::size_t>(y) * words_;
        for (int32_t x = 0; x < width; ++x) {
          const uint8_t a = row[static_cast<std::size_t>(x) * 4 + 3];
          const uint64_t bit = uint64_t{1} << (x & 63);
          if (a == 255) opaque_[first + (x >> 6)] |= bit;
          if (a != 0) nonzero_[first + (x >> 6)] |= bit;
        }
      }
    });
  }

  // For pixels inside the picture.
  bool opaque(int64_t x, int64_t y) const noexcept { return test(opaque_, x, y); }
  bool nonzero(int64_t x, int64_t y) const noexcept { return test(nonzero_, x, y); }

  // The pixel y * width + x now has this alpha.
  void update(std::size_t index, uint8_t alpha) noexcept {
    const std::size_t y = index / static_cast<std::size_t>(width_), x = index % static_cast<std::size_t>(width_);
    const std::size_t i = y * words_ + (x >> 6);
    const uint64_t bit = uint64_t{1} << (x & 63);
    opaque_[i] = alpha == 255 ? (opaque_[i] | bit) : (opaque_[i] & ~bit);
    nonzero_[i] = alpha != 0 ? (nonzero_[i] | bit) : (nonzero_[i] & ~bit);
  }

  // Calls fn(x) for every pixel of row y with alpha 255, columns ascending.
  template <class Fn>
  void for_each_opaque_in_row(int64_t y, Fn&& fn) const {
    const uint64_t* row = opaque_.data() + static_cast<std::size_t>(y) * words_;
    for (std::size_t i = 0; i < words_; ++i) {
      for (uint64_t w = row[i]; w != 0; w &= w - 1) fn(static_cast<int64_t>(i * 64) + __builtin_ctzll(w));
    }
  }

 private:
  bool test(const std::vector<uint64_t>& plane, int64_t x, int64_t y) const noexcept {
    return (plane[static_cast<std::size_t>(y) * words_ + static_cast<std::size_t>(x >> 6)] >> (x & 63)) & 1;
  }

  int32_t width_;
  std::size_t words_;  // per row
  std::vector<uint64_t> opaque_, nonzero_;
};

}  // namespace tavrin::ext::backstitch
