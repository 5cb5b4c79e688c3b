// The tool palette in a real window under a private X server: one button
// picture drawn plain, as the active tool's button and dimmed. Over the
// button's opaque face the active one is the plain one under the white
// highlight at a quarter alpha, and the dimmed one is the plain one at half
// alpha over the background. The window shows the application surface's
// colours as they are, whatever alpha blending left in it.
#include <gtest/gtest.h>

#include "image/tool_palette.hpp"
#include "image/tools.hpp"
#include "lib/program_state.hpp"
#include "rt/gfx_view.hpp"
#include "rt/instance.hpp"
#include "rt/loop.hpp"
#include "shell/controller.hpp"
#include "ui/view_ids.hpp"
// X11 last: its macros (None, Status) clash with names above.
#include "support/app_window.hpp"

namespace tavrin {
namespace {

using test::rgb;

// The pencil's Cream picture at three places: plain (drawn for another
// tool), as the active pencil's button, and dimmed.
constexpr int kFrame = 6;
constexpr double kPlainX = 100, kActiveX = 200, kDimmedX = 300, kTop = 100;

struct o_paletteProbe : rt::Instance {
  static constexpr const char* object_name = "o_paletteProbe";
  Controller* control = nullptr;
  void on_draw() override {
    image_draw_paint_button(active_image_records(*control), kFrame, kPlainX, kTop, kToolLine, false, "", false);
    image_draw_paint_button(active_image_records(*control), kFrame, kActiveX, kTop, kToolPencil, false, "", false);
    image_draw_paint_button(active_image_records(*control), kFrame, kDimmedX, kTop, kToolPencil, false, "", true);
  }
};

int channel(unsigned long p, int c) { return static_cast<int>((p >> (8 * c)) & 0xFF); }

// An opaque source channel s drawn at alpha a over an opaque d, as seen.
double seen(double a, double s, double d) { return s * a + d * (1 - a); }

TEST(PaletteWindow, ActiveAndDimmedButtonsDifferFromAPlainOneByTheirAlphas) {
  constexpr int W = 480, H = 240;
  TAVRIN_START_PROGRAM_WINDOW(window, "640x480x24", W, H);
  test::show_view(kViewWorkArea, W, H);
  Controller& c = window.c();
  // The pointer plays no part: nothing is hovered.
  program().cursorInWindow = 0;
  c.projectState.tabIndex = 0;
  c.image[0].imageMainStitchWidth = c.image[0].imageMainStitchHeight = 40;
  c.image[0].imageToolTypeIndex = kToolPencil;
  auto* probe = rt::instance_create_depth<o_paletteProbe>(0, 0, 0);
  probe->control = &c;
  rt::game_step(3);

  // Until the window shows the plain button's face.
  XImage* image =
      window.grab_when_true([](XImage* shot) { return rgb(shot, kPlainX + 16, kTop + 3) != rgb(shot, 20, 20); });
  ASSERT_NE(image, nullptr);
  window.save(image, "tavrin_image_palette.png");

  const unsigned long background = rgb(image, 20, 20);
  int differing = 0;
  // Points inside the rounded face, glyph and plain face alike.
  for (int dy = 4; dy <= 28; dy += 4)
    for (int dx = 4; dx <= 28; dx += 4) {
      const unsigned long plain = rgb(image, kPlainX + dx, kTop + dy);
      const unsigned long active = rgb(image, kActiveX + dx, kTop + dy);
      const unsigned long dimmed = rgb(image, kDimmedX + dx, kTop + dy);
      differing += plain != background;
      for (int ch = 0; ch < 3; ++ch) {
        const double p = channel(plain, ch), b = channel(background, ch);
        EXPECT_NEAR(channel(active, ch), seen(0.25, 255, p), 3) << dx << "," << dy << " channel " << ch;
        EXPECT_NEAR(channel(dimmed, ch), seen(0.5, p, b), 3) << dx << "," << dy << " channel " << ch;
      }
    }
  EXPECT_GT(differing, 40);
  XDestroyImage(image);
}

}  // namespace
}  // namespace tavrin
