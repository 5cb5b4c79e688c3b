#pragma once
// Counts of 32-bit values within one block, kept in order of first
// appearance. Made once per worker with room for 64 values, grown when a block
// holds more, emptied in constant time for every block.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixels/resample/job.hpp"

namespace tavrin::ext::resample {

class CountingMap {
 public:
  CountingMap() { rehash(128); }

  void clear() noexcept {
    count_ = 0;
    if (++generation_ == 0) {  // the stamps wrapped: forget them all
      for (Slot& slot : slots_) slot.stamp = 0;
      generation_ = 1;
    }
  }

  void add(uint32_t value) {
    std::size_t at = hash(value);
    for (;;) {
      Slot& slot = slots_[at];
      if (slot.stamp != generation_) break;
      if (slot.value == value) {
        ++counts_[slot.entry];
        return;
      }
      at = (at + 1) & mask_;
    }
    if (count_ == values_.size()) {
      values_.push_back(0);
      counts_.push_back(0);
    }
    slots_[at] = Slot{generation_, value, static_cast<uint32_t>(count_)};
    values_[count_] = value;
    counts_[count_] = 1;
    ++count_;
    if (2 * count_ > slots_.size()) rehash(2 * slots_.size());
  }

  // Entries in order of first appearance since the last clear().
  std::size_t size() const noexcept { return count_; }
  uint32_t value(std::size_t i) const noexcept { return values_[i]; }
  uint32_t count(std::size_t i) const noexcept { return counts_[i]; }

  // The entry whose count is strictly greater than every count before it:
  // the highest count, the first seen among equals. The map must not be empty.
  std::size_t most_frequent() const noexcept {
    std::size_t best = 0;
    for (std::size_t i = 1; i < count_; ++i)
      if (counts_[i] > counts_[best]) best = i;
    return best;
  }

 private:
  std::size_t hash(uint32_t v) const noexcept {
    return static_cast<std::size_t>((v * 0x9E3779B1u) >> shift_) & mask_;
  }

  void rehash(std::size_t slots) {
    slots_.assign(slots, Slot{});
    mask_ = slots - 1;
    shift_ = 32;
    for (std::size_t s = slots; s > 1; s >>= 1) --shift_;
    generation_ = 1;
    for (std::size_t e = 0; e < count_; ++e) {
      std::size_t at = hash(values_[e]);
      while (slots_[at].stamp == generation_) at = (at + 1) & mask_;
      slots_[at] = Slot{generation_, values_[e], static_cast<uint32_t>(e)};
    }
  }

  // A slot is in use when its stamp is the current generation.
  struct Slot {
    uint32_t stamp = 0, value = 0, entry = 0;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> values_, counts_;  // per entry, first-seen order
  std::size_t count_ = 0;
  std::size_t mask_ = 0;
  unsigned shift_ = 32;
  uint32_t generation_ = 1;
};

// Empties the map and counts valueOf(pixel) for every stitch pixel of the
// block in scan order; true when the block passes the stitch test and the map
// is not empty.
template <class ValueOf>
bool CountStitchPixels(const Source& src, int64_t x0, int64_t y0, CountingMap& map, ValueOf valueOf) {
  map.clear();
  uint64_t alpha = 0;
  for (int64_t j = 0; j < src.cell; ++j) {
    const uint8_t* p = src.at(x0, y0 + j);
    for (int64_t i = 0; i < src.cell; ++i, p += 4) {
      alpha += p[3];
      if (p[3] != 0) map.add(valueOf(p));
    }
  }
  return PassesStitchTest(alpha, src.cell) && map.size() != 0;
}

}  // namespace tavrin::ext::resample
