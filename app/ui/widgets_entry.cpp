// The toolbar tables, the tab strip and the slider handles, pending: weak, so
// that their definitions replace these and a test program may observe the
// calls. The pane toggle already does what its definition will do.
#include "rt/gfx_view.hpp"
#include "ui/layout.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

[[gnu::weak]] void set_image_buttons_config(Controller&) {}
[[gnu::weak]] void set_build_buttons_config(Controller&) {}
[[gnu::weak]] void set_view_to_tab(Controller&) {}
[[gnu::weak]] void set_ui_buttons(Controller&, int) {}
[[gnu::weak]] void reset_slider_positions(Controller&, int) {}
[[gnu::weak]] void reset_slider_buttons(Controller&) {}

[[gnu::weak]] void toggle_left_window_pane(Controller&, bool shown) {
  rt::view_set_visible(kViewLeftPane, shown);
  const int x = shown ? rt::view_get_wport(kViewLeftPane) : 0;
  const int w = rt::view_get_wport(kViewTopPanel) - x;
  rt::view_set_xport(kViewWorkArea, x);
  rt::view_set_wport(kViewWorkArea, w);
  const rt::Camera cam = rt::view_get_camera(kViewWorkArea);
  rt::camera_set_view_size(cam, w, rt::camera_get_view_height(cam));
}

}  // namespace tavrin
