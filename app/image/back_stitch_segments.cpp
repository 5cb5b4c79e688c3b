#include "image/back_stitch_segments.hpp"

#include <algorithm>
#include <string>

#include "api/backstitch.h"

#include "ext/backstitch.hpp"
#include "image/layer_buffers.hpp"
#include "lib/views.hpp"
#include "rt/debug.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

int back_stitch_segment_capacity(int w, int h) {
  const int64_t points = (int64_t{w / 4} + 1) * (int64_t{h / 4} + 1);
  return static_cast<int>(std::min<int64_t>(2 * points, kMaxBackStitchSegments));
}

void image_extract_back_stitch_segments(ImageTab& tab, rt::Surface surface) {
  tab.buffImageCapturePreviewSegments.reset();
  tab.imageCapturePreviewSegmentCount = 0;
  if (surface.is_none() || !rt::surface_exists(surface)) return;

  const int w = rt::surface_get_width(surface), h = rt::surface_get_height(surface);
  // Read where they lie: the extraction only reads them, and a copy would be
  // fresh memory of the layer's size (7.68 MB at 200 x 150 stitches).
  const uint8_t* pixels = rt::surface_get_read_address(surface);
  const int maxSegments = back_stitch_segment_capacity(w, h);
  const rt::Buffer out = rt::buffer_create(int64_t{maxSegments} * TAVRIN_BS_SEGMENT_SIZE, rt::buffer_fixed, 1);
  int32_t count = 0;
  // A layer with no pixel drawn (every byte zero) holds no back stitch: its
  // list is empty without the tracing, which costs tens of milliseconds on a
  // photo chart's layer. Pictures under 8 pixels still go to the library,
  // which refuses them.
  const bool blank = w >= 8 && h >= 8 && bytes_are_zero(pixels, static_cast<size_t>(int64_t{w} * h * 4));
  const double r =
      blank ? 0 : ext::extract_back_stitch_segments(w, h, maxSegments, pixels, rt::buffer_get_address(out), count);
  if (r < 0) {
    rt::show_debug_message("ExtractBackStitchSegments failed; see Tavrin_ExtractBackStitch.log.");
    rt::buffer_delete(out);
  } else {
    if (r > count)
      rt::show_debug_message("ExtractBackStitchSegments: list full, " + std::to_string(static_cast<int64_t>(r) - count) +
                             " segment(s) dropped.");
    rt::buffer_mark_written(out, 0, int64_t{count} * TAVRIN_BS_SEGMENT_SIZE);
    tab.buffImageCapturePreviewSegments = out;
    tab.imageCapturePreviewSegmentCount = count;
  }
}

void image_end_back_stitch(ImageTab& tab, ImageState& state) {
  if (tab.imagePrevBackStitchX > -1 && tab.imagePrevBackStitchY > -1) {
    state.imageBackStitchHelpTimer = 240;
    // The work area's click effect marks where the run ended.
    if (const rt::ObjectIndex blast = object_find("o_circleBlast"); blast >= 0)
      instance_create(tab.imagePrevBackStitchX, tab.imagePrevBackStitchY, blast);
    tab.imagePrevBackStitchX = tab.imagePrevBackStitchY = -1;
  }
}

}  // namespace tavrin
