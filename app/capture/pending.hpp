#pragma once
// Chart capture's colour merge, undo stepping, commit, rectangle veil and
// stitch-count estimate, which the capture state here calls.
#include <array>

#include "capture/capture_tab.hpp"
#include "rt/handles.hpp"

namespace tavrin {

struct Controller;

// Merges similar colours of the surface in place (value 1-100); leaves the
// surface as it is when the merge does not run.
void image_capture_merge_colors(Controller& c, rt::Surface surface, double value);
// The raw buffers of the current capture step in slot order, decompressing
// the current undo entry into the cache when it is empty.
std::array<rt::Buffer, kCaptureSlots> image_capture_get_current_buffers(Controller& c);
// Replaces the current-buffer cache with the given buffers.
void image_capture_set_current_buffers(Controller& c, const std::array<rt::Buffer, kCaptureSlots>& buffers);
// Redraws the veil over the main layer with the capture rectangle cut out.
void image_capture_redraw_black_overlay(Controller& c);
// Estimates the stitches across and down inside the capture rectangle.
void image_capture_get_stitch_dimension_count(Controller& c);
// The commit: the previews become the image layers, with an image undo step.
void image_capture_rebuild_surfaces_using_preview_surfaces(Controller& c);

// Edits of the yellow mask the capture tool makes. Fill: the connected area
// around picture pixel (x, y), result above 0 when pixels were marked. Fill
// all: every picture pixel near the colour (0xBBGGRR), -1 when none. Erase:
// the connected marked area under (x, y). Erase all: every marked pixel near
// the picture colour at (x, y). Line: the polyline through the list's x, y
// pairs, every pixel within the radius; nothing with fewer than two points.
double image_capture_yellow_flood_fill(Controller& c, double x, double y);
double image_capture_yellow_flood_fill_all(Controller& c, double colour);
double image_capture_yellow_flood_fill_erase(Controller& c, double x, double y);
double image_capture_yellow_flood_fill_erase_all(Controller& c, double x, double y);
double image_capture_yellow_line(Controller& c, rt::DsList points, double radius);

}  // namespace tavrin
