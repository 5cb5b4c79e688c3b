// Blocks of the image tab built by the panels, previews and other tools,
// pending: each does nothing. Weak, so that a test program may observe them.
#include "image/tab/blocks.hpp"

namespace tavrin {

[[gnu::weak]] void image_canvas_selection_overlays(Controller&, FrameInput&) {}
[[gnu::weak]] void image_selection_cut(Controller&, FrameInput&) {}
[[gnu::weak]] void image_selection_copy(Controller&, FrameInput&) {}
[[gnu::weak]] void image_selection_paste(Controller&, FrameInput&) {}
[[gnu::weak]] void image_selection_delete(Controller&, FrameInput&) {}
[[gnu::weak]] void image_floating_action_box(Controller&, FrameInput&) {}
[[gnu::weak]] void image_tool_replace_colour(Controller&, FrameInput&) {}
[[gnu::weak]] void image_tool_line(Controller&, FrameInput&) {}
[[gnu::weak]] void image_tool_rectangle(Controller&, FrameInput&) {}
[[gnu::weak]] void image_tool_circle(Controller&, FrameInput&) {}
[[gnu::weak]] void image_tool_fill(Controller&, FrameInput&) {}
[[gnu::weak]] void image_tool_dropper(Controller&, FrameInput&) {}
[[gnu::weak]] void image_tool_crop(Controller&, FrameInput&) {}
[[gnu::weak]] void image_tool_select(Controller&, FrameInput&) {}
[[gnu::weak]] void image_tool_magic_wand(Controller&, FrameInput&) {}
[[gnu::weak]] void image_tool_eraser(Controller&, FrameInput&) {}
[[gnu::weak]] void image_tool_magnifier(Controller&, FrameInput&) {}
[[gnu::weak]] void image_tool_deconfetti(Controller&, FrameInput&) {}
[[gnu::weak]] void image_tool_back_stitch_line(Controller&, FrameInput&) {}
[[gnu::weak]] bool image_back_stitch_ctrl_switch(Controller&, FrameInput&) { return false; }

}  // namespace tavrin
