// The window's minimum size on a real X server: a window opened at 1000 x 500
// is at least 1200 x 640 after the layout pass, carries that minimum in its
// size hints, and is raised again after something else shrinks it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "rt/loop.hpp"
#include "rt/window.hpp"
#include "home_scene.hpp"
// X11 last: its macros (None, Status) clash with names above.
#include "support/sdl_game.hpp"
#include "support/xvfb.hpp"
#include "support/window_image.hpp"

namespace tavrin {
namespace {

using test::ignore_x_errors;

// Steps frames until the X window's size satisfies the test, or about two seconds.
template <class Fit>
XWindowAttributes wait_for_size(Display* x, Window win, Fit fit) {
  XWindowAttributes a{};
  for (int attempt = 0; attempt < 100; ++attempt) {
    rt::game_step(1);
    XSync(x, False);
    if (XGetWindowAttributes(x, win, &a) != 0 && fit(a)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return a;
}

TEST(MinSizeWindow, LayoutRaisesASmallWindowToTheMinimumAndKeepsItThere) {
  using test::Xvfb;
  TAVRIN_START_XVFB_SIZED(server, "1280x800x24");
  ASSERT_TRUE(test::start_sdl_game(1000, 500));
  auto ctl = test::make_home_controller(1);
  Display* x = XOpenDisplay(server.display().c_str());
  ASSERT_NE(x, nullptr);
  XSetErrorHandler(ignore_x_errors);
  const Window win = static_cast<Window>(std::stoul(rt::window_handle(), nullptr, 16));

  auto big_enough = [](const XWindowAttributes& a) { return a.width >= 1200 && a.height >= 640; };
  XWindowAttributes a = wait_for_size(x, win, big_enough);
  EXPECT_GE(a.width, 1200);
  EXPECT_GE(a.height, 640);

  // Shrunk from outside (no window manager enforces the hints here), the
  // next layout pass raises it again.
  XResizeWindow(x, win, 900, 400);
  XSync(x, False);
  adjust_screen_size_for_clarity(*ctl);
  a = wait_for_size(x, win, big_enough);
  EXPECT_GE(a.width, 1200);
  EXPECT_GE(a.height, 640);
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_NE(XGetWMNormalHints(x, win, &hints, &supplied), 0);
  EXPECT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, 1200);
  EXPECT_EQ(hints.min_height, 640);

  XCloseDisplay(x);
  test::stop_home_scene(ctl);
}

}  // namespace
}  // namespace tavrin
