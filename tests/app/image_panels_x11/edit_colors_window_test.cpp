// Edit Colors in a real window under a private X server: a six-colour chart
// reduced to three shows the panel's card in the top-right corner with the
// value 3, the left pane's rows with swatches of the three palette colours,
// and a canvas of only those colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>

#include "api/colour.h"
#include "api/compress.h"
#include "api/palette.h"
#include "ext/colour.hpp"
#include "ext/compress.hpp"
#include "ext/palette.hpp"
#include "image/edit/image_tools.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "palette/catalogue.hpp"
#include "palette/lookup_tables.hpp"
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
#include "support/temp_dir.hpp"
#include "ui/colour_schemes.hpp"
#include "shell/layout.hpp"
#include "ui/view_ids.hpp"
// X11 last: its macros (None, Status) clash with names above.
#include "support/app_window.hpp"

namespace tavrin {
namespace {

using test::o_frame_driver;

using test::as_rgb;
using test::rgb;

// Six colours in vertical bands, ABGR.
constexpr uint32_t kColours[6] = {0xFF2020D0u, 0xFF2828C8u, 0xFFD04020u, 0xFFC84828u, 0xFF20C020u, 0xFF28B828u};

rt::Sprite six_colour_picture() {
  rt::Surface s = rt::surface_create(48, 30);
  rt::SurfacePixels p = rt::surface_pixels(s);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 48; ++x) std::memcpy(p.data + (y * 48 + x) * 4, &kColours[x / 8], 4);
  rt::Sprite sprite = rt::sprite_create_from_surface(s, 0, 0, 48, 30, false, false, 0, 0);
  rt::surface_free(s);
  return sprite;
}

TEST(EditColorsWindow, ThreeColoursOnTheCanvasAndInTheList) {
  constexpr int W = 1200, H = 640;
  TAVRIN_START_PROGRAM_WINDOW(window, "1280x720x24", W, H);
  test::TempDir dir;
  const auto previous = std::filesystem::current_path();
  ext_compress_buffers.bind(&CompressBuffers);
  ext_count_unique_colors.bind(&CountUniqueColors);
  ext_generate_centroids.bind(&GenerateCentroids);
  ext_execute_centroids_lab.bind(&ExecuteCentroidsLab);
  Controller& c = window.c();
  ASSERT_TRUE(create_lab_lookup_table(dir.path().string() + "/"));
  build_dmc_catalogue(c.catalogue, std::string(TAVRIN_BIN_DIR) + "/" + kSwatchSheetFile);
  write_dmc_data_files(c.catalogue, dir.path().string() + "/");
  std::filesystem::current_path(dir.path());
  test::prepare_tab_window(c);
  c.projectState.tabIndex = 0;
  ASSERT_TRUE(image_import_file_from_sprite(c, six_colour_picture()));
  c.projectState.targetFileTypeIndex = kTabImage;
  set_view_to_tab(c);
  adjust_screen_size_for_clarity(c);
  instance_create<o_frame_driver>(0, 0);
  rt::game_step(30);

  ImageTab& t = c.image[0];
  image_toggle_edit_colors(active_image_records(c), c.palette[c.projectState.tabIndex]);
  ASSERT_EQ(t.imagePrevTotalUniqueColors, 6);
  t.imageToggleEditColorsUseDmc = false;
  t.imageSliderVal = 3;
  for (auto& s : t.surfImageIntermediateStitch) s.reset();
  rt::game_step(20);
  ASSERT_EQ(rt::ds_list_size(t.listCentroids), 3);

  XImage* image = window.grab("tavrin_edit_colors.png");
  ASSERT_NE(image, nullptr);

  std::set<unsigned long> palette;
  for (int64_t i = 0; i < 3; ++i) {
    const rt::DsMap m = rt::as_map(rt::ds_list_find_value(t.listCentroids, i));
    palette.insert(as_rgb(rt::as_number(rt::ds_map_find_value(m, "color"))));
  }
  // The card (role 1) in the work area's top-right corner.
  const double px0 = view_get(11, kViewWorkArea), py0 = view_get(12, kViewWorkArea);
  const double pw = view_get(13, kViewWorkArea);
  EXPECT_EQ(rgb(image, static_cast<int>(px0 + pw - 20), static_cast<int>(py0 + 20)),
            as_rgb(palette_colour(c.schemes, c.settings, 1)));
  // The rows' swatches at x 38-68 of the left pane, one per palette colour.
  const double lx = view_get(11, kViewLeftPane), ly = view_get(12, kViewLeftPane);
  std::set<unsigned long> swatches;
  for (int row = 0; row < 3; ++row) swatches.insert(rgb(image, static_cast<int>(lx + 53), static_cast<int>(ly + row * 50 + 24)));
  EXPECT_EQ(swatches, palette);
  // The canvas shows only palette colours.
  const double vx = view_get(0, kViewWorkArea), vy = view_get(1, kViewWorkArea), s = 4 * t.imageZoomVal;
  for (int sx = 1; sx < 48; sx += 4) {
    const int wx = static_cast<int>(t.imageMainStitchTopLeftX - vx + px0 + (sx + 0.5) * s);
    const int wy = static_cast<int>(t.imageMainStitchTopLeftY - vy + py0 + 15.5 * s);
    EXPECT_EQ(palette.count(rgb(image, wx, wy)), 1u) << sx;
  }
  // The slider's value, "3", inked (anti-aliased) on the box's role 1 at its end.
  const unsigned long box = as_rgb(palette_colour(c.schemes, c.settings, 1));
  const int tx = static_cast<int>(px0 + std::floor(pw * 0.5 - 125) + 235), ty = static_cast<int>(py0 + 16);
  int inked = 0;
  for (int yy = ty - 9; yy <= ty + 9; ++yy)
    for (int xx = tx - 9; xx <= tx + 9; ++xx) inked += rgb(image, xx, yy) != box;
  EXPECT_GT(inked, 5);
  XDestroyImage(image);
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace tavrin
