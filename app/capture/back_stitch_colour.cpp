/*
 * Hands one clicked point and a thread colour to the library, which recolours the matching back
 * stitches. The picture is first copied into a temporary buffer, from its surface or else from its
 * saved buffer, and that copy's size becomes the measure for the mask and the green overlay. Once
 * the sizes and the segment count pass, a parameter block carries the numbers and raw buffer
 * addresses to one library call. The result is only reported as a debug line.
 */
#include "capture/back_stitch_colour.hpp"

#include <cmath>
#include <cstdint>

#include "api/backstitch.h"
#include "api/grid.h"
#include "capture/grid_size.hpp"
#include "capture/mask_edits.hpp"
#include "ext/backstitch.hpp"
#include "ext/block.hpp"
#include "lib/spinner.hpp"
#include "rt/debug.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

// Demands the exact size, since a larger buffer would mean another picture size and so another row
// length.
bool sized(rt::Buffer b, int64_t bytes) {
  return !b.is_none() && rt::buffer_exists(b) && rt::buffer_get_size(b) == bytes;
}

// A segment list the library may walk: at least its count, and no more
// records than it holds.
bool segments_fit(rt::Buffer list) {
  // The caller must have checked that the list exists. The size test comes before the peek, so the
  // count is read only when it lies inside the buffer.
  const int64_t bytes = rt::buffer_get_size(list);
  if (bytes < TAVRIN_CAPTURE_SEGMENTS_FIRST) return false;
  const double count = rt::as_number(rt::buffer_peek(list, TAVRIN_CAPTURE_SEGMENTS_COUNT, rt::buffer_s32));
  // The integer division drops an incomplete last record, so a count that includes it is refused.
  return count <= static_cast<double>((bytes - TAVRIN_CAPTURE_SEGMENTS_FIRST) / TAVRIN_CAPTURE_SEGMENT_SIZE);
}

}  // namespace

void image_capture_paint_back_stitch_assigned_highlight(CaptureRecords rec, double x, double y,
                                                        double colour) {
  CaptureTab& cap = rec.capture;
  if (!rt::buffer_exists(cap.buffImageCaptureYellowOverlayStitch)) return;
  // Lives until the function returns, so the refusal below ends it too.
  const LoadingWheelScope spinner(rec.lib);

  // The picture's size from its surface; a lost surface is read from its
  // buffer at the capture's size.
  int64_t w = 0, h = 0;
  Owned<rt::Buffer> picture;
  if (rt::surface_exists(cap.surfImageCaptureStitch)) {
    w = rt::surface_get_width(cap.surfImageCaptureStitch);
    h = rt::surface_get_height(cap.surfImageCaptureStitch);
    picture = rt::buffer_create(4 * w * h, rt::buffer_fixed, 1);
    rt::buffer_get_surface(picture, cap.surfImageCaptureStitch, 0);
  } else {
    const CapturePicture p = capture_picture(rec.image);
    if (p.valid && sized(cap.buffImageCaptureStitch, p.bytes())) {
      w = p.width, h = p.height;
      picture = rt::buffer_create(p.bytes(), rt::buffer_fixed, 1);
      rt::buffer_copy(cap.buffImageCaptureStitch, 0, p.bytes(), picture, 0);
    }
  }
  // Stays 0 when neither the surface nor the buffer gave a picture; no overlay is then made and
  // the check below refuses.
  const int64_t bytes = 4 * w * h;
  if (bytes > 0 && !rt::buffer_exists(cap.buffImageCaptureGreenOverlayStitch)) {
    cap.buffImageCaptureGreenOverlayStitch = rt::buffer_create(bytes, rt::buffer_fixed, 1);
    // Zero bytes are transparent pixels, so a new overlay starts with no back stitch marked.
    rt::buffer_fill(cap.buffImageCaptureGreenOverlayStitch, 0, rt::buffer_u8, 0, bytes);
  }
  const rt::Buffer segments = cap.buffImageCaptureBackStitchSegments;
  const bool haveSegments = rt::buffer_exists(segments);
  // The block holds a single width and height for the picture and both overlays, so all three must
  // agree. A missing segment list is allowed and goes over as a null address.
  if (bytes <= 0 || !sized(cap.buffImageCaptureYellowOverlayStitch, bytes) ||
      !sized(cap.buffImageCaptureGreenOverlayStitch, bytes) || (haveSegments && !segments_fit(segments))) {
    rt::show_debug_message("Backstitch assignment refused: a buffer is missing or the wrong size.");
    return;
  }

  // Red is the low byte: 0x3366CC gives red 204, green 102 and blue 51.
  const auto bgr = static_cast<uint32_t>(static_cast<int64_t>(colour) & 0xFFFFFF);
  const Owned<rt::Buffer> block(rt::buffer_create(TAVRIN_BS_HIGHLIGHT_SIZE, rt::buffer_fixed, 1));
  ext::put_s32(block, TAVRIN_BS_HIGHLIGHT_WIDTH, static_cast<int32_t>(w));
  ext::put_s32(block, TAVRIN_BS_HIGHLIGHT_HEIGHT, static_cast<int32_t>(h));
  // Rounding down keeps points left of or above the picture outside it: 12.7 becomes 12, but -0.3
  // becomes -1, not 0.
  ext::put_s32(block, TAVRIN_BS_HIGHLIGHT_CLICK_X, capture_trace_s32(std::floor(x)));
  ext::put_s32(block, TAVRIN_BS_HIGHLIGHT_CLICK_Y, capture_trace_s32(std::floor(y)));
  ext::put_s32(block, TAVRIN_BS_HIGHLIGHT_RED, static_cast<int32_t>(bgr & 0xFF));
  ext::put_s32(block, TAVRIN_BS_HIGHLIGHT_GREEN, static_cast<int32_t>((bgr >> 8) & 0xFF));
  ext::put_s32(block, TAVRIN_BS_HIGHLIGHT_BLUE, static_cast<int32_t>((bgr >> 16) & 0xFF));
  ext::put_s32(block, TAVRIN_BS_HIGHLIGHT_RESERVED, TAVRIN_BS_HIGHLIGHT_SIZE);
  // Only addresses are stored, so the picture copy and the other buffers must stay alive and in
  // place until the call returns.
  ext::put_address(block, TAVRIN_BS_HIGHLIGHT_SOURCE, rt::buffer_get_address(picture));
  ext::put_address(block, TAVRIN_BS_HIGHLIGHT_OVERLAY, rt::buffer_get_address(cap.buffImageCaptureYellowOverlayStitch));
  ext::put_address(block, TAVRIN_BS_HIGHLIGHT_SEGMENTS, haveSegments ? rt::buffer_get_address(segments) : nullptr);
  ext::put_address(block, TAVRIN_BS_HIGHLIGHT_GREEN_OUTPUT,
                   rt::buffer_get_address(cap.buffImageCaptureGreenOverlayStitch));
  // An unbound library function counts as a failure and takes the last message.
  const double r = ext_paint_back_stitch_assigned_highlight.bound()
                       ? ext_paint_back_stitch_assigned_highlight(rt::buffer_get_address(block))
                       : -1;
  if (r > 0)
    rt::show_debug_message("Backstitch assignment succeeded; see DLL log for pixel and segment counts.");
  else if (r == 0)
    rt::show_debug_message("No matching highlight pixels or segment colours.");
  else
    rt::show_debug_message("Backstitch assignment failed; see PaintBackStitchAssignedHighlight.log.");
}

}  // namespace tavrin
