// The slider handles' pass: taking, moving and letting go of a handle over
// the active tab's colour list, and the list offsets it sets.
#include <algorithm>
#include <cmath>

#include "dialogs/message_box.hpp"
#include "lib/views.hpp"
#include "project/tab_kinds.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_view.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "shell/controller.hpp"
#include "ui/o_slider_button.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Runs a slider handle during the left pane's draw: it reads the mouse, draws the handle, moves it
// and turns its position into a list offset in the active tab's UiTab. The vertical handle scales
// its place on the track to the part of the list that does not fit, while the horizontal one
// stores its negated x. The latch and grab offsets live in the handle between frames. Drawing
// comes before the move, so a moved handle is seen at its new place one draw later. A list that
// does not exist counts as empty.
int64_t list_size(rt::DsList l) { return rt::ds_exists(l) ? rt::ds_list_size(l) : 0; }

// Halves to the even neighbour.
double round_half_even(double v) {
  // Worked through: 2.5 has floor 2, which is even, and gives 2; 3.5 has floor 3 and gives 4; -2.5
  // has floor -3 and gives -2.
  const double f = std::floor(v), d = v - f;
  if (d > 0.5) return f + 1;
  if (d < 0.5) return f;
  return std::fmod(f, 2) == 0 ? f : f + 1;
}

}  // namespace

void o_sliderButton::on_draw() {
  Controller* cp = program().control;
  if (cp == nullptr) return;
  Controller& c = *cp;
  const ProgramState& g = program();
  // 1-3: whether the handle is in use in this pass.
  if (g.tavrin_safe_mode || !rt::ds_exists(c.projectState.listTabs.get()) ||
      rt::ds_list_empty(c.projectState.listTabs) || c.dialogs.toggleAsyncDialogue)
    return;
  const double kind = c.projectState.targetFileTypeIndex;
  const int tab = c.projectState.tabIndex;
  const int id = handle();
  if (tab < 0) return;
  const bool image = rt::eq(kind, kTabImage), build = rt::eq(kind, kTabBuild);
  // An image tab uses just the vertical handle, and only when it has colours; a build tab uses
  // both handles.
  const bool in_use = (image && id == kSliderVertical && list_size(c.image[tab].listCentroids) > 0) || build;
  if (rt::view_current() != kViewLeftPane || g.tavrin_updating || c.settings.settingsDisplayReleaseNotesOnLoad ||
      c.settings.settingsDisplayReleaseNotes || message_box_current() != nullptr || !in_use)
    return;
  // 4-9: the buttons and the wheel; taking and letting go.
  const bool lp = rt::mouse_check_button_pressed(1), lr = rt::mouse_check_button_released(1);
  const bool mp = rt::mouse_check_button_pressed(3), mr = rt::mouse_check_button_released(3);
  const bool up = rt::mouse_wheel_up(), down = rt::mouse_wheel_down();
  const double mx = rt::mouse_x(), my = rt::mouse_y();
  const double pw2 = view_get(13, kViewLeftPane);
  const bool columns = rt::window_mouse_get_x() < pw2;
  const bool hover = columns && rt::point_in_rectangle(mx, my, bbox_left(), bbox_top(), bbox_right(), bbox_bottom());
  // The grab point is kept so that the handle does not jump: taken at 106 with y at 100, the
  // offset is 6, and a pointer at 120 puts it at 114.
  if (lp && hover) {
    if (id == kSliderHorizontal)
      xOffset = mx - x;
    else
      yOffset = my - y;
    opposite = false;
    latched = true;
  }
  // Button 3 needs no hover: it drags the list itself, so the handle runs against the pointer.
  if (mp && id == kSliderVertical) {
    opposite = true;
    latched = true;
    initialY = my;
    startY = y;
  }
  rt::draw_sprite_ext(sprite_index, c.settings.settingsToggleLightMode, x, y, 1, 1, image_angle, rt::Colour(0xFFFFFF), 1);
  if (hover) rt::draw_sprite_ext(sprite_index, 2, x, y, 1, 1, image_angle, rt::Colour(0xFFFFFF), 0.5);
  if (mr && id == kSliderVertical) latched = opposite = false;
  if (lr && !opposite) latched = false;
  // 10: the list's overflow and the wheel step.
  const double Y2 = view_get(1, kViewLeftPane), H2 = view_get(3, kViewLeftPane);
  const double T = Y2 + kSliderTrackTop, L = g.windowHeight - T;
  const double n = image ? static_cast<double>(list_size(c.image[tab].listCentroids))
                         : static_cast<double>(c.buildState.listColors.size());
  const double R = image ? 50 : 75, S = image ? view_get(14, kViewTopPanel) - 1 : Y2, B = image ? 0 : -1;
  // The overflow is never negative. Twenty rows of 50 starting at 100 end at 1100; with the pane
  // ending at 700, M is 400.
  const double M = std::max(0.0, S + n * R - (Y2 + H2));
  // One wheel step scrolls one row: with L 500, R 50 and M 400 the handle moves 62.5, and 62.5 /
  // 500 * 400 is 50 again. Without overflow the step is 0, which also avoids dividing by zero.
  const double D = M > 0 ? L * R / M : 0;
  UiTab& u = c.ui[tab];
  // 11: the move, only over the pane's columns.
  if (columns) {
    if (id == kSliderHorizontal) {
      if (latched) {
        x = std::clamp(mx - xOffset, 0.0, kSliderHorizontalTravel);
        u.buildStitchInfoX = -x;
      }
    } else {
      if (latched && opposite)
        y = M > 0 ? startY - (my - initialY) * L / M : T;
      else if (latched)
        y = my - yOffset;
      else if (up)
        y -= D;
      else if (down)
        y += D;
      // The inner max keeps the upper bound from falling below T, as std::clamp requires.
      y = std::clamp(y, T, std::max(T, g.windowHeight));
    }
  }
  // 12: the vertical offset follows the handle every frame.
  if (id == kSliderVertical) u.buildStitchInfoY = B - (L > 0 ? round_half_even((y - T) / L * M) : 0);
  // 14: remembered for the tab.
  u.sliderX[static_cast<size_t>(id)] = x;
  u.sliderY[static_cast<size_t>(id)] = y;
}

}  // namespace tavrin
