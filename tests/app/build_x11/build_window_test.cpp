// A build tab in a real window under a private X server: the 40 x 30 chart
// at 16 pixels a stitch shows a completed stitch in its thread colour and
// the title plate's white "Build Pattern" pixels; a pencil drag sent through XTest over three open
// stitches gives them the completed look.
#include <gtest/gtest.h>

#include "app/build/build_fixture.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "project/tab_kinds.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_view.hpp"
#include "rt/instance.hpp"
#include "rt/loop.hpp"
#include "shell/tab_activation.hpp"
#include "ui/colour_schemes.hpp"
#include "shell/controller.hpp"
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

// 0xBBGGRR to the screen's 0xRRGGBB.
unsigned long screen_rgb(uint32_t bgr) { return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF); }

TEST(BuildWindow, StitchViewAndAPencilDrag) {
  constexpr int W = 1200, H = 640;
  TAVRIN_START_PROGRAM_WINDOW(window, "1280x720x24", W, H);
  Controller& c = window.c();
  c.catalogue.mapAllColorsToInfo = rt::ds_map_create();
  test::prepare_tab_window(c);
  c.projectState.tabIndex = 0;
  // 36 x 26 stitches of one colour inside a margin of 2; padded (5, 5) done.
  buildtest::Chart ch(36, 26, 2, 2, 2, 2);
  ch.completed[{5, 5}] = 1;
  buildtest::install_chart(c, ch);
  c.projectState.targetFileTypeIndex = kTabBuild;
  set_view_to_tab(c);
  adjust_screen_size_for_clarity(c);
  BuildTab& t = c.build[0];
  t.buildCellSize = 16;
  t.buildCellSizeVal = 4;
  t.buildMainStitchTotalWidth = t.buildMainStitchWidth * 16;
  t.buildMainStitchTotalHeight = t.buildMainStitchHeight * 16;
  t.buildMainStitchTopLeftX = view_get(0, kViewWorkArea) + 60;
  t.buildMainStitchTopLeftY = view_get(1, kViewWorkArea) + 60;
  c.ui[0].toggleGrid = true;
  t.buildDisplaySymbolsType = 0;  // no symbols over the cells looked at
  instance_create<o_frame_driver>(0, 0);
  rt::game_step(20);

  const double vx = view_get(0, kViewWorkArea), vy = view_get(1, kViewWorkArea);
  const double px0 = view_get(11, kViewWorkArea), py0 = view_get(12, kViewWorkArea);
  // Window pixel of a padded cell's point (fx, fy in cells).
  auto at = [&](double fx, double fy) {
    return std::pair<int, int>{static_cast<int>(t.buildMainStitchTopLeftX - vx + px0 + fx * 16),
                               static_cast<int>(t.buildMainStitchTopLeftY - vy + py0 + fy * 16)};
  };
  XImage* image = window.grab("tavrin_build_tab.png");
  ASSERT_NE(image, nullptr);
  const auto [cx, cy] = at(5.5, 5.5);
  EXPECT_EQ(rgb(image, cx, cy), screen_rgb(buildtest::kA));
  int white = 0;
  for (int yy = 5; yy < 22; ++yy)
    for (int xx = 40; xx < 170; ++xx) white += rgb(image, xx, yy) == 0xFFFFFF;
  EXPECT_GT(white, 20);
  // The grid: a dark line every ten stitches, down the whole chart.
  for (double fy : {1.5, 8.5, 14.5, 21.5}) {
    const auto [gx, gy] = at(10, fy);
    int dark = 0;
    for (int dx = -1; dx <= 1; ++dx) dark += (rgb(image, gx + dx, gy) & 0xC0C0C0) == 0;
    EXPECT_GE(dark, 1) << "no grid line at stitch 10, row " << fy;
    EXPECT_NE(rgb(image, gx + 8, gy) & 0xC0C0C0, 0u) << "a cell is dark beside the line, row " << fy;
  }
  [[maybe_unused]] const unsigned long open = rgb(image, at(12.5, 7.5).first, at(12.5, 7.5).second);
  XDestroyImage(image);

#if TAVRIN_HAVE_XTEST
  Display* x = window.x();
  auto pointer_to = [&](int wx, int wy) { test::pointer_to(x, window.win(), wx, wy); };
  pointer_to(at(12.5, 7.5).first, at(12.5, 7.5).second);
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XSync(x, False);
  rt::game_step(3);
  for (double sx : {13.5, 14.5}) pointer_to(at(sx, 7.5).first, at(sx, 7.5).second);
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XSync(x, False);
  pointer_to(at(20.5, 15.5).first, at(20.5, 15.5).second);  // away, so no hover covers the cells
  rt::game_step(5);
  image = window.grab("tavrin_build_tab_marked.png");
  ASSERT_NE(image, nullptr);
  for (double sx : {12.5, 13.5, 14.5}) {
    const auto [mx, my] = at(sx, 7.5);
    EXPECT_EQ(rgb(image, mx, my), screen_rgb(buildtest::kA)) << sx;
    EXPECT_NE(rgb(image, mx, my), open) << sx;
  }
  EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), 2u);
  XDestroyImage(image);
#endif
}

}  // namespace
}  // namespace tavrin
