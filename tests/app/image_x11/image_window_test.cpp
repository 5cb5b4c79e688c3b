// An image tab in a real window under a private X server: a 40 x 30 picture
// of two colours opened as a tab shows both colours on the canvas, the chart
// frame, the title band with white "Edit Image" pixels and the tool card; a
// pencil drag sent through XTest paints the cells it passes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "api/colour.h"
#include "api/compress.h"
#include "ext/colour.hpp"
#include "ext/compress.hpp"
#include "shell/main_control_image.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "project/tab_kinds.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_frame.hpp"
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
#endif

namespace tavrin {
namespace {

using test::o_frame_driver;

using test::as_rgb;
using test::rgb;

constexpr uint32_t kRed = 0xFF2020D0u, kBlue = 0xFFD04020u;  // ABGR: left half red, right half blue

rt::Sprite two_colour_picture() {
  rt::Surface s = rt::surface_create(40, 30);
  rt::SurfacePixels p = rt::surface_pixels(s);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const uint32_t v = x < 20 ? kRed : kBlue;
      std::memcpy(p.data + (y * 40 + x) * 4, &v, 4);
    }
  rt::Sprite sprite = rt::sprite_create_from_surface(s, 0, 0, 40, 30, false, false, 0, 0);
  rt::surface_free(s);
  return sprite;
}

unsigned long abgr_rgb(uint32_t v) { return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF); }

TEST(ImageWindow, PictureOnItsCanvasAndAPencilDragPaints) {
  constexpr int W = 1200, H = 640;
  TAVRIN_START_PROGRAM_WINDOW(window, "1280x720x24", W, H);
  ext_compress_buffers.bind(&CompressBuffers);
  ext_count_unique_colors.bind(&CountUniqueColors);
  Controller& c = window.c();
  test::prepare_tab_window(c);
  c.projectState.tabIndex = 0;
  ASSERT_TRUE(image_import_file_from_sprite(c, two_colour_picture()));
  c.projectState.targetFileTypeIndex = kTabImage;
  set_view_to_tab(c);
  adjust_screen_size_for_clarity(c);
  instance_create<o_frame_driver>(0, 0);
  // The tab's first frames draw no canvas; then the toolbar fades in.
  rt::game_step(30);

  const ImageTab& t = c.image[0];
  // Window pixel of a stitch's centre (the work area's camera sits at its port).
  const double vx = view_get(0, kViewWorkArea), vy = view_get(1, kViewWorkArea);
  const double px0 = view_get(11, kViewWorkArea), py0 = view_get(12, kViewWorkArea);
  auto at = [&](double sx, double sy) {
    const double s = 4 * t.imageZoomVal;
    return std::pair<int, int>{static_cast<int>(t.imageMainStitchTopLeftX - vx + px0 + (sx + 0.5) * s),
                               static_cast<int>(t.imageMainStitchTopLeftY - vy + py0 + (sy + 0.5) * s)};
  };
  XImage* image = window.grab("tavrin_image_tab.png");
  ASSERT_NE(image, nullptr);
  const auto [rx, ry] = at(5, 15);
  const auto [bx, by] = at(35, 15);
  EXPECT_EQ(rgb(image, rx, ry), abgr_rgb(kRed));
  EXPECT_EQ(rgb(image, bx, by), abgr_rgb(kBlue));
  // The chart frame (role 2) just inside the chart's left edge, mid-height.
  const unsigned long role2 = as_rgb(palette_colour(c.schemes, c.settings, 2));
  const int fx = static_cast<int>(std::floor(t.imageMainStitchTopLeftX) - vx + px0);
  bool frame = false;
  for (int d = -2; d <= 3; ++d) frame |= rgb(image, fx + d, ry) == role2;
  EXPECT_TRUE(frame);
  // The title band (role 7) with white text, the tool card (role 1).
  EXPECT_EQ(rgb(image, 700, 4), as_rgb(palette_colour(c.schemes, c.settings, 7)));
  int white = 0;
  for (int yy = 5; yy < 22; ++yy)
    for (int xx = 60; xx < 140; ++xx) white += rgb(image, xx, yy) == 0xFFFFFF;
  EXPECT_GT(white, 20);
  EXPECT_EQ(rgb(image, W - 5, static_cast<int>(py0 + 330)), as_rgb(palette_colour(c.schemes, c.settings, 1)));
  XDestroyImage(image);

#if TAVRIN_HAVE_XTEST
  // A drag with the left button across the red half, in the left colour.
  const double left = t.imageColorRectangleLeft;
  const auto [ax, ay] = at(2, 10);
  const auto [zx, zy] = at(12, 10);
  Display* x = window.x();
  auto pointer_to = [&](int wx, int wy) { test::pointer_to(x, window.win(), wx, wy); };
  pointer_to(ax, ay);
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XSync(x, False);
  rt::game_step(3);
  for (int sx = 3; sx <= 12; ++sx) pointer_to(at(sx, 10).first, zy);
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XSync(x, False);
  rt::game_step(5);
  image = window.grab("tavrin_image_tab_painted.png");
  ASSERT_NE(image, nullptr);
  // The last cell lies under the pencil cursor.
  for (int sx = 2; sx <= 11; ++sx) EXPECT_EQ(rgb(image, at(sx, 10).first, zy), as_rgb(left)) << sx;
  EXPECT_EQ(rgb(image, at(5, 12).first, at(5, 12).second), abgr_rgb(kRed));
  EXPECT_EQ(t.listImageCompressedUndoRedo.size(), 2u);
  XDestroyImage(image);
  static_cast<void>(zx);
#endif
}

}  // namespace
}  // namespace tavrin
