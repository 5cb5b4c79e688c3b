/*
 * Repacks a layer's row-major 32-bit pixels so that everything belonging to one full stitch lies
 * together. Both packers check the source against w x h through layer_pixels, take their result
 * buffer from filled, and copy runs of pixels unchanged, so the channel order stays that of the
 * layer. Here w and h count the layer's own pixels, not full stitches.
 */
#include "project/packed_layers.hpp"

#include <cstring>

#include "rt/buffer.hpp"
#include "rt/error.hpp"

namespace tavrin {

namespace {

// The layer's pixels, checked to cover w x h.
const uint8_t* layer_pixels(rt::Buffer layer, int w, int h, const char* who) {
  if (w < 0 || h < 0 || rt::buffer_get_size(layer) < int64_t{4} * w * h) rt::raise(std::string(who) + ": the layer is smaller than its size");
  return static_cast<const uint8_t*>(rt::buffer_get_address(layer));
}

rt::Buffer filled(int64_t size) {
  rt::Buffer out = rt::buffer_create(size, rt::buffer_fixed, 1);
  // The packers write through the raw address, past the buffer's own write calls, so the size in
  // use and the position are set here by hand.
  rt::buffer_mark_written(out, 0, size);
  rt::buffer_seek(out, rt::buffer_seek_start, size);
  return out;
}

}  // namespace

rt::Buffer create_packed_partial_stitch_buffer(rt::Buffer layer, int w, int h) {
  const uint8_t* in = layer_pixels(layer, w, h, "create_packed_partial_stitch_buffer");
  // Division rounds down: a 5 x 5 layer gives 2 x 2 records, and its last column and row are not
  // copied.
  const int64_t cols = w / 2, rows = h / 2;
  rt::Buffer out = filled(16 * cols * rows);
  auto* o = static_cast<uint8_t*>(rt::buffer_get_address(out));
  for (int64_t y = 0; y < rows; ++y)
    for (int64_t x = 0; x < cols; ++x) {
      uint8_t* rec = o + 16 * (y * cols + x);
      // With w = 4, stitch x = 1, y = 0 fills record bytes 16 to 31 from layer bytes 8 to 15 and
      // 24 to 31.
      const int64_t px = 2 * x, py = 2 * y;
      std::memcpy(rec, in + 4 * (py * w + px), 8);            // TL, TR
      std::memcpy(rec + 8, in + 4 * ((py + 1) * w + px), 8);  // BL, BR
    }
  return out;
}

rt::Buffer create_packed_back_stitch_buffer(rt::Buffer layer, int w, int h) {
  const uint8_t* in = layer_pixels(layer, w, h, "create_packed_back_stitch_buffer");
  const int64_t cols = (int64_t{w} + 7) / 8, rows = (int64_t{h} + 7) / 8;
  rt::Buffer out = filled(256 * cols * rows);
  auto* o = static_cast<uint8_t*>(rt::buffer_get_address(out));
  for (int64_t by = 0; by < rows; ++by)
    for (int64_t bx = 0; bx < cols; ++bx) {
      uint8_t* block = o + 256 * (by * cols + bx);
      // The last block of a row may be narrower: w = 10 gives two blocks, and the second copies
      // only 2 pixels (8 bytes) of each row.
      const int64_t sx = 8 * bx, run = std::min<int64_t>(8, w - sx);
      for (int64_t j = 0; j < 8 && 8 * by + j < h; ++j)
        std::memcpy(block + 32 * j, in + 4 * ((8 * by + j) * w + sx), static_cast<std::size_t>(4 * run));
    }
  return out;
}

}  // namespace tavrin
