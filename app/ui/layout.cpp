// Window layout, pending: nothing changes yet.
// Weak, so that a test program may observe the controller's calls.
#include "ui/layout.hpp"

namespace tavrin {

[[gnu::weak]] void set_image_buttons_config(Controller&) {}
[[gnu::weak]] void set_build_buttons_config(Controller&) {}
[[gnu::weak]] void toggle_left_window_pane(Controller&, bool) {}
[[gnu::weak]] void adjust_screen_size_for_clarity(Controller&) {}
[[gnu::weak]] void set_view_to_tab(Controller&) {}
[[gnu::weak]] void set_ui_buttons(Controller&, int) {}
[[gnu::weak]] void reset_slider_positions(Controller&, int) {}

}  // namespace tavrin
