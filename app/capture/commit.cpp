// The end of a capture: the chart preview becomes the full-stitch layer, the
// quarter-stitch layer starts empty and the back-stitch preview, drawn again
// from the segment list, becomes the back-stitch layer; one image undo step.
#include <cstdint>

#include "capture/back_preview.hpp"
#include "capture/pending.hpp"
#include "image/image_state.hpp"
#include "image/undo_history.hpp"
#include "lib/surfaces.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

void image_capture_rebuild_surfaces_using_preview_surfaces(CaptureRecords rec) {
  ImageTab& t = rec.image;
  CaptureTab& cap = rec.capture;
  const double cv = t.imageCaptureGridCellValue[0], rv = t.imageCaptureGridCellValue[1];
  // A grid the wizard cannot have made: nothing to write.
  if (!(cv >= 1 && rv >= 1 && cv * rv < 2147483648.0 / 4)) return;
  const auto C = static_cast<int64_t>(cv), R = static_cast<int64_t>(rv);

  surface_restore_from_buffer(cap.surfImageCapturePreviewMainStitch, C, R, cap.buffImageCapturePreviewMainStitch);
  const rt::Surface preview = cap.surfImageCapturePreviewMainStitch;
  const int w = rt::surface_get_width(preview), h = rt::surface_get_height(preview);

  // The cells go over with their alpha in one upload, so a cell the reading
  // left without a colour (alpha 0) stays empty.
  {
    const Owned<rt::Buffer> cells(rt::buffer_create(int64_t{4} * w * h, rt::buffer_fixed, 1));
    rt::buffer_get_surface(cells, preview, 0);
    t.surfImageMainStitch.reset();
    t.surfImageMainStitch = rt::surface_create(w, h);
    rt::buffer_set_surface(cells, t.surfImageMainStitch, 0);
  }
  t.imageMainStitchWidth = w;
  t.imageMainStitchHeight = h;

  t.surfImagePartialStitch.reset();
  t.surfImageBackStitch.reset();
  if (C <= kMaxSubLayerStitches && R <= kMaxSubLayerStitches) {
    t.surfImagePartialStitch = rt::surface_create(static_cast<int>(2 * C), static_cast<int>(2 * R));  // transparent
    t.imagePartialStitchWidth = static_cast<int>(2 * C);
    t.imagePartialStitchHeight = static_cast<int>(2 * R);

    const bool lost = !rt::surface_exists(cap.surfImageCapturePreviewBackStitch);
    if (lost)
      cap.surfImageCapturePreviewBackStitch = rt::surface_create(static_cast<int>(8 * C), static_cast<int>(8 * R));
    image_capture_draw_line_segments_to_preview_back(rec, lost);
    // The preview, freed with the capture's resources right after, becomes
    // the layer itself: a copy would cost a fresh surface of 8C x 8R.
    const int bw = rt::surface_get_width(cap.surfImageCapturePreviewBackStitch);
    const int bh = rt::surface_get_height(cap.surfImageCapturePreviewBackStitch);
    t.surfImageBackStitch = cap.surfImageCapturePreviewBackStitch.release();
    t.imageBackStitchWidth = bw;
    t.imageBackStitchHeight = bh;
  } else {
    // Layers sized for the picture would not match a chart this large: they
    // go, as the undo step records them.
    t.imagePartialStitchWidth = t.imagePartialStitchHeight = -1;
    t.imageBackStitchWidth = t.imageBackStitchHeight = -1;
  }

  image_add_buffer_to_undo_redo_list(t);
}

}  // namespace tavrin
