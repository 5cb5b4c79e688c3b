// The dim overlay near the end of every call of the image tab.
#include "image/tab/blocks.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_view.hpp"
#include "rt/math.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {
constexpr double kDimStep = 0.046875, kDimMax = 0.75;
}  // namespace

void image_dim_overlay(UiState& u) {
  if (u.toggleFadeToBlack) {
    if (u.fadeToBlackAlpha < kDimMax) u.fadeToBlackAlpha += kDimStep;
  } else if (u.fadeToBlackAlpha > 0) {
    u.fadeToBlackAlpha -= kDimStep;
  }
  const int view = rt::view_current();
  // The fade has already advanced by now, so calls for views outside this range still move it on.
  if (view < kViewTopPanel || view > kViewLeftPane) return;
  rt::draw_set_alpha(u.fadeToBlackAlpha);
  rt::draw_rectangle_colour(view_get(0, view), view_get(1, view), view_get(0, view) + view_get(2, view),
                            view_get(1, view) + view_get(3, view), rt::c_black, rt::c_black, rt::c_black,
                            rt::c_black, false);
  rt::draw_set_alpha(1);
}

}  // namespace tavrin
