// Fitting the zoomable views, the reset and the ledger view; the scale steps
// and the rebuild request.
#include "build/ui_router_pending.hpp"
#include "build/view/fit.hpp"
#include "build/view/layers.hpp"
#include "lib/views.hpp"
#include "rt/gfx_view.hpp"
#include "view_fixture.hpp"

using namespace tavrin;

namespace {

// Checks where the view ends up after fits, resets, ledger toggles and scale steps. The tests set
// the camera of view 1 and the tab's fields by hand, call the function directly and compare zoom
// and position with worked numbers. The stitch view is placed by moving the camera over a chart
// drawn at a cell size, while the zoomable views keep the camera and move and scale a picture. The
// camera must be set before the call, because the fit reads its size and position.
class Fit : public BuildViewTest {
 protected:
  void SetUp() override {
    BuildViewTest::SetUp();
    make_chart(20, 10, 2);
    // Every cell is a full stitch, with the two symbols alternating by column.
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 20; ++x) full(x, y, x % 2);
  }
  void camera(double x, double y, double w, double h) {
    rt::camera_set_view_pos(rt::view_get_camera(1), x, y);
    rt::camera_set_view_size(rt::view_get_camera(1), w, h);
  }
};

TEST_F(Fit, FitsAPictureInTheWorkArea) {
  struct Case {
    bool grid;
    double cx, cy, cw, ch, w, h, zoom, x, y;
  };
  // A picture may fill 85% of the view and the tighter axis decides: 0.85 * 1000 / 1600 = 0.53125
  // against 0.85 * 600 / 800 = 0.6375. It is then centred: (1000 - 850) / 2 = 75 and (600 - 425) /
  // 2 = 87.5. With the grid on, 36 pixels come off the left and top first, giving 111 and 123.5.
  // The camera's position is added last, so (40, -20) gives 115 and 67.5.
  const Case cases[] = {
      {false, 0, 0, 1000, 600, 1600, 800, 0.53125, 75, 87.5},
      {true, 0, 0, 1036, 636, 1600, 800, 0.53125, 111, 123.5},
      {false, 40, -20, 1000, 600, 1600, 800, 0.53125, 115, 67.5},
  };
  for (const Case& k : cases) {
    BuildTab& t = tab();
    control.ui[0].toggleGrid = k.grid;
    camera(k.cx, k.cy, k.cw, k.ch);
    build_zoomable_fit_view(control.build[control.projectState.tabIndex],
                            control.ui[control.projectState.tabIndex], k.w, k.h);
    EXPECT_DOUBLE_EQ(t.buildZoomableVal, k.zoom);
    EXPECT_DOUBLE_EQ(t.buildDMCLedgerMinZoom, k.zoom);
    EXPECT_DOUBLE_EQ(t.buildZoomableStitchTopLeftX, k.x);
    EXPECT_DOUBLE_EQ(t.buildZoomableStitchTopLeftY, k.y);
  }
  build_zoomable_fit_view(control.build[control.projectState.tabIndex],
                          control.ui[control.projectState.tabIndex], 0, 800);  // a zero size keeps the values
  EXPECT_DOUBLE_EQ(tab().buildZoomableVal, 0.53125);
}

