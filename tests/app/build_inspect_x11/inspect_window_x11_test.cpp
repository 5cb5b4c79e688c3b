// The inspect window and the colour list in a real window under a private X
// server, on a 40 x 30 chart: the work area beside the window is dimmed to a
// quarter of its colour, a completed stitch shows its thread colour, the side
// panel its role-1 colour and the first colour-list row its thread's swatch.
#include <gtest/gtest.h>

#include <cmath>

#include "app/build/build_fixture.hpp"
#include "build/tab/colour_list/colour_list.hpp"
#include "build/tab/input.hpp"
#include "build/tab/inspect/inspect_window.hpp"
#include "build/tab/inspect/layout.hpp"
#include "build/view/view_state.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "project/tab_kinds.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_text.hpp"
#include "rt/gfx_view.hpp"
#include "rt/instance.hpp"
#include "ui/colour_schemes.hpp"
#include "ui/view_ids.hpp"
// X11 last: its macros (None, Status) clash with names above.
#include "support/app_window.hpp"

namespace tavrin {
namespace {

using test::as_rgb;
using test::rgb;

rt::Colour role(const Controller& c, int r) {
  return rt::Colour(static_cast<uint32_t>(palette_colour(c.schemes, c.settings, r)));
}

// The build tab's calls for the work area and the left pane: the work-area
// background the stitch view leaves, then the inspect window; the colour list.
class o_inspect_driver : public rt::Instance {
 public:
  static constexpr const char* object_name = "o_inspect_driver";
  void on_draw() override {
    Controller& c = *program().control;
    BuildInput in;
    in.paletteColor0 = role(c, 0);
    in.paletteColor1 = role(c, 1);
    in.paletteColor3 = role(c, 3);
    in.centreColumn = 20;  // the 40 x 30 chart's centre lines
    in.centreRow = 10;
    const int view = rt::view_current();
    const double x = view_get(0, view), y = view_get(1, view), w = view_get(2, view), h = view_get(3, view);
    if (view == kViewWorkArea) {
      rt::draw_rectangle_colour(x, y, x + w, y + h, in.paletteColor0, in.paletteColor0, in.paletteColor0,
                                in.paletteColor0, false);
      rt::draw_set_font(rt::font_find("fnt_ui"));
      build_inspect_window({build_tab_at(c.build, c.projectState.tabIndex), c.ui, c.schemes, c.settings, c.catalogue},
                           c.projectState.tabIndex, in);
    } else if (view == kViewLeftPane) {
      build_colour_list(build_tab_at(c.build, c.projectState.tabIndex), c.buildState, c.ui[c.projectState.tabIndex],
                        c.schemes, c.settings, c.dialogs, in);
    }
  }
};

void place(int v, int x, int y, int w, int h) {
  rt::view_set_camera(v, rt::camera_create());
  rt::view_set_visible(v, true);
  rt::view_set_xport(v, x);
  rt::view_set_yport(v, y);
  rt::view_set_wport(v, w);
  rt::view_set_hport(v, h);
  rt::camera_set_view_pos(rt::view_get_camera(v), x, y);
  rt::camera_set_view_size(rt::view_get_camera(v), w, h);
}

TEST(InspectWindowX11, DimmedAreaCellsPanelAndSwatch) {
  constexpr int W = 1200, H = 640;
  TAVRIN_START_PROGRAM_WINDOW(window, "1280x720x24", W, H);
  Controller& c = window.c();
  set_colour_palette(c.schemes);
  c.catalogue.mapAllColorsToInfo = rt::ds_map_create();
  c.projectState.tabIndex = 0;
  c.projectState.targetFileTypeIndex = kTabBuild;
  place(kViewWorkArea, 300, 40, 900, 600);
  place(kViewLeftPane, 0, 40, 300, 600);

  // 40 x 30 of A with a row of completed B stitches at the top.
  buildtest::Chart ch(40, 30);
  for (int x = 0; x < 10; ++x) {
    ch.cell(x, 0) = buildtest::opaque(buildtest::kB);
    ch.completed[{x, 0}] = 1;
  }
  buildtest::install_chart(c, ch);
  BuildTab& t = c.build[0];
  t.buildRecTopLeftXArray = t.buildRecTopLeftYArray = 0;
  t.buildLastRecTopLeftXArray = t.buildLastRecTopLeftYArray = 0;
  build_toggle_display_block(c.build[c.projectState.tabIndex], c.ui, c.projectState.tabIndex);  // the colour list shows the block: B, then A
  c.settings.settingsCycleSortByIndexColorsStitchCount = 0;
  c.settings.settingsToggleSortByAscendingDescending = true;
  program().cursorInWindow = 0;
  instance_create<o_inspect_driver>(0, 0);
  rt::game_step(3);

  rt::draw_set_font(rt::font_find("fnt_ui"));
  InspectLayout l = inspect_layout(inspect_measure(t));
  const unsigned long swatchB = as_rgb(buildtest::kB);
  XImage* image = window.grab_when(40 + 21, 40 + 16 + 3, swatchB);
  ASSERT_NE(image, nullptr);
  window.save(image, "tavrin_inspect_window.png");

  // Beside the window, left of its label band: a quarter of the background.
  const unsigned long ground = as_rgb(role(c, 0).bgr), dimmed = rgb(image, 300 + 10, 40 + 590);
  for (int shift : {0, 8, 16}) {
    const int want = static_cast<int>((ground >> shift) & 0xFF) / 4, got = static_cast<int>((dimmed >> shift) & 0xFF);
    EXPECT_NEAR(got, want, 2) << shift;
  }
  // The first completed stitch (block cell (0, 0)) in its thread colour, in
  // its middle column clear of the symbol.
  EXPECT_EQ(rgb(image, l.cell_x(0) + l.pitch / 2, l.cell_y(0) + l.pitch * 0.15), as_rgb(buildtest::kB));
  // The side panel, clear of its buttons.
  EXPECT_EQ(rgb(image, 1200 - 203, 40 + 40), as_rgb(role(c, 1).bgr));
  // The colour list's first row: B's swatch, clear of its symbol.
  EXPECT_EQ(rgb(image, 40 + 21, 40 + 16 + 3), swatchB);
  XDestroyImage(image);
}

}  // namespace
}  // namespace tavrin
