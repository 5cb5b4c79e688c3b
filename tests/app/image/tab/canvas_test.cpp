// The canvas picture: fabric, layers as lazy caches, grid, crop frame and
// the chart frame.
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "image/layer_buffers.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_frame.hpp"
#include "tab_fixture.hpp"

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
