// The Export Chart "Page" preview in a real window under a private X server:
// a 130 x 170 chart of two threads shows its nine pages as white areas
// framed in black, each with a white numbered badge at its slot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "api/backstitch.h"
#include "api/colour.h"
#include "api/compress.h"
#include "export/chart_export.hpp"
#include "ext/backstitch.hpp"
#include "ext/colour.hpp"
#include "ext/compress.hpp"
#include "image/tab/export_chart/preview_layout.hpp"
#include "shell/main_control_image.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "palette/catalogue.hpp"
#include "project/tab_kinds.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/instance.hpp"
#include "rt/value.hpp"
#include "shell/controller.hpp"
#include "shell/open_image_tab.hpp"
#include "shell/tab_activation.hpp"
#include "ui/colour_schemes.hpp"
#include "shell/layout.hpp"
#include "ui/view_ids.hpp"
// X11 last: its macros (None, Status) clash with names above.
#include "support/app_window.hpp"

namespace tavrin {
namespace {

using test::o_frame_driver;

using test::rgb;

// A w x h picture of two colours in vertical stripes 10 pixels wide.
rt::Sprite stripes(int w, int h, uint32_t a, uint32_t b) {
  rt::Surface s = rt::surface_create(w, h);
  rt::SurfacePixels p = rt::surface_pixels(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t v = 0xFF000000u | ((x / 10) % 2 ? a : b);
      std::memcpy(p.data + (y * w + x) * 4, &v, 4);
    }
  rt::Sprite sprite = rt::sprite_create_from_surface(s, 0, 0, w, h, false, false, 0, 0);
  rt::surface_free(s);
  return sprite;
}

// An image tab of a striped picture in the program's window.
bool open_striped_tab(Controller& c, int w, int h, uint32_t a, uint32_t b) {
  ext_compress_buffers.bind(&CompressBuffers);
  ext_count_unique_colors.bind(&CountUniqueColors);
  ext_extract_back_stitch_segments.bind(&ExtractBackStitchSegments);
  build_dmc_catalogue(c.catalogue, std::string(TAVRIN_BIN_DIR) + "/" + kSwatchSheetFile);
  c.colorPicker.mapMyStash = rt::ds_map_create();
  test::prepare_tab_window(c);
  c.projectState.tabIndex = 0;
  if (!image_import_file_from_sprite(c, stripes(w, h, a, b))) return false;
  c.projectState.targetFileTypeIndex = kTabImage;
  set_view_to_tab(c);
  adjust_screen_size_for_clarity(c);
  return true;
}

TEST(ChartWindow, PagePreviewShowsFramedPagesWithNumberedBadges) {
  constexpr int W = 1200, H = 640;
  constexpr uint32_t a = 0x3050A0, b = 0xA08040;
  TAVRIN_START_PROGRAM_WINDOW(window, "1280x720x24", W, H);
  Controller& c = window.c();
  ASSERT_TRUE(open_striped_tab(c, 130, 170, a, b));
  ImageTab& t = c.image[0];
  rt::ds_map_set(t.mapImageColorsToIndices, static_cast<double>(a), 0);
  rt::ds_map_set(t.mapImageColorsToIndices, static_cast<double>(b), 1);
  rt::ds_map_set(t.mapImageColorsToTotalCounts, static_cast<double>(a), 1);
  rt::ds_map_set(t.mapImageColorsToTotalCounts, static_cast<double>(b), 1);
  t.imageTotalUniqueColors = {2, 2, 0, 0};
  t.imageToggleExportChart = true;
  c.exports[0].imageExportChartPageRadioButton = {false, true};
  t.imageSetInitialZoomVal = false;
  t.imageZoomVal = 0.5;
  t.imageMainStitchTopLeftX = view_get(0, kViewWorkArea) + 120;
  t.imageMainStitchTopLeftY = view_get(1, kViewWorkArea) + 40;
  instance_create<o_frame_driver>(0, 0);
  rt::game_step(30);
  ASSERT_TRUE(c.exports[0].imageExportChartStitchPages.has_value());
  ASSERT_EQ(c.exports[0].imageExportChartStitchPages->size(), 9u);

  XImage* image = window.grab("tavrin_page_preview.png");
  ASSERT_NE(image, nullptr);
  const double vx = view_get(0, kViewWorkArea), vy = view_get(1, kViewWorkArea);
  const double px0 = view_get(11, kViewWorkArea), py0 = view_get(12, kViewWorkArea);
  const double k = t.imageZoomVal * 4;
  int checked = 0;
  for (int page : {2, 5, 8}) {  // the slots shown whole in the window
    const PageSlot at = page_slot(page, t.imageMainStitchTopLeftX, t.imageMainStitchTopLeftY, k);
    const int wx = static_cast<int>(at.x - vx + px0), wy = static_cast<int>(at.y - vy + py0);
    if (wx - 30 < 0 || wy - 30 < 0 || wy + 80 * k >= H || wx + 60 * k >= W) continue;
    ++checked;
    // The badge: white inside, left of and above the page.
    EXPECT_EQ(rgb(image, wx - 15 + 8, wy - 15 - 8), 0xFFFFFFu) << page;
    // The black frame just outside the page's left edge, mid-height.
    EXPECT_EQ(rgb(image, wx - 1, wy + 40 * k), 0x000000u) << page;
  }
  EXPECT_GE(checked, 2);
  // The short last column's page (page 3, 10 columns) is white past its stitches.
  const PageSlot third = page_slot(2, t.imageMainStitchTopLeftX, t.imageMainStitchTopLeftY, k);
  EXPECT_EQ(rgb(image, third.x - vx + px0 + 40 * k, third.y - vy + py0 + 20 * k), 0xFFFFFFu);
  XDestroyImage(image);
}

TEST(ChartWindow, CapturePageOneShowsThePictureInsideTheRedRectangle) {
  constexpr int W = 1200, H = 640;
  constexpr uint32_t kA = 0x40C040, kB = 0xC04040;
  TAVRIN_START_PROGRAM_WINDOW(window, "1280x720x24", W, H);
  Controller& c = window.c();
  ASSERT_TRUE(open_striped_tab(c, 40, 30, kA, kB));
  ImageTab& t = c.image[0];
  t.imageToggleCapture = true;
  t.imageCaptureState = CaptureStep::Settled;
  t.imageCaptureStartX = 10, t.imageCaptureStartY = 5, t.imageCaptureEndX = 29, t.imageCaptureEndY = 24;
  instance_create<o_frame_driver>(0, 0);
  rt::game_step(30);
  XImage* image = window.grab("tavrin_capture_page1.png");
  ASSERT_NE(image, nullptr);
  const double vx = view_get(0, kViewWorkArea), vy = view_get(1, kViewWorkArea);
  const double px0 = view_get(11, kViewWorkArea), py0 = view_get(12, kViewWorkArea);
  const double cell = 4 * t.imageZoomVal;
  const auto wx = [&](double px) { return t.imageMainStitchTopLeftX - vx + px0 + px * cell; };
  const auto wy = [&](double py) { return t.imageMainStitchTopLeftY - vy + py0 + py * cell; };
  // Inside: the picture's own colours.
  EXPECT_EQ(rgb(image, wx(15.5), wy(15.5)), test::as_rgb(kA));
  EXPECT_EQ(rgb(image, wx(25.5), wy(15.5)), test::as_rgb(kB));
  // The red outline on the rectangle's left edge and past its end pixel.
  bool left = false, right = false;
  for (int d = -1; d <= 1; ++d) {
    left |= rgb(image, std::floor(wx(10)) + d, wy(15.5)) == 0xFF0000u;
    right |= rgb(image, std::floor(wx(30)) + d, wy(15.5)) == 0xFF0000u;
  }
  EXPECT_TRUE(left);
  EXPECT_TRUE(right);
  XDestroyImage(image);
}

}  // namespace
}  // namespace tavrin
