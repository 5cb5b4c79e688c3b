#pragma once
// A block of zeroed bytes that a buffer and the surfaces showing it hold
// together (buffer_set_surface_shared), copy on write: before the buffer
// changes its bytes the surfaces showing them take copies of their own, and
// a surface about to change its pixels does the same, so sharing is never
// seen except as a copy not made. The buffer keeps its block, and with it
// its address.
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

// The bytes of buffer b as a block another holder may keep. Raises rt::Error
// naming op for a missing buffer.
SharedBlock buffer_share_block(Buffer b, const char* op);
// The bytes of buffer b for reading only: nothing parts from them
// (buffer_get_address lets the surfaces part first). Raises as above.
const uint8_t* buffer_bytes(Buffer b, const char* op);

// Called by a buffer about to change a block that others hold too: the
// graphics runtime's surfaces showing it take copies of their own. A buffer
// whose block is still held after it goes on with a copy itself.
using PartFromBlock = void (*)(const ByteBlock* block);
void set_part_from_block(PartFromBlock part);

}  // namespace rt::detail
