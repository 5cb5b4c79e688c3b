// A "File saved" notice in a real window under a private X server: the
// window's pixels show the white title strip with a dark title, the body in
// the scheme's dialog colour and the Okay button's place on the bottom edge.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "dialogs/message_box.hpp"
#include "lib/program_state.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_view.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "shell/colour_schemes.hpp"
#include "shell/controller.hpp"
#include "ui/button.hpp"
#include "ui/button_ids.hpp"
#include "ui/view_ids.hpp"
// X11 last: its macros (None, Status) clash with names above.
#include "support/sdl_game.hpp"
#include "support/xvfb.hpp"
#include "support/window_image.hpp"

namespace tavrin {
namespace {

using test::ignore_x_errors;

using test::as_rgb;
using test::rgb;

TEST(NoticeWindow, FileSavedNoticeShowsItsFrameTitleAndButton) {
  using test::Xvfb;
  TAVRIN_START_XVFB(server);
  constexpr int W = 600, H = 400;
  ASSERT_TRUE(test::start_sdl_game(W, H));
  test::show_view(kViewWorkArea, W, H);
  auto ctl = std::make_unique<Controller>();
  program().control = ctl.get();
  set_colour_palette(ctl->schemes);
  ctl->settings.settingsToggleLightMode = 0;
  o_messageBox* d = show_message_box(*ctl, "    File saved    ###", messageBoxFileSaved);
  rt::game_step(20);

  Display* x = XOpenDisplay(server.display().c_str());
  ASSERT_NE(x, nullptr);
  XSetErrorHandler(ignore_x_errors);
  const Window win = static_cast<Window>(std::stoul(rt::window_handle(), nullptr, 16));
  const unsigned long body = as_rgb(ctl->schemes.colorPalette[0][1]);
  XImage* image = test::grab_when(x, win, W, H, d->topLeftX - 8, d->topLeftY + 30, body);
  ASSERT_NE(image, nullptr);
  test::save_window_image(image, W, H, (std::filesystem::temp_directory_path() / "tavrin_notice_window.png").string());
  const double L = d->topLeftX, T = d->topLeftY, R = d->bottomRightX, B = d->bottomRightY;
  // The title strip: white, with dark title pixels inside it.
  EXPECT_EQ(rgb(image, R, T + 2), 0xFFFFFFu);
  int dark = 0;
  for (double px = L; px < L + 60; ++px)
    for (double py = T; py <= T + 25; ++py)
      if (rgb(image, px, py) < 0x404040 && (rgb(image, px, py) & 0xFF) < 0x40) ++dark;
  EXPECT_GT(dark, 20);
  // The body in the scheme's dialog colour, on both sides of the text.
  EXPECT_EQ(rgb(image, L - 8, T + 30), body);
  EXPECT_EQ(rgb(image, R + 8, B - 2), body);
  // Okay alone, centred on the bottom edge.
  ASSERT_EQ(rt::instance_number<o_button>(), 1);
  rt::with<o_button>([&](o_button& b) {
    EXPECT_EQ(b.ID, id_value(ButtonId::Okay));
    EXPECT_EQ(b.x, std::floor((L + R) / 2 - 42 + 4));
    EXPECT_EQ(b.y, B - 25);
  });
  XDestroyImage(image);
  XCloseDisplay(x);
  message_box_destroy(*ctl);
  rt::game_shutdown();
  program().control = nullptr;
  test::reset_sdl_graphics();
}

}  // namespace
}  // namespace tavrin
