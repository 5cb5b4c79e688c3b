#pragma once
// Number arguments and parameter blocks of the exports.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

namespace tavrin::ext {

// A value no size, count or coordinate check accepts.
inline constexpr int32_t kInvalidInt = std::numeric_limits<int32_t>::min();

// A number argument used as an integer: truncated toward zero. NaN, infinities
// and values outside int32 become kInvalidInt.
inline int32_t arg_int(double v) noexcept {
  if (!std::isfinite(v)) return kInvalidInt;
  double t = std::trunc(v);
  if (t < -2147483648.0 || t > 2147483647.0) return kInvalidInt;
  return static_cast<int32_t>(t);
}

// Unaligned little-endian access to parameter blocks at byte offsets.
template <class T>
inline T block_get(const void* base, std::size_t offset) noexcept {
  static_assert(std::is_trivially_copyable_v<T>);
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(base) + offset, sizeof(T));
  return value;
}

template <class T>
inline void block_put(void* base, std::size_t offset, T value) noexcept {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(static_cast<unsigned char*>(base) + offset, &value, sizeof(T));
}

static_assert(std::endian::native == std::endian::little, "parameter blocks are read in native order");

// A read/write view of one parameter block.
class Block {
 public:
  explicit Block(void* base) noexcept : base_(static_cast<unsigned char*>(base)) {}
  explicit Block(const void* base) noexcept : base_(static_cast<unsigned char*>(const_cast<void*>(base))) {}

  bool null() const noexcept { return base_ == nullptr; }
  uint8_t u8(std::size_t off) const noexcept { return block_get<uint8_t>(base_, off); }
  int32_t i32(std::size_t off) const noexcept { return block_get<int32_t>(base_, off); }
  uint32_t u32(std::size_t off) const noexcept { return block_get<uint32_t>(base_, off); }
  uint64_t u64(std::size_t off) const noexcept { return block_get<uint64_t>(base_, off); }
  double f64(std::size_t off) const noexcept { return block_get<double>(base_, off); }
  // A uint64 address field as a pointer (nullptr for 0).
  template <class T = void>
  T* ptr(std::size_t off) const noexcept {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(u64(off)));
  }

  void set_u8(std::size_t off, uint8_t v) noexcept { block_put(base_, off, v); }
  void set_i32(std::size_t off, int32_t v) noexcept { block_put(base_, off, v); }
  void set_u32(std::size_t off, uint32_t v) noexcept { block_put(base_, off, v); }
  void set_u64(std::size_t off, uint64_t v) noexcept { block_put(base_, off, v); }
  void set_f64(std::size_t off, double v) noexcept { block_put(base_, off, v); }

  unsigned char* data() const noexcept { return base_; }

 private:
  unsigned char* base_;
};

// Pictures whose pixel count reaches 2^31 are refused by every operation.
inline constexpr uint64_t kMaxPixels = (uint64_t{1} << 31) - 1;

// True when width x height is a picture the library accepts (both positive,
// fewer than 2^31 pixels).
inline bool picture_size_ok(int64_t width, int64_t height) noexcept {
  return width > 0 && height > 0 && static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= kMaxPixels;
}

}  // namespace tavrin::ext
