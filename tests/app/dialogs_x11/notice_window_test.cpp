// A "File saved" notice in a real window under a private X server: the
// window's pixels show the white title strip with a dark title, the body in
// the scheme's dialog colour and the Okay button's place on the bottom edge.
#include <gtest/gtest.h>

#include <cmath>

#include "dialogs/message_box.hpp"
#include "lib/program_state.hpp"
#include "rt/gfx_view.hpp"
#include "rt/loop.hpp"
#include "ui/colour_schemes.hpp"
#include "shell/controller.hpp"
#include "ui/button.hpp"
#include "ui/button_ids.hpp"
#include "ui/view_ids.hpp"
// X11 last: its macros (None, Status) clash with names above.
#include "support/app_window.hpp"

namespace tavrin {
namespace {

using test::as_rgb;
using test::rgb;

TEST(NoticeWindow, FileSavedNoticeShowsItsFrameTitleAndButton) {
  constexpr int W = 600, H = 400;
  TAVRIN_START_PROGRAM_WINDOW(window, "640x480x24", W, H);
  test::show_view(kViewWorkArea, W, H);
  Controller& c = window.c();
  set_colour_palette(c.schemes);
  c.settings.settingsToggleLightMode = 0;
  o_messageBox* d = show_message_box(c.ui, "    File saved    ###", messageBoxFileSaved);
  rt::game_step(20);

  const unsigned long body = as_rgb(c.schemes.colorPalette[0][1]);
  XImage* image = window.grab_when(d->topLeftX - 8, d->topLeftY + 30, body);
  ASSERT_NE(image, nullptr);
  window.save(image, "tavrin_notice_window.png");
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
  message_box_destroy(c.ui);
}

}  // namespace
}  // namespace tavrin
