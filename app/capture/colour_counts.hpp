#pragma once
// The capture previews' colour counts and whether any back stitch of the
// capture has been given a thread colour.
#include <vector>

#include "capture/capture_records.hpp"
#include "rt/handles.hpp"

namespace tavrin {

// Counts the distinct opaque colours of buffers[0] (the chart preview, C x R
// pixels) and buffers[1] (the back-stitch preview, 8C x 8R) and of both
// together, into the tab's imageTotalUniqueColors as [union, first,
// second]. A buffer that is missing or smaller than its size counts 0; a
// failed count stores zeros, marked unknown, with the debug line "failed to
// count unique colors".
void image_capture_count_unique_colors(ImageTab& t, const std::vector<rt::Buffer>& buffers);
// True when some pixel of the green overlay buffer is fully opaque; false
// without the buffer or when the library cannot tell.
bool image_capture_dmc_back_stitch_state(const CaptureTab& cap);

}  // namespace tavrin
