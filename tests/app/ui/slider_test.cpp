// The slider handles: the list's overflow, the wheel step, the clamps, the
// middle-button drag and the offsets they give the colour list.
#include <algorithm>

#include "lib/views.hpp"
#include "ui/o_slider_button.hpp"
#include "widgets_fixture.hpp"

namespace tavrin::test {
namespace {

// Drives the left pane's two o_sliderButton handles on a build tab with scripted mouse input, then
// checks where the handles stop and which offsets reach the tab's buildStitchInfoX and
// buildStitchInfoY. SetUp lays out the views, shows the pane, makes and resets the handles, and
// only then reads T, the top of the vertical track, and L, its length down to the window's bottom.
// A test fills the colour list through rows, places or drags a handle and steps frames, because
// expectations hold only once a frame has turned input into positions and offsets.
class SliderTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    activate(0, kTabBuild);
    c->build[0].buildCellSize = 8;
    adjust_screen_size_for_clarity(*c);
    toggle_left_window_pane(true);
    vertical = rt::instance_create_depth<o_sliderButton>(0, 0, -20);
    horizontal = rt::instance_create_depth<o_sliderButton>(0, 0, -20);
    reset_slider_buttons(c->ui, c->projectState.tabIndex);
    T = view_get(1, kViewLeftPane) + 77;
    L = program().windowHeight - T;
  }
  void rows(int n) {
    c->buildState.listColors.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) c->buildState.listColors[static_cast<size_t>(i)] = i;
  }
  // The list's overflow below the pane.
  double overflow(int n) const {
    // A row is 75 high and the pane's top cancels out, so this is 75 * n less the pane's height,
    // and never below 0. Forty rows are 3000 high.
    return std::max(0.0, view_get(1, kViewLeftPane) + 75.0 * n -
                             (view_get(1, kViewLeftPane) + view_get(3, kViewLeftPane)));
  }
  // Window pixels of a point of the pane.
  static double wy(double y) { return rt::view_get_yport(kViewLeftPane) + y - view_get(1, kViewLeftPane); }
  o_sliderButton* vertical = nullptr;
  o_sliderButton* horizontal = nullptr;
  double T = 0, L = 0;
};

TEST_F(SliderTest, AListThatFitsScrollsNowhere) {
  rows(3);
  ASSERT_EQ(overflow(3), 0);
  vertical->y = T + 100;
  frames();
  EXPECT_EQ(c->ui[0].buildStitchInfoY, -1);
  rt::headless::mouse_wheel(-1);
  move(100, 300);
  frames();
  EXPECT_EQ(vertical->y, T + 100);
  rt::headless::mouse_down(3);
  frames();
  EXPECT_EQ(vertical->y, T);  // a middle drag with no overflow: the top
  EXPECT_EQ(c->ui[0].buildStitchInfoY, -1);
}

TEST_F(SliderTest, WheelStepsOneRowAndTheTrackClamps) {
  rows(40);
  // The track's length L stands for the whole overflow M, so one row of 75 moves the handle by L *
  // 75 / M.
  const double M = overflow(40), D = L * 75 / M;
  move(100, 300);
  rt::headless::mouse_wheel(-1);  // down
  frames();
  EXPECT_DOUBLE_EQ(vertical->y, T + D);
  rt::headless::mouse_wheel(1);
  frames();
  // The step before has already brought the handle back to T, so this one tries the clamp at the
  // top.
  rt::headless::mouse_wheel(1);
  frames();
  EXPECT_EQ(vertical->y, T);
  EXPECT_EQ(c->ui[0].buildStitchInfoY, -1);
  vertical->y = program().windowHeight + 50;
  rt::headless::mouse_wheel(-1);
  frames();
  EXPECT_EQ(vertical->y, program().windowHeight);
  // The offset is the scrolled distance negated, less 1: -1 at the top of the track and -M - 1 at
  // its end.
  EXPECT_EQ(c->ui[0].buildStitchInfoY, -M - 1);
  EXPECT_EQ(c->ui[0].sliderY[0], program().windowHeight);
}

TEST_F(SliderTest, HorizontalHandleStopsAt0And135) {
  rows(40);
  // The second pass starts with the handle at the far end, where the first left it, so the drag to
  // 0 covers the whole travel.
  for (double to : {260.0, 0.0}) {
    SCOPED_TRACE(to);
    move(horizontal->x + 5, wy(horizontal->y + 5));
    rt::headless::mouse_down(1);
    frames();
    ASSERT_TRUE(horizontal->latched);
    move(to, wy(horizontal->y + 5));
    frames();
    // Past the pane's columns the handle keeps its place.
    move(600, wy(horizontal->y + 5));
    frames();
    rt::headless::mouse_up(1);
    frames();
    const double want = to > 0 ? kSliderHorizontalTravel : 0;
    EXPECT_EQ(horizontal->x, want);
    EXPECT_EQ(c->ui[0].buildStitchInfoX, -want);
  }
}

TEST_F(SliderTest, MiddleDragMovesAgainstThePointer) {
  rows(40);
  const double M = overflow(40);
  vertical->y = T + 200;
  move(100, 300);
  rt::headless::mouse_down(3);
  frames();
  move(100, 330);
  frames();
  // The list follows the pointer 30 pixels down, so the handle goes up by the track's share of
  // that, 30 * L / M.
  EXPECT_NEAR(vertical->y, T + 200 - 30 * L / M, 1e-9);
  rt::headless::mouse_up(1);  // a left release does not end it
  rt::headless::mouse_down(1);
  frames();
  rt::headless::mouse_up(1);
  frames();
  EXPECT_TRUE(vertical->latched && vertical->opposite);
  rt::headless::mouse_up(3);
  frames();
  EXPECT_FALSE(vertical->latched || vertical->opposite);
}

TEST_F(SliderTest, OffsetRoundsHalvesToEven) {
  rows(40);
  const double M = overflow(40);
  // A track half the overflow long: each pixel of travel is two of offset.
  program().windowHeight = T + M / 2;
  // The rounding comes before the 1 is taken off: 0.25 gives 0.5, rounded to 0, so -1; 0.75 gives
  // 1.5, rounded to 2, so -3; 1.25 gives 2.5, also rounded to 2, so -3.
  struct Case {
    double dy, want;
  } cases[] = {{0.25, -1}, {0.75, -3}, {1.25, -3}, {0, -1}};
  for (const Case& k : cases) {
    vertical->y = T + k.dy;
    frames();
    EXPECT_EQ(c->ui[0].buildStitchInfoY, k.want) << k.dy;
  }
}

TEST_F(SliderTest, HiddenPaneAndImageTabsWithoutAPaletteLeaveTheHandlesAlone) {
  rows(40);
  toggle_left_window_pane(false);
  // The -1 marks show whether a handle stores its position: a frame that did would overwrite them.
  c->ui[0].sliderY = {-1, -1};
  vertical->y = T + 10;
  frames();
  EXPECT_EQ(c->ui[0].sliderY[0], -1);
  toggle_left_window_pane(true);
  // The tab kind changes before the next frame, so no frame runs with the pane shown on a build
  // tab, which would store a position.
  activate(0, kTabImage);
  c->ui[0].buildStitchInfoY = 5;
  frames();
  EXPECT_EQ(c->ui[0].buildStitchInfoY, 5);
  EXPECT_EQ(c->ui[0].sliderY[0], -1);
}

}  // namespace
}  // namespace tavrin::test
