// The grid detection exports on arbitrary request blocks: sizes, counts,
// settings and flags come from the input (sizes bounded so that the buffers
// the block points to can be made to fit, as the caller guarantees), the
// pixels and mask from the rest. No call may crash, hang or touch memory
// outside its buffers, and a failed call leaves every output as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/grid.h"
#include "core/args.hpp"
#include "ruled_page.hpp"

namespace {

// Runs one grid estimate on a block built from the input. The order of the reads fixes what each
// input byte means, so moving or adding a read gives saved inputs a different meaning.
void grid_image(Reader& in) {
  const int w = 1 + in.byte() % 48, h = 1 + in.byte() % 48;
  // Both counts run from -1 to 48, so zero and negative grids are tried as well as ones finer than
  // the picture.
  const int cols = int(in.byte() % 50) - 1, rows = int(in.byte() % 50) - 1;
  // When the selecting byte is a multiple of 4 the setting is a raw double, which can be NaN,
  // infinite or huge; otherwise it is scaled into 0 to 0.6.
  const double bias = in.byte() % 4 == 0 ? in.f64() : in.byte() / 255.0 * 0.6;
  const double weight = in.byte() % 4 == 0 ? in.f64() : in.byte() / 64.0;
  const int flags = in.byte() & 15;
  const bool withMask = in.byte() % 2 == 0;
  const std::size_t px = std::size_t(w) * h;
  std::vector<uint8_t> src(px * 4), mask(px * 4);
  for (uint8_t& b : src) b = in.byte();
  // Only the alpha byte of a mask pixel is set: 250 to 255 when the first byte divides by 3, else
  // 0. The colour bytes stay 0.
  for (std::size_t i = 0; i < px; ++i) mask[i * 4 + 3] = in.byte() % 3 == 0 ? uint8_t(250 + in.byte() % 6) : 0;
  // Counts below 1 are sized as 1, so the buffers are never empty: -1 columns by 5 rows still
  // gives 5 cells.
  const std::size_t cells = std::size_t(std::max(cols, 1)) * std::max(rows, 1);
  std::vector<uint8_t> grid(px * 4, 7), cell(px * 4, 7), dst(cells * 4, 7), green(px * 4, 7);
  std::vector<int32_t> cx(px, 7), cy(px, 7);
  std::vector<unsigned char> segments(4 + 96 * cells, 7);
  std::vector<unsigned char> geometry(TAVRIN_GRID_GEOMETRY_SIZE(std::max(rows, 1) + 1, std::max(cols, 1) + 1), 7);
  const bool pointer = (flags & TAVRIN_GRID_FLAG_POINTER_MODE) != 0;
  // Without the pointer flag the pixels lie inside the block after the fixed fields, so the block
  // grows by 4 bytes a pixel.
  std::vector<unsigned char> block(pointer ? TAVRIN_GRID_ESTIMATE_SIZE : TAVRIN_GRID_ESTIMATE_INLINE_PIXELS + px * 4);
  tavrin::ext::Block b(block.data());
  const auto addr = [](const void* q) { return uint64_t(reinterpret_cast<uintptr_t>(q)); };
  b.set_i32(TAVRIN_GRID_ESTIMATE_IMAGE_WIDTH, w);
  b.set_i32(TAVRIN_GRID_ESTIMATE_IMAGE_HEIGHT, h);
  b.set_i32(TAVRIN_GRID_ESTIMATE_GRID_COLUMNS, cols);
  b.set_i32(TAVRIN_GRID_ESTIMATE_GRID_ROWS, rows);
  b.set_f64(TAVRIN_GRID_ESTIMATE_GRID_BIAS, bias);
  b.set_f64(TAVRIN_GRID_ESTIMATE_CENTER_WEIGHT, weight);
  b.set_u64(TAVRIN_GRID_ESTIMATE_GRID_OVERLAY, addr(grid.data()));
  b.set_u64(TAVRIN_GRID_ESTIMATE_CELL_OVERLAY, addr(cell.data()));
  b.set_u64(TAVRIN_GRID_ESTIMATE_DST_PIXELS, addr(dst.data()));
  b.set_u64(TAVRIN_GRID_ESTIMATE_BACK_STITCH_MASK, withMask ? addr(mask.data()) : 0);
  b.set_u64(TAVRIN_GRID_ESTIMATE_CELL_INDEX_X, addr(cx.data()));
  b.set_u64(TAVRIN_GRID_ESTIMATE_CELL_INDEX_Y, addr(cy.data()));
  b.set_u64(TAVRIN_GRID_ESTIMATE_SEGMENTS_OUT, addr(segments.data()));
  b.set_i32(TAVRIN_GRID_ESTIMATE_FLAGS, flags);
  if (pointer) {
    b.set_u64(TAVRIN_GRID_ESTIMATE_SOURCE_PIXELS, addr(src.data()));
    b.set_u64(TAVRIN_GRID_ESTIMATE_GEOMETRY_OUT, addr(geometry.data()));
    // The stated size is the true one or up to 2 bytes less, never more, so a write past the
    // buffer cannot be excused by the block.
    b.set_i32(TAVRIN_GRID_ESTIMATE_GEOMETRY_BYTES, int32_t(geometry.size()) - int32_t(in.byte() % 3));
    b.set_u64(TAVRIN_GRID_ESTIMATE_GREEN_OVERLAY, addr(green.data()));
    b.set_u64(TAVRIN_GRID_ESTIMATE_GREEN_OVERLAY_BYTES, green.size());
  } else {
    std::memcpy(block.data() + TAVRIN_GRID_ESTIMATE_INLINE_PIXELS, src.data(), src.size());
  }
  const std::vector<uint8_t> dstBefore = dst;
  // Any result but 1 counts as a failure and must leave dst at its fill of 7; after a 1 its
  // content is not checked.
  if (EstimateGridImage(block.data()) != 1.0 && dst != dstBefore) std::abort();
}

// Noise of two shades, or a drawn ruled page (its crop most often the whole
// picture, else any, partly outside it too).
void stitch_and_borders(Reader& in, bool drawn) {
  int w, h;
  std::vector<uint8_t> px;
  int crop[4];
  if (drawn) {
    RuledPage page = DrawRuledPage(in, 4, 8, 160);
    w = page.width, h = page.height, px = std::move(page.pixels);
    const bool whole = in.byte() % 2 == 0;
    // Even entries are bounded by the width and odd ones by the height, from -4 to 3 past the
    // side: a width of 100 gives -4 to 103. The bytes are read even if the whole picture then
    // replaces them.
    for (int i = 0; i < 4; ++i) crop[i] = int(in.byte() % ((i % 2 ? h : w) + 8)) - 4;
    if (whole) crop[0] = crop[1] = 0, crop[2] = w, crop[3] = h;
  } else {
    w = 1 + in.byte() % 64, h = 1 + in.byte() % 64;
    px.resize(std::size_t(w) * h * 4);
    // Each channel, alpha included, picks its shade separately, so pixels may be coloured and not
    // just dark or light.
    for (uint8_t& b : px) b = in.byte() % 4 == 0 ? 20 : 240;
    for (int& c : crop) c = int(in.byte() % 70) - 3;
  }
  unsigned char block[TAVRIN_GRID_STITCH_SIZE] = {};
  tavrin::ext::Block b(block);
  b.set_u64(TAVRIN_GRID_STITCH_IMAGE_PIXELS, uint64_t(reinterpret_cast<uintptr_t>(px.data())));
  b.set_i32(TAVRIN_GRID_STITCH_IMAGE_WIDTH, w);
  b.set_i32(TAVRIN_GRID_STITCH_IMAGE_HEIGHT, h);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_X, crop[0]);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_Y, crop[1]);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_WIDTH, crop[2]);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_HEIGHT, crop[3]);
  EstimateStitchCount(block, TAVRIN_GRID_BLOCK_MODE, TAVRIN_GRID_STITCH_SIZE);
  // The same picture again with the pixel pointer passed directly: width and pixel count take the
  // place of the block mode and block size.
  EstimateStitchCount(px.data(), w, double(w) * h);
  unsigned char borders[TAVRIN_GRID_BORDERS_SIZE] = {};
  tavrin::ext::Block bb(borders);
  bb.set_u64(TAVRIN_GRID_BORDERS_IMAGE_PIXELS, uint64_t(reinterpret_cast<uintptr_t>(px.data())));
  bb.set_i32(TAVRIN_GRID_BORDERS_IMAGE_WIDTH, w);
  bb.set_i32(TAVRIN_GRID_BORDERS_IMAGE_HEIGHT, h);
  // The last argument runs from -20 to 235 here, so negative values are covered; the direct call
  // below keeps to 0 to 29.
  EstimateBorders(borders, TAVRIN_GRID_BLOCK_MODE, TAVRIN_GRID_BORDERS_SIZE, int(in.byte()) - 20);
  EstimateBorders(px.data(), w, double(w) * h, in.byte() % 30);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Reader in{data, size};
  const uint8_t mode = in.byte();
  // Even modes take the grid estimate; of the odd ones, 1, 5, 9 use noise and 3, 7, 11 a drawn
  // page.
  if (mode % 2 == 0) grid_image(in);
  else stitch_and_borders(in, mode % 4 == 3);
  return 0;
}
