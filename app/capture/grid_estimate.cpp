/*
 * Runs one grid estimate: it checks the sizes, restores the source surface, readies the output
 * buffers, and passes everything to the extension library in a parameter block. The library writes
 * straight into the capture tab's buffers and into a temporary geometry buffer. When it returns 1,
 * image_capture_grid_results turns both into surfaces and an undo step, so the geometry has to
 * live until then. The buffers must be in place before the block is filled, since the block stores
 * their raw addresses.
 */
#include "capture/grid_estimate.hpp"

#include <array>

#include "capture/grid_results.hpp"
#include "capture/grid_size.hpp"
#include "ext/block.hpp"
#include "ext/grid.hpp"
#include "lib/colour.hpp"
#include "lib/spinner.hpp"
#include "lib/surfaces.hpp"
#include "rt/debug.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

// These are positions in the `sized` array of the estimate below; reordering that array means
// changing them too.
constexpr int kYellowIndex = 0, kBlueIndex = 1;

// Keeps the buffer while it has `bytes` bytes, else takes one of that size
// from the pool or makes one. A mask that came from the pool starts empty.
void prepare(CaptureTab& cap, Owned<rt::Buffer>& b, int index, int64_t bytes) {
  // Another size means the picture changed, so the blue surface goes with its buffer. The failure
  // branch of the estimate does not free that surface, and it would otherwise keep the old
  // dimensions.
  if (rt::buffer_exists(b) && rt::buffer_get_size(b) != bytes) {
    b.reset();
    if (index == kBlueIndex) cap.surfImageCaptureBlueOverlayStitch.reset();
  }
  // A buffer still here has the right size and keeps its contents, so marks already in the yellow
  // mask reach the library.
  if (rt::buffer_exists(b)) return;
  const rt::Buffer pooled = cap.imageCaptureSpareBuffs.take(bytes);
  if (pooled.is_none()) {
    b = rt::buffer_create(bytes, rt::buffer_fixed, 1);
    return;
  }
  b = pooled;
  // Pooled memory may hold an earlier picture's data, and leftovers in the mask would pass for
  // marks. The other five buffers are not cleared here.
  if (index == kYellowIndex) rt::buffer_fill(b, 0, rt::buffer_u32, 0, bytes);
}

}  // namespace