TEST_F(Fit, LedgerFitsByHeightAndTogglesThePane) {
  BuildTab& t = tab();
  camera(0, 0, 1200, 700);
  control.ui[0].toggleGrid = true;
  // A marker value: a fit sets this offset to 0, so finding 9 later means that no fit took place.
  t.buildZoomableStitchTopLeftXOffset = 9;
  build_toggle_show_ledger(control.build[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);  // no page yet: only the flag and the pane
  EXPECT_TRUE(t.buildToggleShowLedger);
  EXPECT_FALSE(view_get(10, 2) > 0.5);
  EXPECT_EQ(t.buildZoomableStitchTopLeftXOffset, 9);
  build_toggle_show_ledger(control.build[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);
  EXPECT_TRUE(view_get(10, 2) > 0.5);
  control.exports[0].surfDmcLedgerStitch[0] = rt::surface_create(1000, 1400);  // the chart export's page
  // Set again after the two toggles, so the fit starts from a known view size.
  camera(0, 0, 1200, 700);
  build_toggle_show_ledger(control.build[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);  // the pane hides first: the view is 1200 wide
  // The page takes 92% of the view's height: 0.92 * 700 / 1400 = 0.46. It is then 460 x 644 on
  // screen, which centres at (1200 - 460) / 2 = 370 and (700 - 644) / 2 = 28. The grid is on, yet
  // its margin is not taken off here.
  EXPECT_NEAR(t.buildZoomableVal, 0.46, 1e-12);
  EXPECT_NEAR(t.buildZoomableStitchTopLeftX, 370, 1e-9);
  EXPECT_NEAR(t.buildZoomableStitchTopLeftY, 28, 1e-9);
  EXPECT_EQ(t.buildZoomableStitchTopLeftXOffset, 0);
  build_toggle_show_ledger(control.build[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);
  EXPECT_NEAR(t.buildZoomableVal, 0.46, 1e-12);  // hiding keeps the fit
}

TEST_F(Fit, ResetOnTheStitchViewResetsTheScale) {
  BuildTab& t = tab();
  camera(0, 0, 900, 600);
  set_cell_size(32, 5);
  // The block chosen last may begin outside the chart. Its centre is five cells further on, so -1
  // gives cell 4.
  t.buildLastRecTopLeftXArray = t.buildLastRecTopLeftYArray = -1;
  t.buildMainStitchTopLeftX = 100;
  t.buildMainStitchTopLeftY = 50;
  // The layers are built at the old scale first, so that the reset has something to drop.
  build_rebuild_missing_layers(control.build[control.projectState.tabIndex],
                               control.ui[control.projectState.tabIndex]);
  build_reset_view(control.build[control.projectState.tabIndex],
                   control.project[control.projectState.tabIndex], control.ui[control.projectState.tabIndex],
                   control.imageState);
  EXPECT_EQ(t.buildCellSize, 8);
  EXPECT_EQ(t.buildCellSizeVal, 3);
  EXPECT_TRUE(t.buildZoomUseLastRec);
  EXPECT_FALSE(rt::surface_exists(t.surfBuildCompletedStitch));
  // The chart's 20 columns at the new 8 pixels each.
  EXPECT_EQ(t.buildMainStitchTotalWidth, 160);
  // The point (-1 + 5) cells into the chart is the view's centre.
  EXPECT_EQ(view_get(0, 1), 100 + 32 - 450);
  EXPECT_EQ(view_get(1, 1), 50 + 32 - 300);
  // The position is stored in the project as well as in the camera, and the two must agree.
  EXPECT_EQ(control.project[0].lastViewXView, 100 + 32 - 450);
}

TEST_F(Fit, ResetOnAZoomableViewFitsThePreview) {
  BuildTab& t = tab();
  control.ui[0].toggleGrid = false;
  camera(0, 0, 1000, 600);
  t.buildViewTypeIndex = 2;
  // Without the preview the rebuild makes it and fits the view to it.
  build_reset_view(control.build[control.projectState.tabIndex],
                   control.project[control.projectState.tabIndex], control.ui[control.projectState.tabIndex],
                   control.imageState);
  ASSERT_TRUE(rt::surface_exists(t.surfBuildPreviewStitch));
  // The preview is drawn at 8 pixels a cell, so it is 160 x 80. The width decides: 850 / 160 =
  // 5.3125, below 510 / 80 = 6.375.
  EXPECT_DOUBLE_EQ(t.buildZoomableVal, 0.85 * 1000 / 160);
  t.buildZoomableVal = 3;
  t.buildZoomableStitchTopLeftYOffset = 4;
  // A cell size that a reset of the stitch view would bring down to 8, so that its staying at 16
  // can be seen below.
  set_cell_size(16, 4);
  build_reset_view(control.build[control.projectState.tabIndex],
                   control.project[control.projectState.tabIndex], control.ui[control.projectState.tabIndex],
                   control.imageState);
  // The preview keeps its own scale, so the new cell size does not alter the fit.
  EXPECT_DOUBLE_EQ(t.buildZoomableVal, 0.85 * 1000 / 160);
  EXPECT_EQ(t.buildZoomableStitchTopLeftYOffset, 0);
  EXPECT_EQ(t.buildCellSize, 16);  // no scale step
}

TEST_F(Fit, ScaleStepsAndRequests) {
  BuildTab& t = tab();
  camera(0, 0, 900, 600);
  // The current block and the last chosen one start ten columns apart, so the view's position
  // tells which of them was centred: column 15 or column 5.
  t.buildRecTopLeftXArray = 10;
  t.buildRecTopLeftYArray = 0;
  t.buildLastRecTopLeftXArray = 0;
  t.buildLastRecTopLeftYArray = 0;
  set_cell_size(8, 3);
  struct Step {
    double request;
    bool useLast;
    double cs, val, viewX;
  };
  // Zoom in centring the current block, out centring the last chosen one.
  const Step steps[] = {{4, false, 16, 4, 16 * 15 - 450}, {5, true, 8, 3, 8 * 5 - 450}, {1, true, 8, 3, 8 * 5 - 450}};
  // The steps build on each other. Request 4 doubles 8 to 16 and centres column 15, at 240 - 450 =
  // -210. Request 5 halves it again and centres column 5, at 40 - 450 = -410. Request 1 then finds
  // the size at 8 and leaves both it and the view as they are.
  for (const Step& s : steps) {
    t.buildZoomUseLastRec = s.useLast;
    control.imageState.loadTypeIndex = s.request;
    build_cell_size_step(control.build[control.projectState.tabIndex],
                         control.project[control.projectState.tabIndex],
                         control.ui[control.projectState.tabIndex], control.imageState.loadTypeIndex);
    EXPECT_EQ(t.buildCellSize, s.cs) << s.request;
    EXPECT_EQ(t.buildCellSizeVal, s.val);
    EXPECT_EQ(view_get(0, 1), s.viewX) << s.request;
  }
  // Request 6 builds every missing layer and nothing else.
  control.imageState.loadTypeIndex = 6;
  build_cell_size_step(control.build[control.projectState.tabIndex],
                       control.project[control.projectState.tabIndex],
                       control.ui[control.projectState.tabIndex], control.imageState.loadTypeIndex);
  EXPECT_TRUE(rt::surface_exists(t.surfBuildSymbolsStitch) && rt::surface_exists(t.surfBuildPreviewStitch));
  // Still the position from the last step: building layers does not move the view.
  EXPECT_EQ(view_get(0, 1), 8 * 5 - 450);
}

TEST_F(Fit, AZoomStepWhoseLayersWouldNotFitDoesNothing) {
  make_chart(1100, 4, 1);
  BuildTab& t = tab();
  set_cell_size(8, 3);
  // At 8 pixels a cell the row is 8800 wide, which fits, so the limit lies between that and the
  // next step's width.
  EXPECT_TRUE(build_layers_fit(1100, 4, 8));
  EXPECT_FALSE(build_layers_fit(1100, 4, 16));  // 17600 pixels wide
  control.imageState.loadTypeIndex = 4;
  build_cell_size_step(control.build[control.projectState.tabIndex],
                       control.project[control.projectState.tabIndex],
                       control.ui[control.projectState.tabIndex], control.imageState.loadTypeIndex);
  // The size is checked before the step is taken, so a refused zoom keeps the old cell size.
  EXPECT_EQ(t.buildCellSize, 8);
}

}  // namespace
