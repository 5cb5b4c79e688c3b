// Blocks of the image tab built by the panels, previews and other tools,
// pending: each does nothing. Weak, so that a test program may observe them.
#include "image/tab/blocks.hpp"

namespace tavrin {

[[gnu::weak]] void image_preview_stitched_look(Controller&, FrameInput&) {}
[[gnu::weak]] void image_preview_export_chart(Controller&, FrameInput&) {}
[[gnu::weak]] void image_preview_capture_chart(Controller&, FrameInput&) {}
[[gnu::weak]] void image_preview_resample_resize(Controller&, FrameInput&) {}
[[gnu::weak]] void image_preview_resize_canvas(Controller&, FrameInput&) {}
[[gnu::weak]] void image_preview_edit_colors(Controller&, FrameInput&) {}
[[gnu::weak]] void image_preview_adjustments(Controller&, FrameInput&) {}
[[gnu::weak]] void image_panel_edit_colors(Controller&, FrameInput&) {}
[[gnu::weak]] void image_panel_resample(Controller&, FrameInput&) {}
[[gnu::weak]] void image_panel_resize(Controller&, FrameInput&) {}
[[gnu::weak]] void image_panel_crop(Controller&, FrameInput&) {}
[[gnu::weak]] void image_panel_capture_chart(Controller&, FrameInput&) {}
[[gnu::weak]] void image_panel_export_png(Controller&, FrameInput&) {}
[[gnu::weak]] void image_panel_adjustments(Controller&, FrameInput&) {}
[[gnu::weak]] void image_panel_export_chart(Controller&, FrameInput&) {}
[[gnu::weak]] void image_colour_list(Controller&, FrameInput&) {}
[[gnu::weak]] void image_help_pane(Controller&, FrameInput&) {}
[[gnu::weak]] void image_tool_capture(Controller&, FrameInput&) {}

}  // namespace tavrin
