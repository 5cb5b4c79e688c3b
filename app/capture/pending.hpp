#pragma once
// Chart capture's colour merge, undo stepping, commit, rectangle veil and
// stitch-count estimate, which the capture state here calls.
#include <array>

#include "capture/capture_records.hpp"
#include "rt/handles.hpp"

namespace tavrin {

// Merges similar colours of the surface in place (value 1-100); leaves the
// surface as it is when the merge does not run.
void image_capture_merge_colors(LibraryState& lib, rt::Surface surface, double value);
// The raw buffers of the current capture step in slot order, decompressing
// the current undo entry into the cache when it is empty.
std::array<rt::Buffer, kCaptureSlots> image_capture_get_current_buffers(CaptureTab& cap);
// Replaces the current-buffer cache with the given buffers.
void image_capture_set_current_buffers(CaptureTab& cap, const std::array<rt::Buffer, kCaptureSlots>& buffers);
// Redraws the veil over the main layer with the capture rectangle cut out.
void image_capture_redraw_black_overlay(CaptureRecords rec);
// Estimates the stitches across and down inside the capture rectangle.
void image_capture_get_stitch_dimension_count(ImageTab& t);
// The commit: the previews become the image layers, with an image undo step.
void image_capture_rebuild_surfaces_using_preview_surfaces(CaptureRecords rec);

}  // namespace tavrin
