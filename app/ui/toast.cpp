// The toast line.
#include "ui/toast.hpp"

#include "lib/views.hpp"
#include "rt/game.hpp"
#include "rt/gfx_text.hpp"
#include "rt/gfx_view.hpp"
#include "rt/math.hpp"
#include "ui/colour_schemes.hpp"
#include "ui/info_box.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {
constexpr double kToastRestY = -20, kToastInY = 5, kToastSlide = 2;
}  // namespace

void display_toast_message(UiState& u, const std::string& message, double time) {
  u.toastMessage = message;
  u.toastTimer = time;
}

// The toast slides and counts down once per frame, also in a frame that
// draws both the work area and the information page, so a toast lasts its
// frames on every screen.
void draw_toast_message(UiState& u, const ColourSchemeState& schemes, const SettingsState& settings) {
  const int view = rt::view_current();
  if (u.toastTimer > 0 && (view == kViewWorkArea || view == kViewInfoPage)) {
    const double w = rt::string_width(u.toastMessage);
    const double x = rt::floor(view_get(0, view) + view_get(2, view) / 2 - w / 2);
    const double y = view_get(1, view) + u.toastMessageY;
    const uint64_t frame = rt::game_frame_count();
    const bool counts = u.toastFrame != frame;
    if (counts) u.toastMessageY = u.toastMessageY < kToastInY ? u.toastMessageY + kToastSlide : kToastInY;
    draw_info_box(schemes, settings, x, y, u.toastMessage, "");
    if (counts) {
      u.toastTimer -= 1;
      rt::frame_keep_drawing();
      u.toastFrame = frame;
    }
  } else if (rt::eq(u.toastTimer, 0)) {
    u.toastMessageY = kToastRestY;
    u.toastTimer = -1;
  }
}

}  // namespace tavrin
