// The select and rectangle tools in a real window under a private X server:
// after a select drag sent through XTest the rectangle's border reads as
// black and white dashes that move between frames and the floating card
// stands just above its right edge; a rectangle-tool drag paints its outline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "api/colour.h"
#include "api/compress.h"
#include "ext/colour.hpp"
#include "ext/compress.hpp"
#include "image/tools.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "project/tab_kinds.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_view.hpp"
#include "rt/instance.hpp"
#include "rt/loop.hpp"
#include "shell/controller.hpp"
#include "shell/open_image_tab.hpp"
#include "shell/tab_activation.hpp"
#include "ui/colour_schemes.hpp"
#include "shell/layout.hpp"
#include "ui/view_ids.hpp"
// X11 last: its macros (None, Status) clash with names above.
#include "support/app_window.hpp"
#if TAVRIN_HAVE_XTEST
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

namespace tavrin {
namespace {

using test::as_rgb;
using test::rgb;

constexpr uint32_t kPlain = 0xFF30A030u;  // ABGR: one green picture

rt::Sprite plain_picture() {
  rt::Surface s = rt::surface_create(40, 30);
  rt::SurfacePixels p = rt::surface_pixels(s);
  for (int i = 0; i < 40 * 30; ++i) std::memcpy(p.data + i * 4, &kPlain, 4);
  rt::Sprite sprite = rt::sprite_create_from_surface(s, 0, 0, 40, 30, false, false, 0, 0);
  rt::surface_free(s);
  return sprite;
}

TEST(SelectionWindow, MarchingBorderCardAndARectangleOutline) {
#if !TAVRIN_HAVE_XTEST
  GTEST_SKIP() << "XTest is not available";
#else
  constexpr int W = 1200, H = 640;
  TAVRIN_START_PROGRAM_WINDOW(window, "1280x720x24", W, H);
  ext_compress_buffers.bind(&CompressBuffers);
  ext_count_unique_colors.bind(&CountUniqueColors);
  Controller& c = window.c();
  test::prepare_tab_window(c);
  c.projectState.tabIndex = 0;
  ASSERT_TRUE(image_import_file_from_sprite(c, plain_picture()));
  c.projectState.targetFileTypeIndex = kTabImage;
  set_view_to_tab(c);
  adjust_screen_size_for_clarity(c);
  instance_create<test::o_frame_driver>(0, 0);
  rt::game_step(30);

  Display* x = window.x();
  ImageTab& t = c.image[0];
  const double vx = view_get(0, kViewWorkArea), vy = view_get(1, kViewWorkArea);
  const double px0 = view_get(11, kViewWorkArea), py0 = view_get(12, kViewWorkArea);
  const double s = 4 * t.imageZoomVal;
  // Window pixel of a room point of the work area, and of a stitch's centre.
  auto win_x = [&](double rx) { return static_cast<int>(std::floor(rx - vx + px0)); };
  auto win_y = [&](double ry) { return static_cast<int>(std::floor(ry - vy + py0)); };
  auto at = [&](double sx, double sy) {
    return std::pair<int, int>{win_x(t.imageMainStitchTopLeftX + (sx + 0.5) * s),
                               win_y(t.imageMainStitchTopLeftY + (sy + 0.5) * s)};
  };
  auto pointer_to = [&](int wx, int wy) { test::pointer_to(x, window.win(), wx, wy); };
  auto drag = [&](std::pair<int, int> from, std::pair<int, int> to) {
    pointer_to(from.first, from.second);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XSync(x, False);
    rt::game_step(3);
    pointer_to(to.first, to.second);
    rt::game_step(2);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XSync(x, False);
    rt::game_step(3);
  };

  // A select drag over stitches (4, 4) .. (24, 14); the pointer then rests
  // well below the rectangle.
  t.imageToolTypeIndex = kToolSelect;
  drag(at(4, 4), at(24, 14));
  pointer_to(at(10, 26).first, at(10, 26).second);
  ASSERT_EQ(t.imageSelectState, SelectState::Selected);
  const int x1 = win_x(std::floor(t.imageSelectStartX * s + t.imageMainStitchTopLeftX));
  const int y1 = win_y(std::floor(t.imageSelectStartY * s + t.imageMainStitchTopLeftY));
  const int x2 = win_x(std::floor((t.imageSelectEndX + 1) * s + t.imageMainStitchTopLeftX));
  auto top_row = [&](XImage* image) {
    std::vector<unsigned long> row;
    for (int xx = x1 + 4; xx < x2 - 4; ++xx) row.push_back(rgb(image, xx, y1));
    return row;
  };
  XImage* first = window.grab("tavrin_selection_a.png");
  ASSERT_NE(first, nullptr);
  rt::game_step(1);
  XImage* second = window.grab("tavrin_selection_b.png");
  ASSERT_NE(second, nullptr);
  const auto a = top_row(first), b = top_row(second);
  int black = 0, white = 0, shifted = 0, same = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    black += a[i] == 0;
    white += a[i] == 0xFFFFFF;
    if (i > 0) shifted += b[i] == a[i - 1];
    same += b[i] == a[i];
  }
  EXPECT_GT(black, 5);
  EXPECT_GT(white, 5);
  EXPECT_EQ(black + white, static_cast<int>(a.size()));
  // The dashes move one pixel to the right between the two frames.
  EXPECT_GE(shifted, static_cast<int>(a.size()) - 3);
  EXPECT_LT(same, static_cast<int>(a.size()) - 3);
  // The card: role 1, its left edge 3 px right of the rectangle, its bottom
  // 2 px above the rectangle's top.
  const unsigned long role1 = as_rgb(palette_colour(c.schemes, c.settings, 1));
  const int cardX = win_x(std::round((t.imageSelectEndX + 1) * s + t.imageMainStitchTopLeftX) + 3);
  const int cardY = win_y(std::round(t.imageSelectStartY * s + t.imageMainStitchTopLeftY) - 32);
  EXPECT_EQ(rgb(first, cardX + 2, cardY + 15), role1);
  EXPECT_NE(rgb(first, cardX - 2, cardY + 15), role1);
  EXPECT_EQ(rgb(first, cardX + 40, cardY + 28), role1);
  XDestroyImage(first);
  XDestroyImage(second);

