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
#include "support/app_window.hpp"

namespace tavrin {
namespace {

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
  TAVRIN_START_PROGRAM_WINDOW(window, "1280x800x24", 1000, 500);
  test::prepare_home_window(window.c(), 1);
  Display* x = window.x();
  const Window win = window.win();

  auto big_enough = [](const XWindowAttributes& a) { return a.width >= 1200 && a.height >= 640; };
  XWindowAttributes a = wait_for_size(x, win, big_enough);
  EXPECT_GE(a.width, 1200);
  EXPECT_GE(a.height, 640);

  // Shrunk from outside (no window manager enforces the hints here), the
  // next layout pass raises it again.
  XResizeWindow(x, win, 900, 400);
  XSync(x, False);
  adjust_screen_size_for_clarity(window.c());
  a = wait_for_size(x, win, big_enough);
  EXPECT_GE(a.width, 1200);
  EXPECT_GE(a.height, 640);
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_NE(XGetWMNormalHints(x, win, &hints, &supplied), 0);
  EXPECT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, 1200);
  EXPECT_EQ(hints.min_height, 640);

}

}  // namespace
}  // namespace tavrin
