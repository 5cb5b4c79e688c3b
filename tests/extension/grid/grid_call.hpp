/*
 * Owns the source picture and the output buffers, and turns them into the parameter block that the
 * estimate reads. The constructor sizes the buffers from the picture and the cell counts; a test
 * then adjusts flags, weights or mask, calls run(), and reads the results through the accessors.
 * Because the block holds raw addresses into the vectors, a buffer must not be resized between
 * params() and the call that uses it.
 */
#pragma once
// One EstimateGridImage call with every buffer it writes, in pointer mode
// with geometry and green overlay (as chart capture sends it) or inline.
#include <cstring>
#include <vector>

#include "extension/grid/fixtures.hpp"

namespace tavrin::test {

struct GridCall {
  Image source;
  int columns, rows;
  double gridBias = 0.25 * 0.45, centerWeight = 0.13 * 3;
  int flags = TAVRIN_GRID_FLAGS_CAPTURE;
  std::vector<uint8_t> gridOverlay, cellOverlay, dst, mask, green;
  std::vector<int32_t> cellX, cellY;
  std::vector<unsigned char> segments, geometry, block;
  bool withMask = false, withSegments = true;
  int geometryBytes = 0;

  // The pixel count comes from source because src has already been moved from.
  GridCall(Image src, int cols, int rws) : source(std::move(src)), columns(cols), rows(rws) {
    const std::size_t px = std::size_t(source.width) * source.height;
    // Outputs start with a pattern, so tests see what was written.
    gridOverlay.assign(px * 4, 7);
    cellOverlay.assign(px * 4, 7);
    dst.assign(std::size_t(cols) * rws * 4, 7);
    // Unlike the other buffers, the mask is also an input, so it starts at alpha 0, meaning
    // nothing marked.
    mask.assign(px * 4, 0);
    green.assign(px * 4, 7);
    cellX.assign(px, 7);
    cellY.assign(px, 7);
    // Room for 4 bytes plus 96 per cell: 2 x 3 cells take 580 bytes.
    segments.assign(4 + 24 * std::size_t(4) * cols * rws, 7);
    geometryBytes = TAVRIN_GRID_GEOMETRY_SIZE(rws + 1, cols + 1);
    // The 8 bytes beyond geometryBytes are not announced to the call, so a write past the stated
    // size changes their pattern.
    geometry.assign(std::size_t(geometryBytes) + 8, 7);
  }

