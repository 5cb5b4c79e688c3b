#pragma once
// Layers repacked by full stitch: the quarter-stitch layer as four 32-bit
// colours per stitch (TL, TR, BL, BR), the back-stitch layer as one block of
// 8 x 8 32-bit pixels per stitch. Each call makes a new buffer, which the
// caller frees; the layer is only read.
#include "rt/handles.hpp"

namespace tavrin {

// 16 x (w / 2) x (h / 2) bytes; records in row-major stitch order. A quarter
// outside an odd-sized layer reads 0.
rt::Buffer create_packed_partial_stitch_buffer(rt::Buffer layer, int w, int h);
// 256 x ceil(w / 8) x ceil(h / 8) bytes; pixels outside the layer read 0.
rt::Buffer create_packed_back_stitch_buffer(rt::Buffer layer, int w, int h);

}  // namespace tavrin
