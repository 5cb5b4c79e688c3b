#pragma once
// The fill, wand and polyline exports, called through the library's C
// interface, and the parameter blocks the tests hand them.
#include <cstdint>
#include <vector>

#include "core/args.hpp"

extern "C" {
double FloodFillColor(void* params, void* pixels);
double FloodFillMask(void* params, void* pixels, void* mask);
double FloodFillMaskAll(void* params, void* pixels, void* mask);
double FloodFillMaskErase(void* params, void* mask);
double FloodFillMaskEraseAll(void* params, void* pixels, void* mask);
double MagicWandFloodFillToGrid(void* params, void* pixels, void* regionOut);
double MagicWandDrawSurfaces(void* params, void* grid, void* fillOut, void* outlineOut);
double PaintPolylineToMask(void* params, void* points, void* mask);
}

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