  // Rebuilds the block from the current fields; the returned pointer is good only until the next
  // params() or run().
  unsigned char* params() {
    const bool pointer = (flags & TAVRIN_GRID_FLAG_POINTER_MODE) != 0;
    block.assign(pointer ? TAVRIN_GRID_ESTIMATE_SIZE : TAVRIN_GRID_ESTIMATE_INLINE_PIXELS + source.rgba.size(), 0);
    ext::Block b(block.data());
    const auto addr = [](const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); };
    b.set_i32(TAVRIN_GRID_ESTIMATE_IMAGE_WIDTH, source.width);
    b.set_i32(TAVRIN_GRID_ESTIMATE_IMAGE_HEIGHT, source.height);
    b.set_i32(TAVRIN_GRID_ESTIMATE_GRID_COLUMNS, columns);
    b.set_i32(TAVRIN_GRID_ESTIMATE_GRID_ROWS, rows);
    b.set_f64(TAVRIN_GRID_ESTIMATE_GRID_BIAS, gridBias);
    b.set_f64(TAVRIN_GRID_ESTIMATE_CENTER_WEIGHT, centerWeight);
    b.set_u64(TAVRIN_GRID_ESTIMATE_GRID_OVERLAY, addr(gridOverlay.data()));
    b.set_u64(TAVRIN_GRID_ESTIMATE_CELL_OVERLAY, addr(cellOverlay.data()));
    b.set_u64(TAVRIN_GRID_ESTIMATE_DST_PIXELS, addr(dst.data()));
    // Marks have no effect until withMask is set, since the call otherwise gets a zero address.
    b.set_u64(TAVRIN_GRID_ESTIMATE_BACK_STITCH_MASK, withMask ? addr(mask.data()) : 0);
    b.set_u64(TAVRIN_GRID_ESTIMATE_CELL_INDEX_X, addr(cellX.data()));
    b.set_u64(TAVRIN_GRID_ESTIMATE_CELL_INDEX_Y, addr(cellY.data()));
    b.set_u64(TAVRIN_GRID_ESTIMATE_SEGMENTS_OUT, withSegments ? addr(segments.data()) : 0);
    b.set_i32(TAVRIN_GRID_ESTIMATE_FLAGS, flags);
    // Inline mode passes no geometry or green address, so those buffers keep their pattern.
    if (pointer) {
      b.set_u64(TAVRIN_GRID_ESTIMATE_SOURCE_PIXELS, addr(source.rgba.data()));
      b.set_u64(TAVRIN_GRID_ESTIMATE_GEOMETRY_OUT, addr(geometry.data()));
      b.set_i32(TAVRIN_GRID_ESTIMATE_GEOMETRY_BYTES, geometryBytes);
      b.set_u64(TAVRIN_GRID_ESTIMATE_GREEN_OVERLAY, addr(green.data()));
      b.set_u64(TAVRIN_GRID_ESTIMATE_GREEN_OVERLAY_BYTES, green.size());
    } else {
      std::memcpy(block.data() + TAVRIN_GRID_ESTIMATE_INLINE_PIXELS, source.rgba.data(), source.rgba.size());
    }
    return block.data();
  }

  double run() { return EstimateGridImage(params()); }

  // Everything the call may write, to compare before and after.
  std::vector<uint8_t> outputs() const {
    std::vector<uint8_t> all;
    for (const auto* v : {&gridOverlay, &cellOverlay, &dst, &mask, &green}) all.insert(all.end(), v->begin(), v->end());
    for (const auto* v : {&cellX, &cellY}) {
      const auto* p = reinterpret_cast<const uint8_t*>(v->data());
      all.insert(all.end(), p, p + v->size() * 4);
    }
    for (const auto* v : {&segments, &geometry}) all.insert(all.end(), v->begin(), v->end());
    return all;
  }

  int32_t geometry_at(std::size_t offset) const { return ext::block_get<int32_t>(geometry.data(), offset); }
  // Three lists of rows + 1 entries come first, then three of columns + 1; which runs from 0 to 5.
  // With 15 columns and 3 rows, list 3 starts at entry 12, byte 48 of the lists, and has 16
  // entries.
  std::vector<int32_t> geometry_list(int which) const {
    const int h = rows + 1, v = columns + 1;
    const std::size_t starts[6] = {0, std::size_t(h), std::size_t(2 * h), std::size_t(3 * h), std::size_t(3 * h + v),
                                   std::size_t(3 * h + 2 * v)};
    const int len = which < 3 ? h : v;
    std::vector<int32_t> out;
    for (int i = 0; i < len; ++i) out.push_back(geometry_at(TAVRIN_GRID_GEOMETRY_LISTS + 4 * (starts[which] + i)));
    return out;
  }
  // dst holds one RGBA pixel per cell, row by row: with 10 columns, cell (2, 1) starts at byte 48.
  Rgb cell_colour(int c, int r) const {
    const uint8_t* p = dst.data() + (std::size_t(r) * columns + c) * 4;
    return {p[0], p[1], p[2]};
  }
  uint8_t cell_alpha(int c, int r) const { return dst[(std::size_t(r) * columns + c) * 4 + 3]; }
  // Takes picture pixels, not cells; x and y must lie inside source.
  void mark(int x, int y, uint8_t alpha) {
    uint8_t* p = mask.data() + (std::size_t(y) * source.width + x) * 4;
    p[0] = 255;
    p[1] = 235;
    p[2] = 30;
    p[3] = alpha;
  }
};

}  // namespace tavrin::test
