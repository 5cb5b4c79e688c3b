// The canvas picture: fabric, layers as lazy caches, grid, crop frame and
// the chart frame.
#include <array>
#include <cstring>
#include <vector>
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "image/layer_buffers.hpp"
#include "image/tab/previews/working_copies.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_frame.hpp"
#include "tab_fixture.hpp"
#include "ui/draw_aids.hpp"
#include "rt/gfx_draw.hpp"

using namespace tavrin;

class CanvasTest : public TabTest {
 protected:
  // Calls in view 1 drawing the surface.
  static int draws_of(rt::Surface s) {
    int n = 0;
    for (const auto& d : drawn("draw_surface_ext")) n += d.view == 1 && d.args[0] == static_cast<double>(s.id);
    return n;
  }
  // Grid lines: vertical ones start at the chart's top, horizontal ones at its left.
  int grid_lines() {
    int n = 0;
    for (const auto& d : drawn("draw_line_width_colour")) n += d.args[0] == d.args[2] && d.args[1] == kChartY;
    for (const auto& d : drawn("draw_line_colour")) n += d.args[1] == d.args[3] && d.args[0] == kChartX;
    return n;
  }
  std::vector<std::vector<double>> red_frames() {
    std::vector<std::vector<double>> out;
    for (const auto& d : drawn("draw_rectangle_colour"))
      if (d.view == 1 && d.args[4] == 255 && d.args[8] == 1) out.push_back({d.args[0], d.args[1], d.args[2], d.args[3]});
    return out;
  }
};

TEST_F(CanvasTest, LayersAndFabricAreDrawnFromTheFrameAfterTheyAreMade) {
  make_tab(12, 8, 2, rgba(200, 10, 10));
  tab().surfImagePartialStitch.reset();
  frame();
  // The background is made in the first frame, 24 x 16, and drawn from the next.
  ASSERT_TRUE(rt::surface_exists(tab().surfImageBackgroundStitch));
  EXPECT_EQ(rt::surface_get_width(tab().surfImageBackgroundStitch), 24);
  EXPECT_EQ(draws_of(tab().surfImageBackgroundStitch), 0);
  EXPECT_EQ(draws_of(tab().surfImagePartialStitch), 0);
  EXPECT_EQ(draws_of(tab().surfImageMainStitch), 1);
  // The tiles cover the whole fabric, opaque, and its copy holds its pixels.
  const rt::Surface fabric = tab().surfImageBackgroundStitch;
  const rt::Buffer copy = tab().buffImageBackgroundStitch;
  ASSERT_TRUE(rt::buffer_exists(copy));
  ASSERT_EQ(rt::buffer_get_size(copy), 24 * 16 * 4);
  const auto* copied = static_cast<const uint8_t*>(rt::buffer_get_read_address(copy));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) {
      const uint32_t p = pixel(fabric, x, y);
      uint32_t c = 0;
      std::memcpy(&c, copied + (y * 24 + x) * 4, 4);
      ASSERT_EQ(p >> 24, 255u) << x << "," << y;
      ASSERT_EQ(c, p) << x << "," << y;
    }
  frame();
  EXPECT_EQ(draws_of(tab().surfImageBackgroundStitch), 1);
  EXPECT_EQ(draws_of(tab().surfImagePartialStitch), 1);

  // Lost surfaces come back from their copies, drawn the frame after.
  rt::gfx::lose_all_surfaces();
  frame();
  ASSERT_TRUE(rt::surface_exists(tab().surfImageMainStitch));
  EXPECT_EQ(draws_of(tab().surfImageMainStitch), 0);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 3, 3), rgba(200, 10, 10));
  EXPECT_TRUE(rt::surface_exists(tab().surfImageBackgroundStitch));
  frame();
  EXPECT_EQ(draws_of(tab().surfImageMainStitch), 1);
  EXPECT_EQ(draws_of(tab().surfImageBackgroundStitch), 1);

  // With the checkerboard setting off the fabric is not drawn.
  control.settings.settingsToggleCheckerBoardBackground = false;
  frame();
  EXPECT_EQ(draws_of(tab().surfImageBackgroundStitch), 0);
}

TEST_F(CanvasTest, LargeChartsGetNoFabric) {
  make_tab(600, 400, 0.25);
  frames(2);
  EXPECT_TRUE(tab().surfImageBackgroundStitch.is_none());
  EXPECT_EQ(draws_of(tab().surfImageMainStitch), 1);
}

TEST_F(CanvasTest, ARebuiltLayerShowsALiftedSelectionsPlaceEmpty) {
  make_tab(12, 8, 2, rgba(200, 10, 10));
  tab().buffImageSelectMainStitch = rt::buffer_create(16, rt::buffer_fixed, 1);
  tab().imageSelectLifted = true;
  tab().imageSelectPrevStartX = 2, tab().imageSelectPrevStartY = 1;
  tab().imageSelectPrevEndX = 4, tab().imageSelectPrevEndY = 3;
  tab().surfImageMainStitch.reset();
  frame();
  ASSERT_TRUE(rt::surface_exists(tab().surfImageMainStitch));
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 3, 2) >> 24, 0u);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 4, 3) >> 24, 0u);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 5, 3), rgba(200, 10, 10));
}

