#pragma once
// What a successful grid estimate shows: the chart and back-stitch previews,
// the grid, cell, mask and green overlays, and one capture undo step.
#include "rt/handles.hpp"

namespace tavrin {

struct Controller;

// Builds the active tab's preview and overlay surfaces from the estimate's
// buffers and its grid geometry, then records a capture undo step. The grid
// and cell overlays are drawn from the geometry's line bands when it has
// rows + 1 and columns + 1 lines, else uploaded from the library's buffers.
void image_capture_grid_results(Controller& c, rt::Buffer geometry);

}  // namespace tavrin
