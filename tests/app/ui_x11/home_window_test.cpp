// The home screen's toolbar in a real window under a private X server: the
// pointer warped onto Help fills Help's hover box with the scheme's hover
// colour; over the dimmed Save no highlight appears.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "lib/program_state.hpp"
#include "project/tab_kinds.hpp"
#include "rt/gfx_view.hpp"
#include "rt/loop.hpp"
#include "ui/colour_schemes.hpp"
#include "shell/controller.hpp"
#include "ui/button.hpp"
#include "ui/layout.hpp"
#include "ui/view_ids.hpp"
#include "home_scene.hpp"
// X11 last: its macros (None, Status) clash with names above.
#include "support/app_window.hpp"

namespace tavrin {
namespace {

using test::as_rgb;
using test::rgb;

o_button* button(ButtonId id) {
  o_button* found = nullptr;
  rt::with<o_button>([&](o_button& b) {
    if (found == nullptr && static_cast<int>(b.ID) == static_cast<int>(id)) found = &b;
  });
  return found;
}

TEST(HomeWindow, HelpHighlightsUnderThePointerAndDimmedSaveDoesNot) {
  TAVRIN_START_PROGRAM_WINDOW(window, "1280x720x24", 1200, 640);
  Controller& c = window.c();
  test::prepare_home_window(c, 0);
  rt::game_step(5);

  Display* x = window.x();
  const Window win = window.win();
  const unsigned long fill = as_rgb(palette_colour(c.schemes, c.settings, 5));
  // A pixel of the hover box below the label.
  auto box_pixel = [](const o_button& b) { return std::pair<double, double>{b.x + 2, b.y + 19}; };
  auto look = [&](const o_button& b, bool want_fill, const char* file) {
    XWarpPointer(x, 0, win, 0, 0, 0, 0, static_cast<int>(b.x + 4), static_cast<int>(b.y + 6));
    XSync(x, False);
    const auto [px, py] = box_pixel(b);
    // Until the window system has delivered the pointer, then two frames:
    // the hover, and the highlight drawn.
    for (int attempt = 0; attempt < 200 && rt::window_mouse_get_x() != static_cast<int>(b.x + 4); ++attempt) {
      rt::game_step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    rt::game_step(2);
    XImage* image = window.grab(file);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(rgb(image, px, py) == fill, want_fill) << std::hex << rgb(image, px, py);
    XDestroyImage(image);
  };
  o_button* help = button(ButtonId::Help);
  o_button* save_button = button(ButtonId::Save);
  ASSERT_NE(help, nullptr);
  ASSERT_NE(save_button, nullptr);
  look(*help, true, "tavrin_home_help_hover.png");
  EXPECT_GT(help->imageAlpha, 0.5);
  look(*save_button, false, "tavrin_home_save_dimmed.png");
  EXPECT_LT(save_button->imageAlpha, 0.5);
}

}  // namespace
}  // namespace tavrin
