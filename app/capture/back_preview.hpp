#pragma once
// The back-stitch preview of a capture: the capture segment list drawn at
// eight pixels per grid cell.
#include "capture/capture_records.hpp"

namespace tavrin {

// Clears the tab's back-stitch preview surface and draws every record
// of the capture segment list into it as a one-pixel opaque line in its shown
// colour. Needs the surface to exist (callers create it) and leaves the
// preview buffer alone; without a capture picture it does nothing. A fresh
// surface, just made and so still transparent, is not cleared again.
void image_capture_draw_line_segments_to_preview_back(CaptureRecords rec, bool fresh = false);

}  // namespace tavrin
