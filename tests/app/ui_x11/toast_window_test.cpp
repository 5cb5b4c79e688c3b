// A toast raised on the home screen, in a real window under a private X
// server: once it has slid in, it is an info box in the scheme's info colour
// with a black outline, centred at the top of the work area.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "lib/program_state.hpp"
#include "rt/gfx_view.hpp"
#include "rt/loop.hpp"
#include "shell/colour_schemes.hpp"
#include "shell/controller.hpp"
#include "shell/home_screen.hpp"
#include "ui/toast.hpp"
#include "ui/view_ids.hpp"
#include "home_scene.hpp"
// X11 last: its macros (None, Status) clash with names above.
#include "support/sdl_game.hpp"
#include "support/xvfb.hpp"
#include "support/window_image.hpp"

namespace tavrin {
namespace {

using test::ignore_x_errors;

using test::as_rgb;
using test::rgb;

// Stands in for the controller's draw event on the home screen.
struct o_home_pass : rt::Instance {
  static constexpr const char* object_name = "o_home_pass";
  void on_draw() override { main_control_none(*program().control); }
};

TEST(ToastWindow, SlidesInAsAnInfoBoxCentredAtTheTopOfTheWorkArea) {
  using test::Xvfb;
  TAVRIN_START_XVFB_SIZED(server, "1280x720x24");
  constexpr int W = 1200, H = 640;
  rt::RoomSetup room;
  room.instances.push_back({0, 0, 0, rt::object_index<o_home_pass>()});
  ASSERT_TRUE(test::start_sdl_game(W, H, room));
  auto ctl = test::make_home_controller(1);
  Controller& c = *ctl;
  rt::game_step(3);

  const std::string message = "All substitute DMC colors removed";
  display_toast_message(c, message, 400);
  // The slide from -20 to 5 takes 13 passes; a few more to be sure.
  rt::game_step(20);

  Display* x = XOpenDisplay(server.display().c_str());
  ASSERT_NE(x, nullptr);
  XSetErrorHandler(ignore_x_errors);
  const Window win = static_cast<Window>(std::stoul(rt::window_handle(), nullptr, 16));
  const int vx = rt::view_get_xport(kViewWorkArea), vy = rt::view_get_yport(kViewWorkArea);
  const int vw = rt::view_get_wport(kViewWorkArea);
  const unsigned long fill = as_rgb(palette_colour(c.schemes, c.settings, 21));
  const unsigned long back = as_rgb(palette_colour(c.schemes, c.settings, 0));
  ASSERT_NE(fill, back);
  const int centre = vx + vw / 2;
  XImage* image = test::grab_when(x, win, W, H, centre, vy + 3, fill);
  ASSERT_NE(image, nullptr);
  test::save_window_image(image, W, H, (std::filesystem::temp_directory_path() / "tavrin_toast_window.png").string());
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
  XCloseDisplay(x);
  test::stop_home_scene(ctl);
}

}  // namespace
}  // namespace tavrin
