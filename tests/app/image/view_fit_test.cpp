// Fitting the chart into a 1000 x 600 work area, and the tools after a zoom.
#include "api/fill.h"
#include "ext/fill.hpp"
#include "image/tools.hpp"
#include "image/view_fit.hpp"
#include "image_fixture.hpp"
#include "lib/views.hpp"
#include "rt/gfx_view.hpp"

using namespace tavrin;

// These tests put the active tab into a chosen state, call image_reset_view or
// image_zoom_refresh_tools directly, and read the outcome from the tab, the view and the shared
// image state. The flag imageSetInitialZoomVal steers the resets: a fit saves its zoom and clears
// the flag, and a later reset goes back to that saved zoom. Preview and Export Chart pages take
// other paths, which leave the flag set. Several tests replace the whole ImageTab midway, so the
// chart size from SetUp lasts only until then and must be set again.
class ViewFit : public ImageTabTest {
 protected:
  void SetUp() override {
    ImageTabTest::SetUp();
    tab().imageMainStitchWidth = 100;
    tab().imageMainStitchHeight = 50;
  }
};

// A stitch is 4 units wide at zoom 1, so the plain 100 x 50 chart at zoom 2 covers 800 x 400.
// Centring it gives (1000 - 800) / 2 = 100 and (600 - 400) / 2 = 100.
TEST_F(ViewFit, FitsForEachPanelMode) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; they
    // reach the tab through the parameter.
    void (*setup)(ImageTab&);
    double zoom, x, y;
    bool exportChart = false;
  };
  const Case cases[] = {
      {"plain", [](ImageTab&) {}, 2, 100, 100},
      {"resize image", [](ImageTab& t) { t.imageToggleResizeImage = true; }, 1.75, 150, 125},
      {"resize canvas",
       [](ImageTab& t) {
         // The fit measures the pending canvas size, not the chart: 200 x 100 stitches at 0.875
         // cover 700 x 350, which leaves margins of 150 and 125.
         t.imageToggleResizeCanvas = true;
         t.imageResizeCanvasStitchWidth = 200;
         t.imageResizeCanvasStitchHeight = 100;
       },
       0.875, 150, 125},
      {"capture step 4",
       [](ImageTab& t) {
         // The capture grid's 200 x 100 stitches cover 800 x 400 at zoom 1. The top edge is
         // centred at 100, but the left edge is expected at -2, not at the centred 100.
         t.imageToggleCapture = true;
         t.imageCaptureState = CaptureStep::Grid;
         t.imageCaptureStitchWidth = 200;
         t.imageCaptureStitchHeight = 100;
       },
       1, -2, 100},
      {"export chart full",
       [](ImageTab& t) {
         t.imageToggleResizeImage = true;  // not looked at while Export Chart is open
       },
       2, 100, 100, true},
  };
  for (const Case& k : cases) {
    ImageTab& t = tab();
    // A fresh tab drops the toggles of the previous row and has the initial-zoom flag set again,
    // so every row is really fitted.
    t = ImageTab();
    t.imageMainStitchWidth = 100;
    t.imageMainStitchHeight = 50;
    k.setup(t);
    t.imageToggleExportChart = k.exportChart;
    // Starts the view away from the origin, so the zeros checked below can only come from the
    // reset.
    view_set_ext(control.project[0], 30, 40);
    image_reset_view(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);
    EXPECT_DOUBLE_EQ(t.imageZoomVal, k.zoom) << k.name;
    EXPECT_DOUBLE_EQ(t.imageInitialZoomVal, k.zoom) << k.name;
    EXPECT_EQ(t.imageMainStitchTopLeftX, k.x) << k.name;
    EXPECT_EQ(t.imageMainStitchTopLeftY, k.y) << k.name;
    EXPECT_FALSE(t.imageSetInitialZoomVal) << k.name;
    EXPECT_EQ(view_get(0, 1), 0) << k.name;
    EXPECT_EQ(control.project[0].lastViewXView, 0) << k.name;
  }
}

TEST_F(ViewFit, ResetWithoutTheFlagRestoresTheSavedZoom) {
  // This first call fits the 100 x 50 chart, saves zoom 2 and clears the flag; the second call
  // then takes the restoring path.
  image_reset_view(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);
  tab().imageZoomVal = 7;
  tab().imageMainStitchTopLeftX = -999;
  // The zoom ignores the new width, but the centring uses it: 10 stitches are the 40 units in the
  // sum below.
  tab().imageMainStitchWidth = 10;  // not refitted without the flag
  image_reset_view(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);
  EXPECT_DOUBLE_EQ(tab().imageZoomVal, 2);
  EXPECT_EQ(tab().imageMainStitchTopLeftX, 460);  // floor(500 - 40 x 2 x 0.5)
}

