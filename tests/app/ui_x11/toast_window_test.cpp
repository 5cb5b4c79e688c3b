// A toast raised on the home screen, in a real window under a private X
// server: once it has slid in, it is an info box in the scheme's info colour
// with a black outline, centred at the top of the work area.
#include <gtest/gtest.h>

#include "lib/program_state.hpp"
#include "rt/gfx_view.hpp"
#include "rt/loop.hpp"
#include "ui/colour_schemes.hpp"
#include "shell/controller.hpp"
#include "shell/home_screen.hpp"
#include "ui/toast.hpp"
#include "ui/view_ids.hpp"
#include "home_scene.hpp"
// X11 last: its macros (None, Status) clash with names above.
#include "support/app_window.hpp"

namespace tavrin {
namespace {

using test::as_rgb;
using test::rgb;

// Stands in for the controller's draw event on the home screen.
struct o_home_pass : rt::Instance {
  static constexpr const char* object_name = "o_home_pass";
  void on_draw() override { main_control_none(*program().control); }
};

TEST(ToastWindow, SlidesInAsAnInfoBoxCentredAtTheTopOfTheWorkArea) {
  constexpr int W = 1200, H = 640;
  rt::RoomSetup room;
  room.instances.push_back({0, 0, 0, rt::object_index<o_home_pass>()});
  TAVRIN_START_PROGRAM_WINDOW(window, "1280x720x24", W, H, room);
  Controller& c = window.c();
  test::prepare_home_window(c, 1);
  rt::game_step(3);

  const std::string message = "All substitute DMC colors removed";
  display_toast_message(c.ui, message, 400);
  // The slide from -20 to 5 takes 13 passes; a few more to be sure.
  rt::game_step(20);

  const int vx = rt::view_get_xport(kViewWorkArea), vy = rt::view_get_yport(kViewWorkArea);
  const int vw = rt::view_get_wport(kViewWorkArea);
  const unsigned long fill = as_rgb(palette_colour(c.schemes, c.settings, 21));
  const unsigned long back = as_rgb(palette_colour(c.schemes, c.settings, 0));
  ASSERT_NE(fill, back);
  const int centre = vx + vw / 2;
  XImage* image = window.grab_when(centre, vy + 3, fill);
  ASSERT_NE(image, nullptr);
  window.save(image, "tavrin_toast_window.png");
  EXPECT_GT(c.ui.toastTimer, 0);

  // Walk the box's row from the centre outwards to its black outline.
  const int row = vy + 3;
  int left = centre, right = centre;
  while (left > vx && rgb(image, left - 1, row) != 0) --left;
  while (right < vx + vw - 1 && rgb(image, right + 1, row) != 0) ++right;
  ASSERT_GT(left, vx);
  ASSERT_LT(right, vx + vw - 1);
  EXPECT_EQ(rgb(image, left - 1, row), 0u);
  EXPECT_EQ(rgb(image, right + 1, row), 0u);
  EXPECT_NEAR((left + right) / 2.0, centre, 2.0);
  // The box holds the whole message and more: its text has the info text colour
  // on the fill, and outside the outline the work area's own colour.
  EXPECT_GT(right - left, 100);
  EXPECT_EQ(rgb(image, left - 3, row), back);
  EXPECT_EQ(rgb(image, right + 3, row), back);
  int text_pixels = 0;
  for (int px = left; px <= right; ++px)
    for (int py = vy; py < vy + 30; ++py) {
      const unsigned long p = rgb(image, px, py);
      if (p != fill && p != 0 && p != back) ++text_pixels;
    }
  EXPECT_GT(text_pixels, 50);
  // Nothing of the box below it.
  EXPECT_EQ(rgb(image, centre, vy + 60), back);

  XDestroyImage(image);
}

}  // namespace
}  // namespace tavrin
