#pragma once
// The image tab's keyboard shortcuts: they reach the project files, the tabs,
// the colour picker, the three undo histories and the clipboard.
#include "image/tab/frame_input.hpp"

namespace tavrin {

struct Controller;

// At most one shortcut a frame; EndPass when it switched tabs.
Pass image_keyboard_shortcuts(Controller& c, FrameInput& in);

}  // namespace tavrin
