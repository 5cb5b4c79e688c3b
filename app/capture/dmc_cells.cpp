/*
 * Packs thread colours into DMC grid cells and has the extension library repaint the red overlay
 * from those cells. Writing a cell touches the grid buffer only, so the overlay shows the old
 * state until the repaint runs. The repaint checks its four buffers against the current picture
 * and grid sizes, then hands their addresses over in one parameter block.
 */
#include "capture/dmc_cells.hpp"

#include "api/colour.h"
#include "capture/grid_size.hpp"
#include "ext/block.hpp"
#include "ext/colour.hpp"
#include "lib/buffers.hpp"
#include "rt/debug.hpp"

namespace tavrin {

uint32_t capture_dmc_cell_value(double threadColour) {
  // Going through int64_t drops the fraction and keeps negative input defined before the mask: -1
  // becomes 0xFFFFFF.
  const auto bgr = static_cast<uint32_t>(static_cast<int64_t>(threadColour) & 0xFFFFFF);
  const uint32_t v = 0xFF000000u | bgr;
  // White is not the only colour that meets an empty marker: 0xFFFFFE would give 0xFFFFFFFE, so it
  // is stored as 0xFEFFFFFE and still counts as a thread.
  return capture_dmc_cell_has_thread(v) ? v : (0xFE000000u | bgr);
}

void capture_write_dmc_cell(rt::Buffer grid, int64_t x, int64_t y, int64_t columns, double threadColour) {
  buffer_write_xy(grid, x, y, columns, capture_dmc_cell_value(threadColour));
}

double image_capture_paint_dmc_assigned_cells(CaptureRecords rec) {
  const ImageTab& t = rec.image;
  CaptureTab& cap = rec.capture;
  const CapturePicture p = capture_picture(t);
  const CaptureGrid g = capture_grid(t);
  auto sized = [](rt::Buffer b, int64_t bytes) {
    // The size must match exactly because the block built below carries addresses but no buffer
    // lengths.
    return !b.is_none() && rt::buffer_exists(b) && rt::buffer_get_size(b) == bytes;
  };
  if (!p.valid || !g.valid || !sized(cap.buffImageCaptureRedOverlayStitch, p.bytes()) ||
      !sized(cap.buffImageCaptureCellIndexXStitch, p.bytes()) ||
      !sized(cap.buffImageCaptureCellIndexYStitch, p.bytes()) ||
      !sized(cap.buffImageCaptureDmcStitches, g.preview_bytes())) {
    rt::show_debug_message("paint dmc: a required buffer is missing or the wrong size");
    return -1;
  }
  const Owned<rt::Buffer> block(rt::buffer_create(TAVRIN_COLOUR_PAINT_DMC_SIZE, rt::buffer_fixed, 1));
  ext::put_s32(block, TAVRIN_COLOUR_PAINT_DMC_WIDTH, static_cast<int32_t>(p.width));
  ext::put_s32(block, TAVRIN_COLOUR_PAINT_DMC_HEIGHT, static_cast<int32_t>(p.height));
  ext::put_s32(block, TAVRIN_COLOUR_PAINT_DMC_COLUMNS, static_cast<int32_t>(g.columns));
  ext::put_s32(block, TAVRIN_COLOUR_PAINT_DMC_ROWS, static_cast<int32_t>(g.rows));
  ext::put_address(block, TAVRIN_COLOUR_PAINT_DMC_OVERLAY, rt::buffer_get_address(cap.buffImageCaptureRedOverlayStitch));
  ext::put_address(block, TAVRIN_COLOUR_PAINT_DMC_GRID, rt::buffer_get_address(cap.buffImageCaptureDmcStitches));
  ext::put_address(block, TAVRIN_COLOUR_PAINT_DMC_CELL_X, rt::buffer_get_address(cap.buffImageCaptureCellIndexXStitch));
  ext::put_address(block, TAVRIN_COLOUR_PAINT_DMC_CELL_Y, rt::buffer_get_address(cap.buffImageCaptureCellIndexYStitch));
  // An unbound function ends in the same -1 and message as a refusal by the library.
  const double r = ext_paint_dmc_assigned_cells.bound()
                       ? ext_paint_dmc_assigned_cells(rt::buffer_get_address(block))
                       : -1;
  if (r < 0) rt::show_debug_message("Failed to paint dmc assigned cells");
  return r;
}

}  // namespace tavrin
