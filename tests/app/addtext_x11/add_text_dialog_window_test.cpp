// The whole Add Text dialog in a real window under a private X server: the
// white text box in its red frame, the preview's white area with the text's
// stitches in the text colour, and the status line in the label colour.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "addtext/add_text_state.hpp"
#include "addtext/dialog.hpp"
#include "api/text.h"
#include "app/addtext/add_text_fixture.hpp"
#include "ext/text.hpp"
#include "rt/window.hpp"
// X11 last: its macros (None, Status) clash with names above.
#include "support/sdl_game.hpp"
#include "support/window_image.hpp"
#include "support/xvfb.hpp"

namespace tavrin {
namespace {

using test::as_rgb;
using test::rgb;

int ignore_errors(Display*, XErrorEvent*) { return 0; }

double render(const char* path, const char* text, const void* settings, void* result) {
  return RenderTextMask(path, text, settings, result);
}

TEST(AddTextDialogWindow, TextBoxPreviewAndStatusLine) {
  using test::Xvfb;
  TAVRIN_START_XVFB_SIZED(server, "1000x700x24");
  constexpr int W = 960, H = 640;
  ASSERT_TRUE(test::start_sdl_game(W, H));
  test::show_view(kViewWorkArea, W, H);
  auto ctl = std::make_unique<Controller>();
  Controller& c = *ctl;
  program().control = ctl.get();
  program().cursorInWindow = 0;
  set_colour_palette(c.schemes);
  add_text_set_fonts(c);
  for (const char* f : {"Silkscreen.ttf", "DejaVuSans.ttf"}) test::link_test_font(f);
  c.addText.addTextString = "Stitch";
  c.addText.addTextColor = 0x0000C0;  // dark red
  ext_render_text_mask.bind(&render);
  show_message_box_create_add_text(c);
  rt::game_step(20);
  o_messageBox* d = message_box_current();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->addTextResult, 1);
  const double bx = d->topLeftX, by = d->topLeftY + 36;
  const double px = bx + 250, pw = d->bottomRightX - px;
  const unsigned long label = as_rgb(c.schemes.colorPalette[d->lightMode][3]);

  Display* x = XOpenDisplay(server.display().c_str());
  ASSERT_NE(x, nullptr);
  XSetErrorHandler(ignore_errors);
  const Window win = static_cast<Window>(std::stoul(rt::window_handle(), nullptr, 16));
  XImage* image = nullptr;
  for (int attempt = 0; attempt < 100 && image == nullptr; ++attempt) {
    rt::game_step(1);
    image = XGetImage(x, win, 0, 0, W, H, AllPlanes, ZPixmap);
    if (image != nullptr && rgb(image, bx + 200, by + 60) != 0xFFFFFFu) {
      XDestroyImage(image);
      image = nullptr;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ASSERT_NE(image, nullptr);
  test::save_window_image(image, W, H,
                          (std::filesystem::temp_directory_path() / "tavrin_add_text_dialog_window.png").string());
  // The box: white inside, the red frame on its top edge.
  EXPECT_EQ(rgb(image, bx + 200, by + 60), 0xFFFFFFu);
  int red = 0;
  for (double yy = by; yy <= by + 2; ++yy) red += rgb(image, bx + 115, yy) == 0xFF0000u;
  EXPECT_GT(red, 0);
  // The preview: white with the stitches in the text colour.
  int white = 0, stitches = 0;
  for (double yy = by + 1; yy < by + 270; yy += 2)
    for (double xx = px + 1; xx < px + pw - 1; xx += 2) {
      const unsigned long p = rgb(image, xx, yy);
      white += p == 0xFFFFFFu;
      stitches += p == 0xC00000u;
    }
  EXPECT_GT(white, 5000);
  EXPECT_GT(stitches, 100);
  // The status line "Size ... stitches" in the label colour.
  int ink = 0;
  for (double yy = by + 290; yy < by + 310; ++yy)
    for (double xx = px + 185; xx < px + 185 + 150; ++xx) ink += rgb(image, xx, yy) == label;
  EXPECT_GT(ink, 20);
  XDestroyImage(image);
  XCloseDisplay(x);
  message_box_destroy(c);
  ext_render_text_mask.bind(nullptr);
  rt::game_shutdown();
  ctl.reset();
  program().control = nullptr;
  test::reset_sdl_graphics();
}

}  // namespace
}  // namespace tavrin
