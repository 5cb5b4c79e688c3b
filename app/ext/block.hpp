#pragma once
// Writes parameter blocks for the extension library into runtime buffers, at
// the offsets of api/<family>.h.
#include <cstdint>

#include "rt/buffer.hpp"

namespace tavrin::ext {

inline void put_u8(rt::Buffer b, int64_t offset, uint32_t v) { rt::buffer_poke(b, offset, rt::buffer_u8, v); }
inline void put_s32(rt::Buffer b, int64_t offset, int32_t v) { rt::buffer_poke(b, offset, rt::buffer_s32, v); }
inline void put_u32(rt::Buffer b, int64_t offset, uint32_t v) { rt::buffer_poke(b, offset, rt::buffer_u32, v); }
inline void put_u64(rt::Buffer b, int64_t offset, uint64_t v) { rt::buffer_poke(b, offset, rt::buffer_u64, v); }
inline void put_f64(rt::Buffer b, int64_t offset, double v) { rt::buffer_poke(b, offset, rt::buffer_f64, v); }
// An address field: the address of another buffer's first byte (0 for none).
inline void put_address(rt::Buffer b, int64_t offset, const void* address) {
  put_u64(b, offset, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address)));
}

}  // namespace tavrin::ext
