#include "shell/home_screen.hpp"

#include "rt/graphics.hpp"
#include "shell/controller.hpp"
#include "shell/settings_page.hpp"
#include "ui/toast.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

void main_control_none(Controller& c) {
  if (program().tavrin_safe_mode) return;
  if (rt::view_current() == kViewSettingsPage) {
    draw_settings(c);
    return;
  }
  rt::draw_clear(rt::Colour(static_cast<uint32_t>(palette_colour(c.schemes, c.settings, 0))));
  draw_toast_message(c);
}

}  // namespace tavrin
