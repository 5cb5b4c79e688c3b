#pragma once
// The colour picker's thread given to the capture click.
#include "capture/capture_records.hpp"

namespace tavrin {

// Gives the thread colour to the chart-capture cell (and every cell of its
// colour) or the back stitch the user clicked, with a capture undo step.
void image_capture_assign_dmc_thread(CaptureRecords rec, double threadColour);

}  // namespace tavrin
