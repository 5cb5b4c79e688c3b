// The font list and the preview in a real window under a private X server:
// the "Silkscreen" row's name in its own face, the selected row's frame, and
// the preview of "Aa" as black stitches on white with the grid.
#include <gtest/gtest.h>

#include <memory>

#include "addtext/add_text_font_list.hpp"
#include "addtext/add_text_fonts.hpp"
#include "addtext/add_text_preview.hpp"
#include "addtext/add_text_render.hpp"
#include "api/text.h"
#include "app/addtext/add_text_fixture.hpp"
#include "ext/text.hpp"
#include "rt/buffer.hpp"
// X11 last: its macros (None, Status) clash with names above.
#include "support/app_window.hpp"

namespace tavrin {
namespace {

using test::as_rgb;
using test::rgb;

double real_render(const char* path, const char* text, const void* settings, void* result) {
  return RenderTextMask(path, text, settings, result);
}

// Pixels of the box from (x, y), w x h, darker than the background.
std::vector<bool> ink(XImage* image, int x, int y, int w, int h, unsigned long background) {
  std::vector<bool> out;
  for (int py = y; py < y + h; ++py)
    for (int px = x; px < x + w; ++px) out.push_back(rgb(image, px, py) != background);
  return out;
}

TEST(AddTextWindow, FontNamesInTheirFacesAndThePreviewOfText) {
  constexpr int W = 720, H = 480;
  TAVRIN_START_PROGRAM_WINDOW(window, "800x600x24", W, H);
  if (!test::catalogue_font_installed("Silkscreen.ttf")) GTEST_SKIP() << "the catalogue fonts are not set up";
  test::link_test_font("Silkscreen.ttf");
  test::show_view(kViewWorkArea, W, H);
  Controller& c = window.c();
  program().cursorInWindow = 0;  // the pointer elsewhere: no hover frames
  set_colour_palette(c.schemes);
  add_text_set_fonts(c.addText);
  c.addText.addTextString = "Aa";
  auto d = std::make_unique<MessageBoxState>();
  d->addTextSettingsBuff = rt::buffer_create(104, rt::buffer_fixed, 1);
  d->addTextOutBuff = rt::buffer_create(kAddTextOutBytes, rt::buffer_fixed, 1);
  ext_render_text_mask.bind(&real_render);
  show_message_box_add_text_render(c.addText, c.lib, *d);
  ASSERT_EQ(d->addTextResult, 1);

  constexpr double LX = 20, LY = 40, PX = 270, PY = 40, PW = 420, PH = 270, RY = 420;
  const rt::Colour text = rt::Colour(static_cast<uint32_t>(c.schemes.colorPalette[0][3]));
  auto* host = rt::instance_create_depth<test::AddTextHost>(0, 0, 0);
  host->body = [&] {
    rt::draw_set_font(rt::font_find("fnt_text"));
    rt::draw_set_halign(rt::fa_left);
    rt::draw_set_valign(rt::fa_top);
    show_message_box_add_text_font_list(c, *d, LX, LY, 230, 343, false, false);
    show_message_box_add_text_preview(c, *d, PX, PY, PW, PH);
    // The same name in the interface font, for comparison, on the list's colour.
    const rt::Colour back = rt::Colour(static_cast<uint32_t>(c.schemes.colorPalette[0][22]));
    rt::draw_rectangle_colour(LX, RY - 10, LX + 229, RY + 32, back, back, back, back, false);
    rt::draw_set_valign(rt::fa_middle);
    rt::draw_text_colour(LX + 11, RY + 21, "Silkscreen", text, text, text, text, 1);
    rt::draw_set_valign(rt::fa_top);
  };
  rt::game_step(3);
  ASSERT_GE(d->addTextViewScale, 4);

  XImage* image = window.grab_when(LX + 1, LY + 21, 0xDC0000u);
  ASSERT_NE(image, nullptr);
  window.save(image, "tavrin_add_text_window.png");
  // The selected row 0 carries the frame of colour 220 (pure red 220).
  EXPECT_EQ(rgb(image, LX + 1, LY + 21), 0xDC0000u);
  EXPECT_EQ(rgb(image, LX + 100, LY + 1), 0xDC0000u);
  // Row 1's name in Silkscreen: its ink differs from the interface font's.
  const unsigned long back = as_rgb(c.schemes.colorPalette[0][22]);
  const std::vector<bool> own = ink(image, LX + 1, LY + 1 + 42 + 4, 200, 34, back);
  const std::vector<bool> plain = ink(image, LX + 1, RY + 4, 200, 34, back);
  int inked = 0, differ = 0;
  for (size_t i = 0; i < own.size(); ++i) {
    inked += own[i];
    differ += own[i] != plain[i];
  }
  EXPECT_GT(inked, 50);
  EXPECT_GT(differ, 50);
  // The preview: black stitches on white, grid lines 0xDEDEDE.
  int black = 0, white = 0, grid = 0;
  for (double py = PY + 1; py < PY + PH; ++py)
    for (double px = PX + 1; px < PX + PW; ++px) {
      const unsigned long p = rgb(image, px, py);
      black += p == 0;
      white += p == 0xFFFFFF;
      grid += p == 0xDEDEDE;
    }
  EXPECT_GT(black, 1000);
  EXPECT_GT(white, 10000);
  EXPECT_GT(grid, 500);
  XDestroyImage(image);
}

}  // namespace
}  // namespace tavrin