void image_capture_estimate_main_preview_blue_grid_red_cells_exclude_yellow_mask(CaptureRecords rec) {
  const ImageTab& t = rec.image;
  CaptureTab& cap = rec.capture;
  // Cleared first, so that each early return below leaves the flag false.
  cap.imageCaptureEstimateGridSuccess = false;
  const CapturePicture p = capture_picture(t);
  const CaptureGrid g = capture_grid(t);
  if (!p.valid || !g.valid) {
    rt::show_debug_message("Failed to estimate grid image");
    return;
  }
  const int64_t S = p.bytes();

  // This comes before anything is freed, so a missing source leaves the previous previews and
  // overlays in place. It also provides the surface that the copy further down reads.
  if (!surface_restore_from_buffer(cap.surfImageCaptureStitch, p.width, p.height, cap.buffImageCaptureStitch)) {
    rt::show_debug_message("capture estimate: no source image");
    return;
  }

  const LoadingWheelScope spinner(rec.lib);
  // Both settings are taken on a 0 to 1 scale: at 1 the bias is 0.45 and the weight 3. Setting 3
  // is read again in image_capture_grid_results as the argument for merging colours, so a change
  // to its range affects both places.
  const double bias = map_range(t.imageCaptureGridCellValue[2], 0, 1, 0, 0.45);
  const double weight = map_range(t.imageCaptureGridCellValue[3], 0, 1, 0, 3);

  // The red, yellow and green surfaces are kept for the results to refill
  // when they have the picture's size; a failed estimate frees them.
  cap.surfImageCapturePreviewMainStitch.reset();
  // The old previews and segments are released before the new ones are made, so both sets are not
  // held at once. After a failed estimate the new buffers exist but have no preview surfaces.
  cap.buffImageCapturePreviewMainStitch.reset();
  cap.surfImageCapturePreviewBackStitch.reset();
  cap.buffImageCapturePreviewBackStitch.reset();
  cap.buffImageCaptureBackStitchSegments.reset();

  const std::array<Owned<rt::Buffer>*, 6> sized = {
      &cap.buffImageCaptureYellowOverlayStitch, &cap.buffImageCaptureBlueOverlayStitch,
      &cap.buffImageCaptureCellIndexXStitch,    &cap.buffImageCaptureCellIndexYStitch,
      &cap.buffImageCaptureRedOverlayStitch,    &cap.buffImageCaptureGreenOverlayStitch};
  for (int i = 0; i < 6; ++i) prepare(cap, *sized[static_cast<size_t>(i)], i, S);

  // For a grid of 100 x 80 there are 8000 cells: 32000 bytes for the main preview, 2048000 for the
  // back preview (8 x 8 pixels a cell) and 768004 for the segments.
  cap.buffImageCapturePreviewMainStitch = rt::buffer_create(g.preview_bytes(), rt::buffer_fixed, 1);
  cap.buffImageCapturePreviewBackStitch = rt::buffer_create(g.back_preview_bytes(), rt::buffer_fixed, 1);
  cap.buffImageCaptureBackStitchSegments = rt::buffer_create(g.segment_bytes(), rt::buffer_fixed, 1);

  // `source` only borrows a handle. When the capture buffer is missing or has another size, `copy`
  // owns the pixels read back from the surface and must outlive the library call.
  rt::Buffer source = cap.buffImageCaptureStitch;
  Owned<rt::Buffer> copy;
  if (!rt::buffer_exists(source) || rt::buffer_get_size(source) != S) {
    copy = rt::buffer_create(S, rt::buffer_fixed, 1);
    rt::buffer_get_surface(copy, cap.surfImageCaptureStitch, 0);
    source = copy;
  }

  // Declared outside the block's scope because the results step reads it after the call. A 100 x
  // 80 grid has 101 + 81 lines, so it takes 16 + 12 * 182 = 2200 bytes.
  const Owned<rt::Buffer> geometry(rt::buffer_create(g.geometry_bytes(), rt::buffer_fixed, 1));
  double r = 0;
  {
    const Owned<rt::Buffer> block(rt::buffer_create(TAVRIN_GRID_ESTIMATE_SIZE, rt::buffer_fixed, 1));
    auto address = [](rt::Buffer b) { return rt::buffer_get_address(b); };
    ext::put_s32(block, TAVRIN_GRID_ESTIMATE_IMAGE_WIDTH, static_cast<int32_t>(p.width));
    ext::put_s32(block, TAVRIN_GRID_ESTIMATE_IMAGE_HEIGHT, static_cast<int32_t>(p.height));
    ext::put_s32(block, TAVRIN_GRID_ESTIMATE_GRID_COLUMNS, static_cast<int32_t>(g.columns));
    ext::put_s32(block, TAVRIN_GRID_ESTIMATE_GRID_ROWS, static_cast<int32_t>(g.rows));
    ext::put_f64(block, TAVRIN_GRID_ESTIMATE_GRID_BIAS, bias);
    ext::put_f64(block, TAVRIN_GRID_ESTIMATE_CENTER_WEIGHT, weight);
    ext::put_address(block, TAVRIN_GRID_ESTIMATE_GRID_OVERLAY, address(cap.buffImageCaptureBlueOverlayStitch));
    ext::put_address(block, TAVRIN_GRID_ESTIMATE_CELL_OVERLAY, address(cap.buffImageCaptureRedOverlayStitch));
    ext::put_address(block, TAVRIN_GRID_ESTIMATE_DST_PIXELS, address(cap.buffImageCapturePreviewMainStitch));
    ext::put_address(block, TAVRIN_GRID_ESTIMATE_BACK_STITCH_MASK, address(cap.buffImageCaptureYellowOverlayStitch));
    ext::put_address(block, TAVRIN_GRID_ESTIMATE_CELL_INDEX_X, address(cap.buffImageCaptureCellIndexXStitch));
    ext::put_address(block, TAVRIN_GRID_ESTIMATE_CELL_INDEX_Y, address(cap.buffImageCaptureCellIndexYStitch));
    ext::put_address(block, TAVRIN_GRID_ESTIMATE_SEGMENTS_OUT, address(cap.buffImageCaptureBackStitchSegments));
    ext::put_s32(block, TAVRIN_GRID_ESTIMATE_FLAGS, TAVRIN_GRID_FLAGS_CAPTURE);
    ext::put_address(block, TAVRIN_GRID_ESTIMATE_SOURCE_PIXELS, address(source));
    ext::put_address(block, TAVRIN_GRID_ESTIMATE_GEOMETRY_OUT, address(geometry));
    ext::put_s32(block, TAVRIN_GRID_ESTIMATE_GEOMETRY_BYTES, static_cast<int32_t>(g.geometry_bytes()));
    ext::put_address(block, TAVRIN_GRID_ESTIMATE_GREEN_OVERLAY, address(cap.buffImageCaptureGreenOverlayStitch));
    // Passed as 64 bits because S can reach almost 2^33 bytes, while the geometry size is at most
    // 12040 for a 500 x 500 grid and fits an s32.
    ext::put_u64(block, TAVRIN_GRID_ESTIMATE_GREEN_OVERLAY_BYTES, static_cast<uint64_t>(S));
    // If the function is not bound, r stays 0 and the failure branch runs.
    if (ext_estimate_grid_image.bound()) r = ext_estimate_grid_image(rt::buffer_get_address(block));
  }
  // The picture copy is no longer needed, so its memory is returned before the results step makes
  // its surfaces.
  copy.reset();

  cap.imageCaptureEstimateGridSuccess = r == 1;
  if (cap.imageCaptureEstimateGridSuccess) {
    image_capture_grid_results(rec, geometry);
  } else {
    rt::show_debug_message("Failed to estimate grid image");
    // Cleared in place: the next step must record it, not keep its old frame.
    rt::buffer_fill(cap.buffImageCaptureGreenOverlayStitch, 0, rt::buffer_u32, 0, S);
    cap.imageCaptureUnrecordedSlots |= 1u << kCaptureSlotGreenOverlay;
    cap.surfImageCaptureYellowOverlayStitch.reset();
    cap.surfImageCaptureRedOverlayStitch.reset();
    cap.surfImageCaptureGreenOverlayStitch.reset();
  }
}

}  // namespace tavrin
