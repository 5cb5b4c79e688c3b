/*
 * Draws the capture's segment list onto the back-stitch preview surface. The list is read as raw
 * bytes, a count and then fixed-size records, and each record becomes one draw_back_stitch call.
 * The render target and the draw alpha are global drawing state, so both are put back before
 * returning.
 */
#include "capture/back_preview.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "api/grid.h"
#include "lib/back_stitch_draw.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

// Copies the four bytes out, so p need not be aligned for an int32_t.
int32_t s32_at(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

void image_capture_draw_line_segments_to_preview_back(CaptureRecords rec, bool fresh) {
  const ImageTab& t = rec.image;
  CaptureTab& cap = rec.capture;
  if (t.imageCaptureStitchWidth * 8 <= 0 || t.imageCaptureStitchHeight * 8 <= 0) return;
  if (!rt::surface_exists(cap.surfImageCapturePreviewBackStitch)) return;

  // Every early return stands above this line; one added below must reset the target first.
  rt::surface_set_target(cap.surfImageCapturePreviewBackStitch);
  if (!fresh) rt::draw_clear_alpha(rt::Colour(0), 0);
  const rt::Buffer seg = cap.buffImageCaptureBackStitchSegments;
  const int64_t bytes = rt::buffer_exists(seg) ? rt::buffer_get_size(seg) : 0;
  if (bytes >= TAVRIN_CAPTURE_SEGMENTS_FIRST) {
    const auto* base = static_cast<const uint8_t*>(rt::buffer_get_address(seg));
    const int64_t capacity = (bytes - TAVRIN_CAPTURE_SEGMENTS_FIRST) / TAVRIN_CAPTURE_SEGMENT_SIZE;
    // A negative count draws nothing and an excessive one stops at the last whole record: 60 bytes
    // of 24-byte records give a capacity of 2.
    const int64_t count = std::clamp<int64_t>(s32_at(base + TAVRIN_CAPTURE_SEGMENTS_COUNT), 0, capacity);
    const double alpha = rt::draw_get_alpha();
    rt::draw_set_alpha(1);  // the colour's top byte is not an alpha here
    for (int64_t i = 0; i < count; ++i) {
      const uint8_t* r = base + TAVRIN_CAPTURE_SEGMENTS_FIRST + i * TAVRIN_CAPTURE_SEGMENT_SIZE;
      uint32_t colour;
      std::memcpy(&colour, r + TAVRIN_CAPTURE_SEGMENT_SHOWN_COLOUR, 4);
      draw_back_stitch(s32_at(r + TAVRIN_CAPTURE_SEGMENT_X1), s32_at(r + TAVRIN_CAPTURE_SEGMENT_Y1),
                       s32_at(r + TAVRIN_CAPTURE_SEGMENT_X2), s32_at(r + TAVRIN_CAPTURE_SEGMENT_Y2),
                       rt::Colour(colour & 0xFFFFFFu));
    }
    rt::draw_set_alpha(alpha);
  }
  rt::surface_reset_target();
}

}  // namespace tavrin
