#pragma once
// The five edits of a capture's yellow mask (the exclusion and back-stitch
// mask): each works on the active tab, creates the mask (empty) when it is
// missing, drops the surfaces that show it and returns the library's result.
// None records an undo step or reads the grid again: the image tab's
// controller does that around the calls.
#include <cstdint>

#include "capture/capture_records.hpp"
#include "rt/handles.hpp"

namespace tavrin {

// Fill: the 8-connected area of the picture colour at (x, y). The pixels
// marked, or -1.
double image_capture_yellow_flood_fill(CaptureRecords rec, double x, double y);
// Fill All: every opaque pixel of the colour (0xBBGGRR), traced pixels kept.
// The pixels marked, or -1 when none matched.
double image_capture_yellow_flood_fill_all(CaptureRecords rec, double colour);
// Erase: the 4-connected marked area at (x, y). The pixels cleared, or -1.
double image_capture_yellow_flood_fill_erase(CaptureRecords rec, double x, double y);
// Erase All: every marked pixel over the opaque picture colour at (x, y). The
// pixels cleared, or -1 when none was.
double image_capture_yellow_flood_fill_erase_all(CaptureRecords rec, double x, double y);
// Trace: the polyline through the list's points x0, y0, x1, y1, ... (an odd
// last number is ignored) painted with the radius. The pixels newly marked
// (0 with fewer than two points or radius 0), or -1.
double image_capture_yellow_line(CaptureRecords rec, rt::DsList points, double radius);

// A number of a trace as the library's s32: the fraction dropped, saturated
// at the s32 range; NaN gives 0.
int32_t capture_trace_s32(double v);

}  // namespace tavrin