TEST_F(ViewFit, PreviewFitsItsOwnRenderingOrWaitsForIt) {
  tab().imageTogglePreview = true;
  // Cleared first, so that finding it true afterwards shows the reset asked for a later placement
  // while no preview surface exists.
  tab().imageSetInitialPreviewXY = false;
  image_reset_view(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);
  EXPECT_TRUE(tab().imageSetInitialPreviewXY);
  EXPECT_EQ(tab().imageZoomVal, 1);
  EXPECT_TRUE(tab().imageSetInitialZoomVal);

  tab().surfImagePreviewStitch = rt::surface_create(400, 300);
  view_set_ext(control.project[0], 10, 20);
  image_reset_view(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);
  // min(1000 / 400, 600 / 300) x 0.85 = 1.7
  EXPECT_DOUBLE_EQ(tab().imageZoomableZoomVal, 1.7);
  EXPECT_DOUBLE_EQ(tab().imageZoomableMinZoomVal, 1.7);
  // The view's offset is added to the centred margin: 10 + (1000 - 680) / 2 = 170 across and 20 +
  // (600 - 510) / 2 = 65 down.
  EXPECT_DOUBLE_EQ(tab().imageZoomableStitchTopLeftX, 10 + (1000 - 400 * 1.7) * 0.5);
  EXPECT_DOUBLE_EQ(tab().imageZoomableStitchTopLeftY, 20 + (600 - 300 * 1.7) * 0.5);
  EXPECT_EQ(view_get(0, 1), 10);  // the view stays
}

TEST_F(ViewFit, ExportChartPagesUseTheManualPlaceAndTheWandFollowsTheZoom) {
  tab().imageToggleExportChart = true;
  control.exports[0].imageExportChartPageRadioButton = {false, true};
  image_reset_view(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);
  EXPECT_TRUE(tab().imageSetInitialZoomVal);  // the export's own placement ran instead

  tab() = ImageTab();
  // The page choice lives outside ImageTab, so it has to be put back separately.
  control.exports[0] = ExportTab();
  tab().imageMainStitchWidth = tab().imageMainStitchHeight = 10;
  tab().imageToolTypeIndex = kToolMagicWand;
  tab().imageMagicWandTopLeftX = tab().imageMagicWandTopLeftY = 2;
  auto grid = std::make_shared<WandGrid>();
  // The smallest region, one selected cell at stitch (2, 2); cells holds width x height entries.
  grid->width = grid->height = 1;
  grid->cells = {1};
  tab().imageMagicWandGrid = grid;
  tab().imageMagicWandSurfaceIndex = 0;
  ext_magic_wand_draw_surfaces.bind(&MagicWandDrawSurfaces);
  image_reset_view(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);
  EXPECT_TRUE(rt::surface_exists(tab().surfImageMagicWandBase)) << "the region's pictures are built again";
  // The binding outlives this test's objects, so it is undone here for the tests that follow.
  ext_magic_wand_draw_surfaces.bind(nullptr);
}

// A timer of 10 means the outline was restarted and -1 that it was left alone. Under the grab tool
// the previous tool decides for select, yet a pencil's back stitch run is not ended that way.
TEST_F(ViewFit, ZoomRefreshRestartsTheActiveToolsOutlines) {
  struct Case {
    const char* name;
    double tool, prev;
    bool selection, backLayer;
    double timer;
    bool runEnds;
  };
  const Case cases[] = {
      {"select", kToolSelect, 0, true, false, 10, false},
      {"select under grab", kToolGrab, kToolSelect, true, false, 10, false},
      {"select without selection", kToolSelect, 0, false, false, -1, false},
      {"wand", kToolMagicWand, 0, true, false, 10, false},
      {"pencil on back stitches", kToolPencil, 0, false, true, -1, true},
      {"pencil under grab", kToolGrab, kToolPencil, false, true, -1, false},
      {"pencil on full stitches", kToolPencil, 0, false, false, -1, false},
  };
  for (const Case& k : cases) {
    ImageTab& t = tab();
    t = ImageTab();
    // The timer is not part of ImageTab, so replacing the tab would leave the previous row's 10 in
    // place.
    control.imageState.imageSelectMagicWandTimer = -1;
    t.imageToolTypeIndex = static_cast<int>(k.tool);
    t.imagePrevToolTypeIndex = static_cast<int>(k.prev);
    // Sets the marks of both a select rectangle and a wand region, so one flag serves the rows of
    // either tool.
    if (k.selection) t.imageSelectStartX = t.imageSelectStartY = t.imageMagicWandGridWidth = t.imageMagicWandGridHeight = 3;
    t.imageDrawMainPartialBack[3] = k.backLayer;
    // 12 stands for a back stitch run in progress; ending the run turns it into -1.
    t.imagePrevBackStitchX = t.imagePrevBackStitchY = 12;
    image_zoom_refresh_tools(control.image[control.projectState.tabIndex], control.imageState);
    EXPECT_EQ(control.imageState.imageSelectMagicWandTimer, k.timer) << k.name;
    EXPECT_EQ(t.imagePrevBackStitchX == -1, k.runEnds) << k.name;
  }
}
