// The dim overlay and the toast that end every call of the image tab.
#include "image/tab/blocks.hpp"
#include "lib/views.hpp"
#include "rt/game.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_text.hpp"
#include "rt/gfx_view.hpp"
#include "rt/math.hpp"
#include "shell/controller.hpp"
#include "ui/info_box.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {
constexpr double kDimStep = 0.046875, kDimMax = 0.75;
constexpr double kToastRestY = -20, kToastInY = 5, kToastSlide = 2;
}  // namespace

void image_dim_overlay(Controller& c) {
  UiState& u = c.ui;
  if (u.toggleFadeToBlack) {
    if (u.fadeToBlackAlpha < kDimMax) u.fadeToBlackAlpha += kDimStep;
  } else if (u.fadeToBlackAlpha > 0) {
    u.fadeToBlackAlpha -= kDimStep;
  }
  const int view = rt::view_current();
  if (view < kViewTopPanel || view > kViewLeftPane) return;
  rt::draw_set_alpha(u.fadeToBlackAlpha);
  rt::draw_rectangle_colour(view_get(0, view), view_get(1, view), view_get(0, view) + view_get(2, view),
                            view_get(1, view) + view_get(3, view), rt::c_black, rt::c_black, rt::c_black,
                            rt::c_black, false);
  rt::draw_set_alpha(1);
}

// The toast shows in the work area and on the information page; it slides
// and counts down once per frame even when both views are drawn.
void image_toast(Controller& c) {
  UiState& u = c.ui;
  const int view = rt::view_current();
  if (u.toastTimer > 0 && (view == kViewWorkArea || view == kViewInfoPage)) {
    const double w = rt::string_width(u.toastMessage);
    const double x = rt::floor(view_get(0, view) + view_get(2, view) / 2 - w / 2);
    ImageTabControlState& s = image_tab_control();
    const uint64_t frame = rt::game_frame_count();
    const bool counts = s.toastFrame != frame;
    const double y = view_get(1, view) + u.toastMessageY;
    if (counts) u.toastMessageY = u.toastMessageY < kToastInY ? u.toastMessageY + kToastSlide : kToastInY;
    draw_info_box(c, x, y, u.toastMessage, "");
    if (counts) {
      u.toastTimer -= 1;
      rt::frame_keep_drawing();
      s.toastFrame = frame;
    }
  } else if (rt::eq(u.toastTimer, 0)) {
    u.toastMessageY = kToastRestY;
    u.toastTimer = -1;
  }
}

}  // namespace tavrin
