#pragma once
// Where the floating action card stands: three pixels right of the selection
// or region and with its bottom two pixels above it.
#include <array>

#include "image/image_records.hpp"
#include "image/tab/frame_input.hpp"

namespace tavrin {

// The card of the tab's finished selection or region and its Escape key.
void image_floating_action_box(ImageRecords r, FrameInput& in);

// The card's top-left beside the select rectangle (rounded screen edges).
std::array<double, 2> floating_box_select_place(double endX, double startY, double zoom, double x0, double y0);
// The card's top-left beside a wand region on its layer (0 full, 1 quarter,
// 2 back stitches), not rounded.
std::array<double, 2> floating_box_wand_place(int layer, double gridWidth, double topLeftX, double topLeftY,
                                              double zoom, double x0, double y0);

}  // namespace tavrin
