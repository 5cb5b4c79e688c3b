#pragma once
// The capture undo history: compressed steps of the six capture slots, the
// current-buffer cache and the spare-buffer pool kept in step with it.
#include <cstdint>

#include "capture/capture_records.hpp"

namespace tavrin {

// Records the tab's capture layers as a new step after the current
// one. Missing surfaces are made blank, missing live buffers are made and
// filled from their surfaces; unless previewsFromCaller, the back-stitch
// preview is redrawn and both previews are read back from their surfaces.
// The colour counts are refreshed and the cache emptied. A step that cannot
// be compressed (a slot failing, or still too big after three attempts)
// adds nothing and keeps the redo steps; a failing slot is reported with
// "Add: compression failed." in the debug output.
//
// Only the slots in `changed` (bits 1 << slot), those changed in place since
// the last step and those whose live buffer was replaced are compressed; any
// other slot keeps a copy of the current step's frame. Unless
// previewsFromCaller, both previews count as changed.
void image_capture_add_buffer_to_undo_redo_list(CaptureRecords rec, bool previewsFromCaller = false,
                                                uint32_t changed = kAllCaptureSlots);
// Empties the current-buffer cache: frees its preview buffers, returns its
// overlay buffers to the pool and frees a capture DMC grid that is not the
// live one. Buffers the cache shares with the live slots are left alone.
void image_capture_clear_current_buffers(CaptureTab& cap);

}  // namespace tavrin