TEST_F(CanvasTest, GridOnlyWhereItsCellsExceedOnePixel) {
  make_tab(40, 30, 0.1);
  control.ui[0].toggleGrid = true;
  tab().imageGridCellSize = 10;
  frame();
  EXPECT_EQ(grid_lines(), 0);
  tab().imageZoomVal = 0.11;
  frame();
  EXPECT_EQ(grid_lines(), 5 + 4);
  tab().imageGridCellSize = 7;  // 40 div 7 = 5, 30 div 7 = 4
  tab().imageZoomVal = 0.3;
  frame();
  EXPECT_EQ(grid_lines(), 6 + 5);
}

TEST_F(CanvasTest, CropFrameEnclosesBothCornersAndHidesUnderADialog) {
  make_tab(12, 8, 2);
  tab().imageToggleCrop = true;
  tab().imageCropStartX = 2, tab().imageCropStartY = 1, tab().imageCropEndX = 5, tab().imageCropEndY = 4;
  frames(2);
  const auto forward = red_frames();
  ASSERT_EQ(forward.size(), 1u);
  EXPECT_EQ(forward[0], (std::vector<double>{kChartX + 16, kChartY + 8, kChartX + 48, kChartY + 40}));
  std::swap(tab().imageCropStartX, tab().imageCropEndX);
  std::swap(tab().imageCropStartY, tab().imageCropEndY);
  frame();
  EXPECT_EQ(red_frames(), forward);
  show_message_box(control.ui, "x###", messageBoxHelpInfo);
  frame();
  EXPECT_TRUE(red_frames().empty());
  EXPECT_EQ(draws_of(tab().surfImageCropBlackOverlay), 0);
}

// The previews' chart frame, tinted from its white copy, is its twenty
// outlines pixel for pixel, over pixels of every kind, at fractional places
// and zooms; at partial alpha, or larger than its target, it is drawn
// outline by outline and kept nowhere.
TEST_F(CanvasTest, ThePreviewsChartFrameIsItsOutlinesPixelForPixel) {
  constexpr int kW = 160, kH = 120;
  struct Case {
    double x, y, zoom;
    int w, h;
    double alpha;
    bool kept;
  };
  const Case cases[] = {
      {20, 16, 1, 25, 18, 1, true},          {13.6, 9.25, 0.8, 31, 22, 1, true},
      {-7.5, 40.5, 1.37, 20, 9, 1, true},    {20, 16, 1, 25, 18, 0.5, false},
      {10, 10, 2, 200, 150, 1, false},
  };
  FrameInput in;
  in.paletteColor2 = rt::Colour(0x3A7BD5);
  // Two targets of the same noise, alpha included.
  const auto noise = [&] {
    rt::Surface s = rt::surface_create(kW, kH);
    rt::SurfacePixels p = rt::surface_pixels(s);
    uint32_t v = 7;
    for (int64_t i = 0; i < p.size_bytes(); i += 4) {
      v = v * 1664525u + 1013904223u;
      std::memcpy(p.data + i, &v, 4);
    }
    return s;
  };
  const auto pixels_of = [](rt::Surface s) {
    const rt::SurfacePixels p = rt::surface_pixels(s);
    return std::vector<uint8_t>(p.data, p.data + p.size_bytes());
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.x);
    ImageTab& t = tab();
    t.imageMainStitchTopLeftX = k.x;
    t.imageMainStitchTopLeftY = k.y;
    t.imageZoomVal = k.zoom;
    t.imageMainStitchWidth = k.w;
    t.imageMainStitchHeight = k.h;
    t.surfImageChartFrame.reset();
    const std::array<rt::Surface, 3> out{noise(), noise(), noise()};
    rt::draw_set_alpha(k.alpha);
    rt::surface_set_target(out[0]);
    const double c = 4 * k.zoom;
    draw_roundrect_width_color(rt::floor(k.x), rt::floor(k.y), rt::floor(k.w * c + k.x), rt::floor(k.h * c + k.y), 15, 4,
                               in.paletteColor2);
    rt::surface_reset_target();
    rt::surface_set_target(out[2]);
    draw_chart_frame(t, in);  // makes the white copy
    rt::surface_reset_target();
    rt::surface_set_target(out[1]);
    draw_chart_frame(t, in);  // draws from it
    rt::surface_reset_target();
    rt::draw_set_alpha(1);
    EXPECT_EQ(rt::surface_exists(t.surfImageChartFrame), k.kept);
    EXPECT_EQ(pixels_of(out[1]), pixels_of(out[0]));
    for (rt::Surface s : out) rt::surface_free(s);
  }
}
