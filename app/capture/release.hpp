#pragma once
// Releasing a tab's capture resources: when it leaves a capture stage, when
// Capture Chart is switched on or off, after a commit, and when it closes.
#include "capture/capture_records.hpp"

namespace tavrin {

// Frees the tab's capture picture, overlays, previews, cell indices,
// segment list, Trace polyline and capture undo history. With recycle the
// capture picture and the six picture-size buffers go to the spare-buffer
// pool instead of being freed; without it the pool is emptied too. The
// capture DMC grid, the current-buffer cache, the rectangle, the stage and
// the switches are left as they are. Releasing twice changes nothing.
void image_capture_clear_resources(CaptureRecords rec, bool recycle);
// The full release (recycle false).
void image_capture_clear_resources(CaptureRecords rec);

// A closing tab: every capture resource of the record goes, cache and pool
// and the capture DMC grid included; the record is as before its tab opened.
void capture_release_tab(CaptureTab& cap);

}  // namespace tavrin
