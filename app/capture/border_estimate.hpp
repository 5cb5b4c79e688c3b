#pragma once
// Placing the capture rectangle: the part of the main layer that stands out
// from the plain margin around it.
#include <array>

#include "image/image_state.hpp"

namespace tavrin {

// [left, top, right, bottom] of the chart inside the active tab's main layer,
// inclusive pixel coordinates, found by the library from the top-left
// pixel's colour (a pixel differs when a channel is more than tolerance
// away); four -1 when nothing stands out or the library cannot tell. Reads
// the current main buffer, or a copy of the main layer surface when that
// buffer is missing or of the wrong size.
std::array<double, 4> image_capture_estimate_borders(ImageTab& t, double tolerance);

}  // namespace tavrin
