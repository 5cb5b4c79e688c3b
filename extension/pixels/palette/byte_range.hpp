#pragma once
// Caller memory as address ranges, to refuse buffers that overlap.
#include <cstdint>

namespace tavrin::ext::palette {

struct ByteRange {
  uintptr_t begin = 0;
  uintptr_t end = 0;  // one past the last byte; begin == end is empty

  static ByteRange Of(const void* p, uint64_t bytes) noexcept {
    const auto b = reinterpret_cast<uintptr_t>(p);
    return {b, b + static_cast<uintptr_t>(bytes)};
  }
  // The range does not run past the end of the address space.
  bool fits() const noexcept { return end >= begin; }
  bool empty() const noexcept { return begin == end; }
  bool overlaps(const ByteRange& o) const noexcept {
    return !empty() && !o.empty() && begin < o.end && o.begin < end;
  }
};

}  // namespace tavrin::ext::palette
