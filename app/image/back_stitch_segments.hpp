#pragma once
// The back-stitch segments of an image tab, and the end of a back-stitch run.
#include "image/image_state.hpp"

namespace tavrin {

// Room for the segments of a w x h back-stitch picture: twice its lattice
// points, at most kMaxBackStitchSegments.
inline constexpr int kMaxBackStitchSegments = 262144;
int back_stitch_segment_capacity(int w, int h);

// Replaces the tab's segment list with the segments of the surface; no list
// when the surface does not exist or the extraction fails.
void image_extract_back_stitch_segments(ImageTab& tab, rt::Surface surface);
// Ends the tab's back-stitch run, marking where it ended.
void image_end_back_stitch(ImageTab& tab, ImageState& state);

}  // namespace tavrin
