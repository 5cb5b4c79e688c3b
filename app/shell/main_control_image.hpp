#pragma once
// The image tab's controller, run once per drawn view while an image tab is
// active.
#include "image/tab/frame_input.hpp"

namespace tavrin {

struct Controller;

void main_control_image(Controller& c);

// The normal canvas: fabric, layers, crop darkening, the selection overlays,
// grid and frames; EndPass (drawing stops) when the selection overlays reset
// the view.
Pass image_draw_canvas(Controller& c, FrameInput& in);

}  // namespace tavrin
