// The colour picker's thread given to the capture click: to the clicked cell
// and every cell of its preview colour, or to the back stitches of the
// clicked colour; either ends with a capture undo step.
#include <cstdint>

#include "capture/assign_thread.hpp"
#include "capture/back_preview.hpp"
#include "capture/back_stitch_colour.hpp"
#include "capture/dmc_cells.hpp"
#include "capture/grid_size.hpp"
#include "capture/undo_history.hpp"
#include "lib/buffers.hpp"
#include "rt/debug.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

bool sized(rt::Buffer b, int64_t bytes) {
  return !b.is_none() && rt::buffer_exists(b) && rt::buffer_get_size(b) == bytes;
}

// The surface, made again at w x h when lost, shows the buffer when the
// buffer holds its pixels.
void show(Owned<rt::Surface>& s, int64_t w, int64_t h, rt::Buffer b) {
  if (!rt::surface_exists(s)) s = rt::surface_create(static_cast<int>(w), static_cast<int>(h));
  const int64_t bytes = int64_t{4} * rt::surface_get_width(s) * rt::surface_get_height(s);
  if (rt::buffer_exists(b) && rt::buffer_get_size(b) >= bytes) rt::buffer_set_surface(b, s, 0);
}

void assign_back_stitches(CaptureRecords rec, CaptureTab& cap, const CapturePicture& p, const CaptureGrid& g,
                          double colour) {
  image_capture_paint_back_stitch_assigned_highlight(rec, cap.imageCapturePaintBackStitchX,
                                                     cap.imageCapturePaintBackStitchY, colour);
  const bool lost = !rt::surface_exists(cap.surfImageCapturePreviewBackStitch);
  if (lost)
    cap.surfImageCapturePreviewBackStitch =
        rt::surface_create(static_cast<int>(8 * g.columns), static_cast<int>(8 * g.rows));
  image_capture_draw_line_segments_to_preview_back(rec, lost);
  const rt::Surface back = cap.surfImageCapturePreviewBackStitch;
  const int64_t backBytes = int64_t{4} * rt::surface_get_width(back) * rt::surface_get_height(back);
  if (!sized(cap.buffImageCapturePreviewBackStitch, backBytes))
    cap.buffImageCapturePreviewBackStitch = rt::buffer_create(backBytes, rt::buffer_fixed, 1);
  rt::buffer_get_surface(cap.buffImageCapturePreviewBackStitch, back, 0);
  if (p.valid) show(cap.surfImageCaptureGreenOverlayStitch, p.width, p.height, cap.buffImageCaptureGreenOverlayStitch);
}

// False, with a debug line, when the click names no cell of the grid or the
// preview is not the grid's.
bool assign_cells(CaptureRecords rec, CaptureTab& cap, const CapturePicture& p, const CaptureGrid& g,
                  double colour) {
  const double x = cap.imageCaptureAddDmcColorX, y = cap.imageCaptureAddDmcColorY;
  if (!(x >= 0 && y >= 0 && x < static_cast<double>(g.columns) && y < static_cast<double>(g.rows)) ||
      !sized(cap.buffImageCapturePreviewMainStitch, g.preview_bytes())) {
    rt::show_debug_message("capture thread: the clicked cell is not in the grid");
    return false;
  }
  // A grid of another size is the grid of another reading: a new one.
  if (!sized(cap.buffImageCaptureDmcStitches, g.preview_bytes())) {
    cap.buffImageCaptureDmcStitches = rt::buffer_create(g.preview_bytes(), rt::buffer_fixed, 1);
    rt::buffer_fill(cap.buffImageCaptureDmcStitches, 0, rt::buffer_u32, kCaptureNoThread, g.preview_bytes());
  }
  const rt::Buffer preview = cap.buffImageCapturePreviewMainStitch, grid = cap.buffImageCaptureDmcStitches;
  const auto cx = static_cast<int64_t>(x), cy = static_cast<int64_t>(y);
  // The preview shows the thread as it is, opaque.
  const double shown = static_cast<double>(0xFF000000u | (static_cast<uint32_t>(static_cast<int64_t>(colour)) & 0xFFFFFFu));
  const double old = buffer_read_xy(preview, cx, cy, g.columns);
  capture_write_dmc_cell(grid, cx, cy, g.columns, colour);
  buffer_write_xy(preview, cx, cy, g.columns, shown);
  for (int64_t row = 0; row < g.rows; ++row)
    for (int64_t col = 0; col < g.columns; ++col)
      if (buffer_read_xy(preview, col, row, g.columns) == old) {
        capture_write_dmc_cell(grid, col, row, g.columns, colour);
        buffer_write_xy(preview, col, row, g.columns, shown);
      }
  image_capture_paint_dmc_assigned_cells(rec);
  show(cap.surfImageCapturePreviewMainStitch, g.columns, g.rows, preview);
  if (p.valid) show(cap.surfImageCaptureRedOverlayStitch, p.width, p.height, cap.buffImageCaptureRedOverlayStitch);
  return true;
}

}  // namespace

void image_capture_assign_dmc_thread(CaptureRecords rec, double threadColour) {
  CaptureTab& cap = rec.capture;
  const CapturePicture p = capture_picture(rec.image);
  const CaptureGrid g = capture_grid(rec.image);
  if (!g.valid) {
    rt::show_debug_message("capture thread: the capture has no grid");
    return;
  }
  // The slots each assignment writes: the step compresses only these.
  uint32_t changed = 0;
  if (cap.imageCaptureTagCellBackStitch) {
    assign_back_stitches(rec, cap, p, g, threadColour);
    changed = (1u << kCaptureSlotBackPreview) | (1u << kCaptureSlotGreenOverlay);
  } else if (assign_cells(rec, cap, p, g, threadColour)) {
    changed = (1u << kCaptureSlotMainPreview) | (1u << kCaptureSlotRedOverlay) | (1u << kCaptureSlotDmcStitches);
  } else {
    return;
  }
  image_capture_add_buffer_to_undo_redo_list(rec, true, changed);
}

}  // namespace tavrin
