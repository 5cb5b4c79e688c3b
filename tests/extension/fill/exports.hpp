#pragma once
// The fill, wand and polyline exports and the parameter blocks the tests hand
// them.
#include <cstdint>
#include <vector>

#include "api/fill.h"
#include "core/args.hpp"

namespace tavrin::test {

// A parameter block of int32 fields, then optional trailing bytes.
inline std::vector<unsigned char> int_block(std::initializer_list<int32_t> fields,
                                            std::initializer_list<uint8_t> bytes = {}) {
  std::vector<unsigned char> block(fields.size() * 4 + bytes.size());
  ext::Block b(block.data());
  std::size_t off = 0;
  for (int32_t v : fields) {
    b.set_i32(off, v);
    off += 4;
  }
  for (uint8_t v : bytes) b.set_u8(off++, v);
  return block;
}

}  // namespace tavrin::test
