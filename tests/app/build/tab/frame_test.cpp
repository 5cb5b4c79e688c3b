// The controller frame: derived snapshot values, the per-call fade, the
// once-a-frame toast and the early end of a call.
#include "build/tab/frame_input.hpp"
#include "tab_fixture.hpp"

using namespace tavrin;

TEST(BuildSnapshotValues, CentreAndCappedCell) {
  struct Centre {
    int stitches, half, centre;
  };
  // Half is the count divided by two and rounded down, and centre is that half rounded down to a
  // ten: 45 gives 22 and then 20, while 15 gives 7 and then 0.
  for (const Centre& k : {Centre{45, 22, 20}, Centre{9, 4, 0}, Centre{40, 20, 20}, Centre{15, 7, 0},
                          Centre{25, 12, 10}, Centre{0, 0, 0}}) {
    const ChartCentre got = chart_centre(k.stitches);
    EXPECT_EQ(got.half, k.half) << k.stitches;
    EXPECT_EQ(got.centre, k.centre) << k.stitches;
  }
  struct Cell {
    double size, val, capped, step;
  };
  // Cells above 16 pixels are treated as 16 with step 4, so 32 with step 5 becomes 16 with 4;
  // smaller cells pass through unchanged.
  for (const Cell& k : {Cell{32, 5, 16, 4}, Cell{16, 4, 16, 4}, Cell{8, 3, 8, 3}, Cell{2, 1, 2, 1}}) {
    const CappedCell got = capped_cell(k.size, k.val);
    EXPECT_EQ(got.size, k.capped) << k.size;
    EXPECT_EQ(got.step, k.step) << k.size;
  }
}

TEST_F(BuildTabTest, FlashPhaseAdvancesOncePerCall) {
  small_chart();
  tab().buildToggleSearchedStitchesFlash = true;
  control.buildState.searchedStitchAlpha = 0;
  // Taking a snapshot is not a pure read: while the flash is on, it moves the stored phase on by
  // one.
  const BuildInput first =
      build_take_snapshot(tab(), control.buildState, control.schemes, control.settings, 1);
  EXPECT_DOUBLE_EQ(first.searchedAlpha, 0.5);
  frame({0, 1, 2});
  EXPECT_EQ(control.buildState.searchedStitchAlpha, 4);  // one call above, three in the frame
  tab().buildToggleSearchedStitchesFlash = false;
  // With the flash off the marks are fully opaque and the phase stands still.
  EXPECT_EQ(
      build_take_snapshot(tab(), control.buildState, control.schemes, control.settings, 1).searchedAlpha, 1);
  EXPECT_EQ(control.buildState.searchedStitchAlpha, 4);
}

TEST_F(BuildTabTest, FadeStepsEveryCallAndLandsOnTheLimits) {
  small_chart();
  control.ui.toggleFadeToBlack = true;
  // The comparisons are exact, so the fade must stop on 0.75 and 0 themselves. Views 0 and 2 are
  // used to show that the step does not depend on the view.
  for (int i = 0; i < 16; ++i) call(0);
  EXPECT_EQ(control.ui.fadeToBlackAlpha, 0.75);
  call(0);
  EXPECT_EQ(control.ui.fadeToBlackAlpha, 0.75);
  control.ui.toggleFadeToBlack = false;
  for (int i = 0; i < 16; ++i) call(2);
  EXPECT_EQ(control.ui.fadeToBlackAlpha, 0);
}

TEST_F(BuildTabTest, ToastSlidesInAndCountsOncePerFrame) {
  small_chart();
  control.ui.toastMessage = "Saved";
  control.ui.toastTimer = 100;
  control.ui.toastMessageY = -20;
  rt::view_set_visible(3, true);  // the information page too: views 1 and 3 both show it
  frame({0, 1, 2, 3});
  EXPECT_EQ(control.ui.toastTimer, 99);
  EXPECT_EQ(control.ui.toastMessageY, -18);
  // At 2 pixels a frame the first frame gives -18, the twelfth 4 and the thirteenth 6; the
  // fourteenth settles back on 5.
  for (int i = 0; i < 13; ++i) frame({0, 1, 2, 3});
  EXPECT_EQ(control.ui.toastMessageY, 5);  // -20 ... 4, 6, then rests at 5
  rt::view_set_visible(3, false);
  // An expired timer goes to -1 and puts the toast back at its start of -20, even when only view 0
  // is run.
  control.ui.toastTimer = 0;
  frame({0});
  EXPECT_EQ(control.ui.toastTimer, -1);
  EXPECT_EQ(control.ui.toastMessageY, -20);
}

TEST_F(BuildTabTest, TabKeyEndsTheCallBeforeTheClosingStage) {
  small_chart();
  control.ui.toggleFadeToBlack = true;
  rt::headless::key_down(112);  // F1 goes up in the next frame
  frame({1});
  rt::headless::key_up(112);
  // Read after the press frame, so that only the frame of the release is measured.
  const double before = control.ui.fadeToBlackAlpha;
  frame({1});
  EXPECT_EQ(control.ui.fadeToBlackAlpha, before);  // no fade step in the ended call
  EXPECT_TRUE(drawn("draw_rectangle_colour").size() >= 1);  // the work area's background still
  // The overlay would be drawn with the current fade alpha, so no rectangle in this call may have
  // that value.
  for (const auto& d : drawn("draw_rectangle_colour"))
    EXPECT_NE(d.alpha, before) << "no dim overlay in the ended call";
  // The next call runs to its end again, and the growing fade shows that it had not merely reached
  // its limit.
  frame({1});
  EXPECT_GT(control.ui.fadeToBlackAlpha, before);
}
