/*
 * Binds the two back-stitch names to their library exports and wraps the extraction in a typed
 * call. The wrapper packs its arguments into a temporary block, passes the block's address and
 * copies the record count back out. The picture and the output list travel as bare addresses, so
 * both must stay alive until the call returns.
 */
#include "ext/backstitch.hpp"

#include "api/backstitch.h"
#include "ext/binding.hpp"
#include "ext/block.hpp"

namespace tavrin {

TAVRIN_EXT_BIND(ext_extract_back_stitch_segments, ExtractBackStitchSegments);
TAVRIN_EXT_BIND(ext_paint_back_stitch_assigned_highlight, PaintBackStitchAssignedHighlight);

double ext::extract_back_stitch_segments(int32_t w, int32_t h, int32_t maxSegments, const void* pixels, void* out,
                                         int32_t& count) {
  count = 0;
  // An unbound export counts as a failed extraction.
  if (!ext_extract_back_stitch_segments.bound()) return -1;
  const rt::Buffer block = rt::buffer_create(TAVRIN_BS_EXTRACT_SIZE, rt::buffer_fixed, 1);
  put_s32(block, TAVRIN_BS_EXTRACT_WIDTH, w);
  put_s32(block, TAVRIN_BS_EXTRACT_HEIGHT, h);
  put_s32(block, TAVRIN_BS_EXTRACT_MAX_SEGMENTS, maxSegments);
  put_s32(block, TAVRIN_BS_EXTRACT_SEGMENT_COUNT, 0);
  put_address(block, TAVRIN_BS_EXTRACT_SOURCE, pixels);
  put_address(block, TAVRIN_BS_EXTRACT_SEGMENTS, out);
  const double r = ext_extract_back_stitch_segments(rt::buffer_get_address(block));
  // Read before the block is deleted, because the count exists only there.
  count = static_cast<int32_t>(rt::as_number(rt::buffer_peek(block, TAVRIN_BS_EXTRACT_SEGMENT_COUNT, rt::buffer_s32)));
  rt::buffer_delete(block);
  return r;
}

}  // namespace tavrin
