// Tab activation, the pane and page toggles, the eased top panel, the grid
// toggle and the zoom steps.
#include <cmath>

#include "build/view/layers.hpp"
#include "dialogs/kinds.hpp"
#include "image/view_fit.hpp"
#include "lib/views.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_surface.hpp"
#include "shell/grid_zoom.hpp"
#include "ui/o_slider_button.hpp"
#include "ui/o_tab.hpp"
#include "shell/routes/new_project.hpp"
#include "ui/panes.hpp"
#include "shell/tab_activation.hpp"
#include "widgets_fixture.hpp"

namespace tavrin::test {
namespace {

// Stands in for the controller's frame-loop object, whose alarm 1 the image
// tab's activation starts.
class FakeControl : public rt::Instance {
 public:
  static constexpr const char* object_name = "o_control";
  // The body is empty because the tests only read the alarm[1] countdown; nothing has to happen
  // when it runs out.
  void on_alarm(int) override {}
};

using ActivationTest = WidgetTest;

// Three tabs sit in slots 0 to 2 and C is active. Swapping changes the controller's tab index and
// file name together, so the loop checks both after each step.
TEST_F(ActivationTest, SwapWrapsAroundTheStrip) {
  o_tab* a = tab_create(218, 0, "A", kTabBuild);
  o_tab* b = tab_create(430, 1, "B", kTabBuild);
  o_tab* cc = tab_create(642, 2, "C", kTabBuild);
  activate(2, kTabBuild, "C");
  struct Step {
    bool forward;
    o_tab* want;
  } steps[] = {{true, a}, {false, cc}, {false, b}, {true, cc}};
  // The path from C in slot 2: forward wraps to A in slot 0, back wraps to C again, back once more
  // is B in slot 1, and forward returns to C. Each step starts where the one before ended, so the
  // order of the rows matters.
  for (const Step& s : steps) {
    swap_to_tab(*c, s.forward);
    EXPECT_EQ(c->projectState.tabIndex, s.want->tabSlot);
    EXPECT_EQ(c->projectState.targetFileName, s.want->tabFileName);
  }
  rt::instance_destroy(cc);
  // C was the active tab and is gone, so B is made active by hand. With two tabs left, either
  // direction leads to the other one, and each pass runs B, A, B.
  activate(1, kTabBuild, "B");
  for (bool forward : {true, false}) {
    swap_to_tab(*c, forward);
    EXPECT_EQ(c->projectState.targetFileName, "A");
    swap_to_tab(*c, forward);
    EXPECT_EQ(c->projectState.targetFileName, "B");
  }
  rt::instance_destroy(a);
  swap_to_tab(*c, true);  // alone: nothing changes
  EXPECT_EQ(c->projectState.targetFileName, "B");
}

TEST_F(ActivationTest, LeavingAnImageTabFreesItsLayerSurfaces) {
  tab_create(218, 0, "pic", kTabImage);
  tab_create(430, 1, "chart", kTabBuild);
  activate(0, kTabImage, "pic");
  ImageTab& t = c->image[0];
  t.surfImageBackgroundStitch = rt::surface_create(4, 4);
  t.buffImageBackgroundStitch = rt::buffer_create(64, rt::buffer_fixed, 1);
  t.surfImageMainStitch = rt::surface_create(4, 4);
  t.surfImagePartialStitch = rt::surface_create(8, 8);
  t.surfImageBackStitch = rt::surface_create(32, 32);
  // The handle is copied before the swap because the tab's own field is reset to none. Only the
  // copy can still tell whether the surface itself was freed, not just forgotten by the tab.
  const rt::Surface main = t.surfImageMainStitch;
  swap_to_tab(*c, true);
  EXPECT_EQ(c->projectState.targetFileName, "chart");
  EXPECT_FALSE(rt::surface_exists(main));
  EXPECT_TRUE(t.surfImageMainStitch.is_none() && t.surfImagePartialStitch.is_none() && t.surfImageBackStitch.is_none());
  EXPECT_TRUE(t.surfImageBackgroundStitch.is_none() && t.buffImageBackgroundStitch.is_none());
  // Leaving a build tab frees nothing of it.
  c->build[1].surfBuildCompletedStitch = rt::surface_create(4, 4);
  // With two tabs this second swap leaves the chart in slot 1 and goes back to the picture. The
  // build surface must outlive that, while the image surfaces above did not.
  swap_to_tab(*c, true);
  EXPECT_TRUE(rt::surface_exists(c->build[1].surfBuildCompletedStitch));
}

// Each piece of state is first given a value that the activation has to change, or one it has to
// carry over to the slider handles, so that a skipped step shows up in the checks.
TEST_F(ActivationTest, SetViewToTabLaysOutTheTabAndRestoresTheHandles) {
  auto* control = rt::instance_create_depth<FakeControl>(0, 0, 0);
  auto* vertical = rt::instance_create_depth<o_sliderButton>(0, 0, -20);
  auto* horizontal = rt::instance_create_depth<o_sliderButton>(0, 0, -20);
  // The two handles are created with the same arguments, so creation order decides which is which:
  // the vertical one has to come first. The asserts stop the test early if that order is broken,
  // as the later position checks would be about the wrong handles.
  ASSERT_EQ(vertical->handle(), kSliderVertical);
  ASSERT_EQ(horizontal->handle(), kSliderHorizontal);
  // A build tab of 120 x 80 stitches, opened at 8 pixels per stitch, its
  // layers made.
  activate(3, kTabBuild);
  BuildTab& b = open_build_chart(120, 80);
  build_rebuild_missing_layers(c->build[c->projectState.tabIndex], c->ui[c->projectState.tabIndex]);
  ASSERT_TRUE(rt::surface_exists(b.surfBuildCompletedStitch));
  c->ui[3].transitionAlpha = 0.5;
  // Element 0 belongs to the vertical handle and element 1 to the horizontal one. The 5000 lies
  // far below the window on purpose, to force the fallback position checked further down.
  c->ui[3].sliderX = {150, 40};
  c->ui[3].sliderY = {5000, 300};
  set_view_to_tab(*c);
  // A chart measures stitches times cell size plus one more pixel: 120 * 8 + 1 = 961 wide and 80 *
  // 8 + 1 = 641 high.
  EXPECT_EQ(b.buildMainStitchTotalWidth, 961);
  EXPECT_EQ(b.buildMainStitchTotalHeight, 641);
  EXPECT_TRUE(c->ui[3].tabVisited);
  EXPECT_EQ(c->ui[3].transitionAlpha, 0);
  EXPECT_FALSE(rt::surface_exists(b.surfBuildCompletedStitch));  // made again at the tab's size
  EXPECT_NE(button(ButtonId::LocalAllColours), nullptr);  // the build toolbar
  // Indices 0 to 3 of view_get are the left, top, width and height of what a view shows; 11 to 14
  // are the same four for its place in the window.
  const double y2 = view_get(1, kViewLeftPane), h2 = view_get(3, kViewLeftPane);
  EXPECT_EQ(vertical->x, 150);
  EXPECT_EQ(vertical->y, y2 + 77);  // below the window: back to the top of its track
  EXPECT_EQ(horizontal->x, 40);
  EXPECT_EQ(horizontal->y, y2 + h2 - 17);
  // A build tab leaves the alarm idle at -1; the image tab below is the one that starts it.
  EXPECT_EQ(control->alarm[1], -1);
  // A first visit: both handles at their homes, offsets 0.
  activate(4, kTabImage);
  // A leftover offset, which the first visit has to set back to 0.
  c->ui[4].buildStitchInfoY = -30;
  set_view_to_tab(*c);
  EXPECT_EQ(vertical->x, view_get(0, kViewLeftPane) + view_get(2, kViewLeftPane) - 17);
  EXPECT_EQ(horizontal->x, view_get(0, kViewLeftPane));
  EXPECT_EQ(c->ui[4].buildStitchInfoY, 0);
  EXPECT_EQ(control->alarm[1], kImageTabSettleFrames);
  // Three frames let the countdown drop below its starting value; without them the last check
  // would pass even if the second activation did nothing.
  frames(3);
  set_view_to_tab(*c);  // a second activation restarts the countdown
  EXPECT_EQ(control->alarm[1], kImageTabSettleFrames);
}

// Each case runs the panel from a full layout to its target and compares every height on the way.
// The work area and the left pane must follow the panel's lower edge in each step.
TEST_F(ActivationTest, TopPanelEasesInFifthsWithoutOvershoot) {
  struct Case {
    double kind, from, collapsed;
    bool collapse;
    std::vector<double> heights;
  } cases[] = {
      {kTabImage, 124, 30, true, {105, 90, 78, 68, 60, 54, 49, 45, 42, 40, 38, 36, 35, 34, 33, 32, 31, 30}},
      {kTabImage, 30, 30, false, {49, 64, 76, 86, 94, 100, 105, 109, 112, 114, 116, 118, 119, 120, 121, 122, 123, 124}},
      {kTabBuild, 124, 58, true, {111, 100, 92, 85, 80, 76, 72, 69, 67, 65, 64, 63, 62, 61, 60, 59, 58}},
  };
  // A step is a fifth of the remaining distance, rounded to a whole pixel but at least 1. From 124
  // to 30 there are 94 left, a fifth is 18.8, so 19 gives 105; then 75 left gives 15 and 90. At 32
  // a fifth of 2 would round to 0, and the minimum of 1 carries the panel on to 31 and 30.
  for (const Case& k : cases) {
    activate(0, k.kind);
    // The flag is first set the opposite way, so the layout call puts the panel at the case's
    // starting height. It is then flipped without another layout, which leaves the whole distance
    // to the easing.
    c->ui[0].collapseTopPanel = !k.collapse;
    adjust_screen_size_for_clarity(*c);
    ASSERT_EQ(view_get(14, kViewTopPanel), k.from);
    c->ui[0].collapseTopPanel = k.collapse;
    // The lower edge, top plus height, is taken before the first step. The work area and the left
    // pane must both keep it while their tops move, so what the panel gives up goes to them.
    const double bottom = view_get(12, kViewWorkArea) + view_get(14, kViewWorkArea);
    std::vector<double> got;
    for (size_t i = 0; i < k.heights.size(); ++i) {
      top_panel_ease(c->ui, c->projectState.tabIndex, k.collapsed);
      got.push_back(view_get(14, kViewTopPanel));
      const double h = got.back();
      // The shown height equals the height in the window, so the contents are not stretched while
      // the panel moves.
      EXPECT_EQ(view_get(3, kViewTopPanel), h);
      for (int v : {kViewWorkArea, kViewLeftPane}) {
        EXPECT_EQ(view_get(12, v), h);
        EXPECT_EQ(view_get(12, v) + view_get(14, v), bottom);
        EXPECT_EQ(view_get(3, v), view_get(14, v));
      }
      EXPECT_EQ(view_get(1, kViewLeftPane), h);
    }
    EXPECT_EQ(got, k.heights);
    // Despite its name this holds the work area's top edge, index 12, which one more step at the
    // target must leave alone.
    const double x1 = view_get(12, kViewWorkArea);
    top_panel_ease(c->ui, c->projectState.tabIndex, k.collapsed);  // at the target: nothing moves
    EXPECT_EQ(view_get(14, kViewTopPanel), k.heights.back());
    EXPECT_EQ(view_get(12, kViewWorkArea), x1);
  }
}

TEST_F(ActivationTest, PaneAndPageToggles) {
  // The top panel's width stands for the full width of the window. With the pane shown, the work
  // area starts at w2 and gets w0 - w2; with it hidden, it starts at 0 and gets all of w0.
  const double w0 = view_get(13, kViewTopPanel), w2 = view_get(13, kViewLeftPane);
  toggle_left_window_pane(true);
  EXPECT_TRUE(rt::view_get_visible(kViewLeftPane));
  EXPECT_EQ(view_get(11, kViewWorkArea), w2);
  EXPECT_EQ(view_get(13, kViewWorkArea), w0 - w2);
  // Index 2 has to change along with index 13: if only the window width grew, the work area would
  // be drawn stretched.
  EXPECT_EQ(view_get(2, kViewWorkArea), w0 - w2);
  toggle_left_window_pane(false);
  EXPECT_FALSE(rt::view_get_visible(kViewLeftPane));
  EXPECT_EQ(view_get(11, kViewWorkArea), 0);
  EXPECT_EQ(view_get(13, kViewWorkArea), w0);
  EXPECT_EQ(view_get(2, kViewWorkArea), w0);
  // The second round finds both pages already visible and they must stay so: these calls show a
  // page and do not flip it.
  for (int twice = 0; twice < 2; ++twice) {
    toggle_help_page();
    toggle_settings();
    EXPECT_TRUE(rt::view_get_visible(kViewInfoPage));
    EXPECT_TRUE(rt::view_get_visible(kViewSettingsPage));
  }
}

TEST_F(ActivationTest, NewProjectChooserPutsAFloatingPieceDownOnlyOnAnImageTab) {
  // Kind 0 stands for the home screen, where there is no tab to activate, so the branch below sets
  // the file type directly.
  for (double kind : {0.0, 1.0, 2.0}) {
    SCOPED_TRACE(kind);
    if (kind > 0)
      activate(0, kind);
    else
      c->projectState.targetFileTypeIndex = kTabNone;
    // The third choice is preselected so that the reset to the first one can be seen.
    c->dialogs.duplicateOrNewProjectRadioButton = {false, false, true};
    ImageTab& t = c->image[0];
    // The buffer is placed in image slot 0 in all three passes, even without an image tab, to show
    // that the slot alone does not get it freed.
    t.buffImageSelectMainStitch = rt::buffer_create(4, rt::buffer_fixed, 1);
    toggle_new_project(*c);
    ASSERT_NE(message_box_current(), nullptr);
    EXPECT_EQ(message_box_current()->messageBoxIndex, messageBoxNewProjectChooser);
    EXPECT_EQ(message_box_current()->displayedText, "      Choose from one of the following:     #########");
    EXPECT_EQ(c->dialogs.duplicateOrNewProjectRadioButton, (std::vector<bool>{true, false, false}));
    // The floating piece is put down (its buffer freed) only on an image tab.
    EXPECT_EQ(!rt::buffer_exists(t.buffImageSelectMainStitch), kind == kTabImage);
    // Two of the passes leave the buffer in place, so the handle is cleared and the box destroyed
    // before the next pass sets up its own.
    t.buffImageSelectMainStitch.reset();
    message_box_destroy(c->ui);
  }
}

TEST_F(ActivationTest, GridToggle) {
  c->projectState.targetFileTypeIndex = kTabNone;
  toggle_grid(*c);  // home: nothing, not even a slot
  activate(0, kTabBuild);
  // The image state shares its slot number with the build tab. Toggling the grid on the build tab
  // must leave this flag alone.
  c->image[0].imageToggleResample = true;
  toggle_grid(*c);
  EXPECT_TRUE(c->ui[0].toggleGrid);
  EXPECT_TRUE(c->image[0].imageToggleResample);
  activate(1, kTabImage);
  ImageTab& t = c->image[1];
  t.imageMainStitchWidth = 30, t.imageMainStitchHeight = 20, t.imageStretch = 4;
  // The 7 is a marker: centring would overwrite it, so finding it again proves that the canvas was
  // not moved.
  t.imageMainStitchTopLeftX = t.imageMainStitchTopLeftY = 7;
  toggle_grid(*c);  // panel closed: only the flag
  EXPECT_TRUE(c->ui[1].toggleGrid);
  EXPECT_EQ(t.imageMainStitchTopLeftX, 7);
  t.imageToggleResample = true;
  t.surfImageResampledStitch = rt::surface_create(3, 3);
  t.buffImageResampleStitch = rt::buffer_create(36, rt::buffer_fixed, 1);
  toggle_grid(*c);  // off with the panel open: centred, freed, closed
  EXPECT_FALSE(c->ui[1].toggleGrid);
  // The canvas is 30 * 4 = 120 by 20 * 4 = 80 pixels, so half of it, 60 and 40, is taken from the
  // middle of the view and the result rounded down.
  EXPECT_EQ(t.imageMainStitchTopLeftX, std::floor(view_get(2, kViewWorkArea) / 2 - 60));
  EXPECT_EQ(t.imageMainStitchTopLeftY, std::floor(view_get(3, kViewWorkArea) / 2 - 40));
  EXPECT_TRUE(t.buffImageResampleStitch.is_none());
  EXPECT_FALSE(t.imageToggleResample);
  t.imageToggleResample = true;  // switching on leaves the panel
  toggle_grid(*c);
  EXPECT_TRUE(t.imageToggleResample);
  toggle_grid(*c);  // off again, the result already freed
  EXPECT_FALSE(t.imageToggleResample);
}

// The zoom has the recorded fit as its lower limit and 100 as its upper one. Where the limits do
// not interfere, the point under the anchor must keep its relative place on the canvas.
TEST_F(ActivationTest, CanvasZoomClampsAndKeepsItsAnchor) {
  activate(0, kTabImage);
  ImageTab& t = c->image[0];
  t.imageMainStitchWidth = t.imageMainStitchHeight = 10;
  t.surfImageMainStitch = rt::surface_create(10, 10);
  // With this flag set, the reset records the fitting zoom as the initial one, which is read back
  // below as the lower limit.
  t.imageSetInitialZoomVal = true;
  image_reset_view(t, c->project[0], c->exports[0]);
  const double fit = t.imageInitialZoomVal;
  zoom_in_zoom_out(*c, false);  // out at the fit: stays, re-fitted
  EXPECT_EQ(t.imageZoomVal, fit);
  // A normal step in multiplies by 1.25, as 2 to 2.5 below shows. From 90 that would be 112.5, so
  // the result is cut to 100.
  t.imageZoomVal = 90;
  zoom_in_zoom_out(*c, true);
  EXPECT_EQ(t.imageZoomVal, 100);
  // Centre anchor: the point at the centre of view 1 stays there.
  t.imageInitialZoomVal = 1;
  t.imageZoomVal = 2, t.imageMainStitchTopLeftX = 10, t.imageMainStitchTopLeftY = 20;
  const double cx = view_get(0, kViewWorkArea) + view_get(2, kViewWorkArea) / 2;
  // The canvas is 40 wide at zoom 1, so 80 at zoom 2 and 100 at 2.5. This ratio is the anchor's
  // place as a fraction of that width, and it must come out the same after the step although the
  // left edge has moved.
  const double r = (cx - 10) / (40 * 2);
  zoom_in_zoom_out(*c, true, false, false);
  EXPECT_EQ(t.imageZoomVal, 2.5);
  EXPECT_DOUBLE_EQ((cx - t.imageMainStitchTopLeftX) / (40 * 2.5), r);
  const double centred = t.imageMainStitchTopLeftX;
  // The pointer anchor, off the centre, places the same step elsewhere.
  move(300, 400);
  frames();
  const double mx = rt::mouse_x();
  // The start values are set again because the previous step changed them; only then does the
  // anchor alone explain the different result.
  t.imageZoomVal = 2, t.imageMainStitchTopLeftX = 10, t.imageMainStitchTopLeftY = 20;
  zoom_in_zoom_out(*c, true, true, false);
  EXPECT_NE(t.imageMainStitchTopLeftX, centred);
  EXPECT_NEAR((mx - t.imageMainStitchTopLeftX) / (40 * 2.5), (mx - 10) / (40 * 2.0), 1e-12);
  // The fine steps.
  t.imageZoomVal = 2;
  // The last argument selects fine steps, times 1.1 in and times 0.9 out. They do not cancel: 2
  // becomes 2.2 and then 1.98.
  zoom_in_zoom_out(*c, true, true, true);
  EXPECT_DOUBLE_EQ(t.imageZoomVal, 2.2);
  zoom_in_zoom_out(*c, false, true, true);
  EXPECT_DOUBLE_EQ(t.imageZoomVal, 2.2 * 0.9);
}

TEST_F(ActivationTest, PreviewZoomCentresAtItsMinimumAndStopsAt1000) {
  activate(0, kTabImage);
  ImageTab& t = c->image[0];
  // With the preview open, zooming works on the imageZoomable fields instead of the canvas fields.
  t.imageTogglePreview = true;
  t.surfImagePreviewStitch = rt::surface_create(100, 50);
  // The zoom starts just above its minimum, so one step out ends on the minimum of 2 exactly.
  t.imageZoomableMinZoomVal = 2, t.imageZoomableZoomVal = 2.2;
  t.imageZoomableStitchTopLeftX = t.imageZoomableStitchTopLeftY = -500;
  zoom_in_zoom_out(*c, false, true);
  EXPECT_EQ(t.imageZoomableZoomVal, 2);
  // At zoom 2 the 100 by 50 surface covers 200 by 100. Half of the space left over goes on each
  // side, replacing the -500 offsets.
  EXPECT_EQ(t.imageZoomableStitchTopLeftX, view_get(0, kViewWorkArea) + (view_get(2, kViewWorkArea) - 200) * 0.5);
  EXPECT_EQ(t.imageZoomableStitchTopLeftY, view_get(1, kViewWorkArea) + (view_get(3, kViewWorkArea) - 100) * 0.5);
  t.imageZoomableZoomVal = 1000, t.imageZoomableStitchTopLeftX = 5;
  // At the upper limit the position must stay as well; otherwise the picture would drift with each
  // further step.
  zoom_in_zoom_out(*c, true);
  EXPECT_EQ(t.imageZoomableZoomVal, 1000);
  EXPECT_EQ(t.imageZoomableStitchTopLeftX, 5);
}

TEST_F(ActivationTest, BuildZoomStepsBetween2And32) {
  activate(0, kTabBuild);
  BuildTab& b = open_build_chart(40, 30);
  // From the opening size of 8 pixels a stitch: in to 32, where it stops,
  // then out to 2, where it stops.
  struct Case {
    bool in, fromWorkArea;
    double want;
  } cases[] = {{true, true, 16}, {true, false, 32}, {true, false, 32}, {false, false, 16}, {false, true, 8},
               {false, false, 4}, {false, false, 2}, {false, false, 2}};
  for (const Case& k : cases) {
    const double before = b.buildCellSize;
    SCOPED_TRACE(before);
    // The flag starts at the value that a real step turns over. A step that changes the size
    // stores the opposite of fromWorkArea, while one stopped at 2 or 32 leaves the flag as it was,
    // so both outcomes can be told apart.
    b.buildZoomUseLastRec = k.fromWorkArea;
    zoom_in_zoom_out(*c, k.in, k.fromWorkArea);
    EXPECT_EQ(b.buildCellSize, k.want);
    // A step keeps the last chosen block centred unless the work area asked.
    EXPECT_EQ(b.buildZoomUseLastRec, k.want == before ? k.fromWorkArea : !k.fromWorkArea);
  }
  // On the home screen the step reaches no tab.
  c->projectState.targetFileTypeIndex = kTabNone;
  zoom_in_zoom_out(*c, true);
  // A step in that reached the tab would have made this 4.
  EXPECT_EQ(b.buildCellSize, 2);
}

TEST_F(ActivationTest, StitchFinderSizes) {
  const std::vector<std::pair<double, double>> table = {{1, 16}, {2, 27}, {4, 49}, {8, 91}, {16, 173}, {32, 335}};
  for (const auto& [cell, px] : table) {
    EXPECT_EQ(get_stitch_finder_height(cell), px);
    EXPECT_EQ(get_stitch_finder_width(cell), px);
  }
  // The lookup allows for a tiny rounding difference, so a size that is almost 8 still finds the
  // entry for 8.
  EXPECT_EQ(get_stitch_finder_height(8.000001), 91);
  // A size between the entries gives an empty result, not a value in between, so a caller has to
  // check before using it.
  EXPECT_FALSE(get_stitch_finder_height(3).has_value());
  EXPECT_FALSE(get_stitch_finder_width(3).has_value());
}

}  // namespace
}  // namespace tavrin::test
