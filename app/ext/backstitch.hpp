#pragma once
// Back-stitch segment extraction and the capture's back-stitch colouring
// through the extension library.
#include <cstdint>

#include "api/backstitch.h"
#include "ext/binding.hpp"

namespace tavrin {

TAVRIN_EXT_DECLARE(ext_extract_back_stitch_segments, ExtractBackStitchSegments);
TAVRIN_EXT_DECLARE(ext_paint_back_stitch_assigned_highlight, PaintBackStitchAssignedHighlight);

namespace ext {

// Writes the extraction block for a w x h RGBA picture and an output list of
// maxSegments records, calls ExtractBackStitchSegments and gives its result
// (the number of segments found, -1 on failure or while the export is not
// bound) with the records written in count.
double extract_back_stitch_segments(int32_t w, int32_t h, int32_t maxSegments, const void* pixels, void* out,
                                    int32_t& count);

}  // namespace ext
}  // namespace tavrin
