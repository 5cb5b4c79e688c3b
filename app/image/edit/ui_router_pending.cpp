// Commands the command buttons run, pending: weak, doing nothing, until their
// owner defines them here; a test program may observe the calls.
#include "image/edit/ui_router_pending.hpp"

namespace tavrin {

[[gnu::weak]] void image_toggle_export_chart(Controller&) {}
[[gnu::weak]] void image_toggle_export_png(Controller&) {}
[[gnu::weak]] void image_toggle_edit_colors(Controller&) {}
[[gnu::weak]] void image_toggle_sharpen(Controller&) {}
[[gnu::weak]] void image_toggle_crop(Controller&, bool) {}
[[gnu::weak]] void image_toggle_brightness(Controller&) {}
[[gnu::weak]] void image_toggle_resample(Controller&) {}
[[gnu::weak]] void image_toggle_resize_image(Controller&) {}
[[gnu::weak]] void image_toggle_resize_canvas(Controller&) {}
[[gnu::weak]] void image_toggle_rename(Controller&) {}
[[gnu::weak]] void image_toggle_saturation(Controller&) {}
[[gnu::weak]] void image_toggle_preview(Controller&) {}

}  // namespace tavrin
