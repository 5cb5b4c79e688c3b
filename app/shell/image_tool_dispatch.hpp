#pragma once
// The image tab's tool switch, run by the tab's frame at the top.
#include "image/tab/frame_input.hpp"

namespace tavrin {

struct Controller;

// One case of the active tool of the tab shown per canvas-view call.
void image_tool_dispatch(Controller& c, FrameInput& in);

}  // namespace tavrin
