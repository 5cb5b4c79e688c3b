// The whole Add Text dialog in a real window under a private X server: the
// white text box in its red frame, the preview's white area with the text's
// stitches in the text colour, and the status line in the label colour.
#include <gtest/gtest.h>

#include "addtext/add_text_fonts.hpp"
#include "addtext/add_text_state.hpp"
#include "addtext/dialog.hpp"
#include "api/text.h"
#include "app/addtext/add_text_fixture.hpp"
#include "ext/text.hpp"
// X11 last: its macros (None, Status) clash with names above.
#include "support/app_window.hpp"

namespace tavrin {
namespace {

using test::as_rgb;
using test::rgb;

double render(const char* path, const char* text, const void* settings, void* result) {
  return RenderTextMask(path, text, settings, result);
}

TEST(AddTextDialogWindow, TextBoxPreviewAndStatusLine) {
  constexpr int W = 960, H = 640;
  TAVRIN_START_PROGRAM_WINDOW(window, "1000x700x24", W, H);
  test::show_view(kViewWorkArea, W, H);
  Controller& c = window.c();
  program().cursorInWindow = 0;
  set_colour_palette(c.schemes);
  add_text_set_fonts(c.addText);
  for (const char* f : {"Silkscreen.ttf", "DejaVuSans.ttf"}) test::link_test_font(f);
  c.addText.addTextString = "Stitch";
  c.addText.addTextColor = 0x0000C0;  // dark red
  ext_render_text_mask.bind(&render);
  show_message_box_create_add_text(c.ui, c.addText);
  rt::game_step(20);
  o_messageBox* d = message_box_current();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->addTextResult, 1);
  const double bx = d->topLeftX, by = d->topLeftY + 36;
  const double px = bx + 250, pw = d->bottomRightX - px;
  const unsigned long label = as_rgb(c.schemes.colorPalette[d->lightMode][3]);

  XImage* image = window.grab_when(bx + 200, by + 60, 0xFFFFFFu);
  ASSERT_NE(image, nullptr);
  window.save(image, "tavrin_add_text_dialog_window.png");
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
  message_box_destroy(c.ui);
}

}  // namespace
}  // namespace tavrin
