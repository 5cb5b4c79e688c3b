// Back-stitch segment extraction: the tab's back-stitch picture turned into
// segment records by the extension library, once per opened build file.
#include "build/view/segments.hpp"

#include <algorithm>

#include "api/backstitch.h"
#include "build/build_state.hpp"
#include "build/project_pending.hpp"
#include "ext/backstitch.hpp"
#include "rt/buffer.hpp"
#include "rt/debug.hpp"
#include "rt/error.hpp"

namespace tavrin {

int64_t back_stitch_segment_capacity(int64_t w, int64_t h) {
  // A 400 x 800 picture has 101 x 201 = 20301 nodes and so room for 40602 segments.
  const int64_t nodes = (w / 4 + 1) * (h / 4 + 1);
  return std::min(nodes * 2, kMaxBackStitchSegments);
}

// On every early return the tab's list and count stay as they were; both are set together at the
// end.
void build_extract_back_stitch_segments(BuildTab& t) {
  const int64_t w = t.buildBackStitchWidth, h = t.buildBackStitchHeight;
  // The library receives a bare address and the dimensions, so the picture must be shown here to
  // hold four bytes for each pixel.
  if (!rt::buffer_exists(t.buffBuildBackStitch) || w <= 0 || h <= 0 ||
      rt::buffer_get_size(t.buffBuildBackStitch) < w * h * 4)
    return;
  const int64_t capacity = back_stitch_segment_capacity(w, h);
  rt::Buffer list;
  try {
    list = rt::buffer_create(capacity * TAVRIN_BS_SEGMENT_SIZE, rt::buffer_fixed, 1);
  } catch (const rt::Error& e) {
    rt::show_debug_message(std::string("Back-stitch segment list not made: ") + e.what());
    return;
  }
  int32_t count = 0;
  const double result =
      ext::extract_back_stitch_segments(static_cast<int32_t>(w), static_cast<int32_t>(h), static_cast<int32_t>(capacity),
                                        rt::buffer_get_address(t.buffBuildBackStitch), rt::buffer_get_address(list), count);
  if (result < 0) {
    rt::show_debug_message("ExtractBackStitchSegments failed; see Tavrin_ExtractBackStitch.log.");
    // The tab has not taken the list yet, so it has to be freed here.
    rt::buffer_delete(list);
    return;
  }
  t.buffBuildBackStitchSegments = list;
  // Keeps the reported count within the records the list was made for.
  t.buildBackStitchSegmentCount = std::clamp<int32_t>(count, 0, static_cast<int32_t>(capacity));
}

}  // namespace tavrin
