#pragma once
// What a successful grid estimate shows: the chart and back-stitch previews,
// the grid, cell, mask and green overlays, and one capture undo step.
#include "capture/capture_records.hpp"
#include "rt/handles.hpp"

namespace tavrin {

// Builds the active tab's preview and overlay surfaces from the estimate's
// buffers and its grid geometry, then records a capture undo step. The grid
// and cell overlays are drawn from the geometry's line bands when it has
// rows + 1 and columns + 1 lines, else uploaded from the library's buffers.
void image_capture_grid_results(CaptureRecords rec, rt::Buffer geometry);

}  // namespace tavrin
