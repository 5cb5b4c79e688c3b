// The pencil's back-stitch runs through the real controller: corners, the
// stitches they draw on the layer's node pixels, the ends of a run, the hint
// and the CTRL switch.
#include "rt/instance.hpp"
#include "tools_fixture.hpp"
#include "ui/effects.hpp"

using namespace tavrin;

class BackStitchTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    use(kToolPencil);
    tab().imageDrawMainPartialBack = {false, false, false, true};
  }
  // Clicks the quarter-grid corner (kx, ky) half stitches from the chart's
  // top-left (4 screen pixels each at zoom 2), a pixel off so it snaps.
  void click_corner(int kx, int ky, int button = 1) {
    move(kChartX + 4 * kx + 1, kChartY + 4 * ky + 1);
    press(button);
    release(button);
  }
  bool in_run() { return tab().imagePrevBackStitchX != -1; }
  bool hint_shown() {
    for (const auto& d : rt::gfx::recorder_calls())
      if (d.text.find("Press ESC to exit") != std::string::npos) return true;
    return false;
  }
};

TEST_F(BackStitchTest, RunsDrawFromCornerToCornerAndEndOnTheSameCorner) {
  const size_t before = steps();
  click_corner(1, 1);
  EXPECT_TRUE(in_run());
  EXPECT_TRUE(stitched(tab().surfImageBackStitch).empty());
  EXPECT_EQ(steps(), before);
  click_corner(3, 1, 2);
  // Node 1 on pixel 3, node 3 on pixel 11, in the right button's colour.
  EXPECT_EQ(stitched(tab().surfImageBackStitch), box(3, 3, 11, 3));
  EXPECT_EQ(pixel(tab().surfImageBackStitch, 7, 3), kBlue);
  EXPECT_EQ(steps(), before + 1);
  // The same corner again: a stitch of one point, then the run ends with the
  // click effect there.
  const int blasts = rt::instance_number<o_circleBlast>();
  click_corner(3, 1);
  EXPECT_FALSE(in_run());
  EXPECT_EQ(rt::instance_number<o_circleBlast>(), blasts + 1);
  EXPECT_EQ(steps(), before + 2);
}

TEST_F(BackStitchTest, AStitchOnTheOuterLineStaysInsideTheLayer) {
  click_corner(0, 0);
  click_corner(2, 0);
  EXPECT_EQ(stitched(tab().surfImageBackStitch), box(0, 0, 7, 0));
}

TEST_F(BackStitchTest, EscapeEndsARunAndHiddenLayersOnlyMoveTheCorner) {
  tap(rt::vk_escape);  // no run: nothing
  EXPECT_FALSE(in_run());
  click_corner(2, 2);
  // The hint shows from the start of the run (timer -1 at start-up).
  frame();
  EXPECT_TRUE(hint_shown());
  tab().imageToggleBackStitch = false;
  const size_t before = steps();
  click_corner(4, 2);
  EXPECT_EQ(tab().imagePrevBackStitchX, kChartX + 16);
  EXPECT_TRUE(stitched(tab().surfImageBackStitch).empty());
  EXPECT_EQ(steps(), before);
  tab().imageToggleBackStitch = true;
  click_corner(6, 2);
  EXPECT_EQ(control.imageState.imageBackStitchHelpTimer, 120);
  frame();
  EXPECT_FALSE(hint_shown());
  tap(rt::vk_escape);
  EXPECT_FALSE(in_run());
  EXPECT_EQ(control.imageState.imageBackStitchHelpTimer, 120);
}

TEST_F(BackStitchTest, CtrlSwitchesToFreehandOnlyWhileIdle) {
  move_to_stitch(5, 5);
  rt::headless::key_down(rt::vk_control);
  frame();
  EXPECT_TRUE(tab().imageToggleBackStitchDrawLinePencil);
  EXPECT_EQ(control.ui[0].GMS2ButtonState[0][1], 1);
  rt::headless::key_up(rt::vk_control);
  frame();
  EXPECT_FALSE(tab().imageToggleBackStitchDrawLinePencil);
  EXPECT_EQ(control.ui[0].GMS2ButtonState[0][1], 0);
  click_corner(1, 1);
  rt::headless::key_down(rt::vk_control);
  frame();
  EXPECT_FALSE(tab().imageToggleBackStitchDrawLinePencil);
  rt::headless::key_up(rt::vk_control);
  frame();
  EXPECT_TRUE(in_run());
}

TEST_F(BackStitchTest, CtrlLetGoWhileAnotherToolRanStillEndsFreehand) {
  move_to_stitch(5, 5);
  rt::headless::key_down(rt::vk_control);
  frame();
  ASSERT_TRUE(tab().imageToggleBackStitchDrawLinePencil);
  // The release happens while the pencil does not run (as under a dialog).
  use(kToolEraser);
  rt::headless::key_up(rt::vk_control);
  frame();
  frame();
  use(kToolPencil);
  frame();
  EXPECT_FALSE(tab().imageToggleBackStitchDrawLinePencil);
  EXPECT_EQ(control.ui[0].GMS2ButtonState[0][1], 0);
  // Freehand chosen on the toolbar is no CTRL's: it stays.
  tab().imageToggleBackStitchDrawLinePencil = true;
  frame();
  EXPECT_TRUE(tab().imageToggleBackStitchDrawLinePencil);
}
