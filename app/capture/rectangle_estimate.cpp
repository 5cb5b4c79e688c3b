// The rectangle stage: the veil over the picture outside the capture
// rectangle, and the stitch count of each new rectangle.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "capture/pending.hpp"
#include "ext/block.hpp"
#include "ext/grid.hpp"
#include "image/layer_buffers.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

// The veil is repainted whole on each call, so an earlier cut-out never lingers. Its surface takes
// the picture's size only when it is created; one that already exists is reused at the size it
// has.
void image_capture_redraw_black_overlay(CaptureRecords rec) {
  const ImageTab& t = rec.image;
  CaptureTab& cap = rec.capture;
  if (!rt::surface_exists(cap.surfImageCaptureBlackOverlay)) {
    if (t.imageMainStitchWidth < 1 || t.imageMainStitchHeight < 1) return;  // no picture, no veil
    cap.surfImageCaptureBlackOverlay = rt::surface_create(t.imageMainStitchWidth, t.imageMainStitchHeight);
  }
  rt::surface_set_target(cap.surfImageCaptureBlackOverlay);
  rt::draw_clear_alpha(rt::Colour(0), 1);
  // A start coordinate of -1 means there is no rectangle, and the veil then covers everything.
  if (t.imageCaptureStartX != -1 && t.imageCaptureStartY != -1) {
    // Subtracting an opaque shape takes every channel, alpha too, to 0.
    const double alpha = rt::draw_get_alpha();
    // Full alpha is needed for the subtraction to reach 0; a lower one left by earlier drawing
    // would leave part of the veil inside the rectangle.
    rt::draw_set_alpha(1);
    rt::draw_set_blend_mode(3);
    rt::draw_rectangle(t.imageCaptureStartX, t.imageCaptureStartY, t.imageCaptureEndX, t.imageCaptureEndY, false);
    // The blend mode goes back to 0, not to a saved value, whereas the alpha is restored to what
    // it was.
    rt::draw_set_blend_mode(0);
    rt::draw_set_alpha(alpha);
  }
  rt::surface_reset_target();
}

void image_capture_get_stitch_dimension_count(ImageTab& t) {
  // Both end cells count, and the drag may run either way: from 10 to 14 or from 14 to 10 gives 4
  // + 1 = 5.
  t.imageCaptureStitchWidth = std::abs(t.imageCaptureStartX - t.imageCaptureEndX) + 1;
  t.imageCaptureStitchHeight = std::abs(t.imageCaptureStartY - t.imageCaptureEndY) + 1;
  // Reset first, so that a refused or failed estimate reads as -1 with confidence 0 and not as the
  // previous rectangle's result.
  t.imageCaptureEstWidth = t.imageCaptureEstHeight = -1;
  t.imageCaptureEstWidthConfidence = t.imageCaptureEstHeightConfidence = 0;

  // Widened to 64 bits so that the product in the size check below cannot overflow before it is
  // compared.
  const int64_t w = t.imageMainStitchWidth, h = t.imageMainStitchHeight;
  const double x0 = std::min(t.imageCaptureStartX, t.imageCaptureEndX);
  const double y0 = std::min(t.imageCaptureStartY, t.imageCaptureEndY);
  // The library refuses a crop outside the picture; one that does not even
  // fit its fields is refused here, with the same result.
  const bool fits = w >= 1 && h >= 1 && w * h < (int64_t{1} << 31) && x0 >= 0 && y0 >= 0 &&
                    x0 + t.imageCaptureStitchWidth <= static_cast<double>(w) &&
                    y0 + t.imageCaptureStitchHeight <= static_cast<double>(h);
  if (fits && ext_estimate_stitch_count.bound()) {
    const int64_t bytes = w * h * 4;
    // The layer's own buffer is borrowed when it has the expected size; otherwise the pixels are
    // read from the surface into a copy owned here.
    rt::Buffer picture = image_get_current_buffers(t)[kLayerMain];
    Owned<rt::Buffer> copy;
    if (!rt::buffer_exists(picture) || rt::buffer_get_size(picture) != bytes) {
      copy = rt::buffer_create(bytes, rt::buffer_fixed, 1);
      if (rt::surface_exists(t.surfImageMainStitch)) rt::buffer_get_surface(copy, t.surfImageMainStitch, 0);
      picture = copy;
    }
    const Owned<rt::Buffer> block(rt::buffer_create(TAVRIN_GRID_STITCH_SIZE, rt::buffer_fixed, 1));
    // The block stores a bare address, so the layer buffer or its copy has to stay alive until the
    // library call returns.
    ext::put_address(block, TAVRIN_GRID_STITCH_IMAGE_PIXELS, rt::buffer_get_address(picture));
    ext::put_s32(block, TAVRIN_GRID_STITCH_IMAGE_WIDTH, static_cast<int32_t>(w));
    ext::put_s32(block, TAVRIN_GRID_STITCH_IMAGE_HEIGHT, static_cast<int32_t>(h));
    ext::put_s32(block, TAVRIN_GRID_STITCH_CROP_X, static_cast<int32_t>(x0));
    ext::put_s32(block, TAVRIN_GRID_STITCH_CROP_Y, static_cast<int32_t>(y0));
    ext::put_s32(block, TAVRIN_GRID_STITCH_CROP_WIDTH, static_cast<int32_t>(t.imageCaptureStitchWidth));
    ext::put_s32(block, TAVRIN_GRID_STITCH_CROP_HEIGHT, static_cast<int32_t>(t.imageCaptureStitchHeight));
    const double r =
        ext_estimate_stitch_count(rt::buffer_get_address(block), TAVRIN_GRID_BLOCK_MODE, TAVRIN_GRID_STITCH_SIZE);
    if (r == 1) {
      auto at = [&](int offset, rt::BufferDataType type) {
        return rt::as_number(rt::buffer_peek(block, TAVRIN_GRID_STITCH_RESULT + offset, type));
      };
      t.imageCaptureEstWidth = static_cast<int>(at(TAVRIN_GRID_STITCH_RESULT_WIDTH, rt::buffer_s32));
      t.imageCaptureEstHeight = static_cast<int>(at(TAVRIN_GRID_STITCH_RESULT_HEIGHT, rt::buffer_s32));
      t.imageCaptureEstWidthConfidence = at(TAVRIN_GRID_STITCH_RESULT_WIDTH_CONFIDENCE, rt::buffer_f64);
      t.imageCaptureEstHeightConfidence = at(TAVRIN_GRID_STITCH_RESULT_HEIGHT_CONFIDENCE, rt::buffer_f64);
    }
  }
  // The estimate replaces whatever columns and rows were there, typed ones too.
  t.imageCaptureGridCellValue[0] = t.imageCaptureEstWidth;
  // Without an estimate both cells receive -1.
  t.imageCaptureGridCellValue[1] = t.imageCaptureEstHeight;
}

}  // namespace tavrin
