#pragma once
// Reading the chart grid of the active tab's capture picture: the cell
// colours, grid and cell overlays, cell indices, cleaned mask and back
// stitches, through the extension library.
#include "capture/capture_records.hpp"

namespace tavrin {

// Prepares the picture-size buffers (kept while their size fits, else taken
// from the spare-buffer pool or made), new previews and segment list, and
// calls EstimateGridImage; on success builds the result surfaces and one
// capture undo step. Without a capture picture only "capture estimate: no
// source image" is written; on failure "Failed to estimate grid image", the
// green overlay is cleared and no step is added. A picture or grid of a size
// the capture does not allow fails at once, allocating nothing.
void image_capture_estimate_main_preview_blue_grid_red_cells_exclude_yellow_mask(CaptureRecords rec);

}  // namespace tavrin
