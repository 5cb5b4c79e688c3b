// The home screen's toolbar in a real window under a private X server: the
// pointer warped onto Help fills Help's hover box with the scheme's hover
// colour; over the dimmed Save no highlight appears.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "lib/program_state.hpp"
#include "project/tab_kinds.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_view.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "shell/colour_schemes.hpp"
#include "shell/controller.hpp"
#include "ui/button.hpp"
#include "ui/layout.hpp"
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

o_button* button(ButtonId id) {
  o_button* found = nullptr;
  rt::with<o_button>([&](o_button& b) {
    if (found == nullptr && static_cast<int>(b.ID) == static_cast<int>(id)) found = &b;
  });
  return found;
}

TEST(HomeWindow, HelpHighlightsUnderThePointerAndDimmedSaveDoesNot) {
  using test::Xvfb;
  TAVRIN_START_XVFB_SIZED(server, "1280x720x24");
  constexpr int W = 1200, H = 640;
  ASSERT_TRUE(test::start_sdl_game(W, H));
  auto ctl = test::make_home_controller(0);
  Controller& c = *ctl;
  rt::game_step(5);

  Display* x = XOpenDisplay(server.display().c_str());
  ASSERT_NE(x, nullptr);
  XSetErrorHandler(ignore_x_errors);
  const Window win = static_cast<Window>(std::stoul(rt::window_handle(), nullptr, 16));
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
    XImage* image = XGetImage(x, win, 0, 0, W, H, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    test::save_window_image(image, W, H, (std::filesystem::temp_directory_path() / file).string());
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

  XCloseDisplay(x);
  test::stop_home_scene(ctl);
}

}  // namespace
}  // namespace tavrin