  // Escape ends the selection; a rectangle-tool drag paints its outline in
  // the left colour.
  XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_Escape), True, CurrentTime);
  XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_Escape), False, CurrentTime);
  XSync(x, False);
  rt::game_step(3);
  EXPECT_EQ(t.imageSelectState, SelectState::Empty);
  t.imageToolTypeIndex = kToolRectangle;
  t.imageToolTypeRectangleMode = ShapeFill::Outline;
  drag(at(28, 5), at(34, 10));
  pointer_to(at(20, 26).first, at(20, 26).second);
  rt::game_step(2);
  XImage* image = window.grab("tavrin_rectangle_tool.png");
  ASSERT_NE(image, nullptr);
  const unsigned long left = as_rgb(t.imageColorRectangleLeft);
  for (int sx = 28; sx <= 34; ++sx) {
    EXPECT_EQ(rgb(image, at(sx, 5).first, at(sx, 5).second), left) << sx;
    EXPECT_EQ(rgb(image, at(sx, 10).first, at(sx, 10).second), left) << sx;
  }
  for (int sy = 6; sy <= 9; ++sy) {
    EXPECT_EQ(rgb(image, at(28, sy).first, at(28, sy).second), left) << sy;
    EXPECT_EQ(rgb(image, at(34, sy).first, at(34, sy).second), left) << sy;
  }
  EXPECT_NE(rgb(image, at(31, 7).first, at(31, 7).second), left);
  XDestroyImage(image);
#endif
}

}  // namespace
}  // namespace tavrin
