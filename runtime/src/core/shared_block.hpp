#pragma once
// A block of zeroed bytes that a buffer and the surfaces showing it hold
// together (buffer_set_surface_shared): whichever holder is about to change
// the bytes while another still holds them goes on with a copy of its own
// (copy on write), so sharing is never seen except as a copy not made.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "rt/handles.hpp"
#include "zeroed_allocator.hpp"

namespace rt::detail {

using ByteBlock = ZeroedVector<uint8_t>;
using SharedBlock = std::shared_ptr<ByteBlock>;

// A new block holding the first n bytes of from (n at most its size). Raises
// std::bad_alloc when memory runs out.
inline SharedBlock copy_block(const ByteBlock& from, std::size_t n) {
  auto to = std::make_shared<ByteBlock>();
  to->resize(n);  // calloc's zeros, not written element by element
  if (n > 0) std::memcpy(to->data(), from.data(), n);
  return to;
}

// The bytes of buffer b as a block another holder may keep: b copies them
// before its next change. Raises rt::Error naming op for a missing buffer.
SharedBlock buffer_share_block(Buffer b, const char* op);
// The bytes of buffer b for reading only, copying nothing (buffer_get_address
// takes the block for the buffer alone first). Raises as above.
const uint8_t* buffer_bytes(Buffer b, const char* op);

}  // namespace rt::detail
