// The canvas toolbar and its layer bar: fade and masking, the size slider,
// large charts, TAB, the eyes, the recent colours and the Add Text button.
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "image/tools.hpp"
#include "tab_fixture.hpp"
#include "ui/toast.hpp"

using namespace tavrin;

namespace {
constexpr int kTab = 9, kShift = 16;
// The work area: x 300, y 124, 900 wide.
constexpr double kVx = 300, kVy = 124, kVw = 900;
}  // namespace

class ToolbarTest : public TabTest {
 protected:
  void SetUp() override {
    TabTest::SetUp();
    make_tab(12, 8, 2);
    move(1100, 600);
  }
  double alpha() { return control.ui[0].transitionAlpha; }
  // The size knob's centre: the panel's origin px = vx + vw - 154, py = vy + 70.
  static double knob_y() { return kVy + 70 - 26; }
  static double track_x() { return kVx + kVw - 154 + 21; }
};

TEST_F(ToolbarTest, FadesInEightFramesAndIgnoresClicksWhileFading) {
  frames(7);
  EXPECT_DOUBLE_EQ(alpha(), 0.875);
  frame();
  EXPECT_DOUBLE_EQ(alpha(), 1);
  // A toast fades it out; a click on the grab button meanwhile does nothing.
  display_toast_message(control.ui, "hi", 100);
  move(kVx + kVw - 154 + 16 + 10, kVy + 70 + 235 + 10);
  click();
  EXPECT_DOUBLE_EQ(alpha(), 0.75);
  EXPECT_EQ(tab().imageToolTypeIndex, kToolPencil);
  frames(6);
  EXPECT_DOUBLE_EQ(alpha(), 0);
  // Once the toast is gone it comes back and the button works.
  control.ui.toastTimer = -1;
  frames(8);
  click();
  EXPECT_EQ(tab().imageToolTypeIndex, kToolGrab);
}

TEST_F(ToolbarTest, SizeKnobEndsAndToolSwitch) {
  frames(8);
  struct Case {
    int toolBefore, toolAfter;
    double toX, size;
  } cases[] = {{kToolFill, kToolPencil, track_x() - 40, 1},
               {kToolEraser, kToolEraser, track_x() + 200, 54},
               {kToolLine, kToolLine, track_x() + 27, 27}};
  for (const Case& c : cases) {
    tab().imageToolTypeIndex = c.toolBefore;
    move(track_x() + tab().imageDrawSizeSliderCircleRelativeX, knob_y());
    rt::headless::mouse_down(1);
    frame();
    move(c.toX, knob_y());
    frame();
    rt::headless::mouse_up(1);
    frame();
    EXPECT_EQ(tab().imageDrawSize, c.size) << c.toX;
    EXPECT_EQ(tab().imageToolTypeIndex, c.toolAfter);
    EXPECT_FALSE(tab().imageDrawSizeSliderLatched);
  }
}

TEST_F(ToolbarTest, ChartsOverFiveHundredForceTheGrab) {
  make_tab(501, 20, 0.5);
  tab().imageToolTypeIndex = kToolPencil;
  frame();
  EXPECT_EQ(tab().imageToolTypeIndex, kToolGrab);
}

TEST_F(ToolbarTest, TabCyclesTheChoicesTheToolAllows) {
  frames(8);
  struct Case {
    int tool;
    int from;
    bool shift;
    int to;
  } cases[] = {
      {kToolPencil, 3, false, 1}, {kToolPencil, 1, true, 3},  {kToolPencil, 1, false, 2},
      {kToolEraser, 3, false, 0}, {kToolEraser, 0, false, 1}, {kToolEraser, 0, true, 3},
      {kToolFill, 1, false, 1},   {kToolGrab, 2, true, 2},    {kToolSelect, 2, true, 1},
  };
  for (const Case& c : cases) {
    tab().imageToolTypeIndex = c.tool;
    tab().imageDrawMainPartialBack = {c.from == 0, c.from == 1, c.from == 2, c.from == 3};
    if (c.shift) rt::headless::key_down(kShift);
    tap(kTab);
    if (c.shift) rt::headless::key_up(kShift);
    std::array<bool, 4> want{c.to == 0, c.to == 1, c.to == 2, c.to == 3};
    EXPECT_EQ(tab().imageDrawMainPartialBack, want) << c.tool << " " << c.from << " " << c.shift;
  }
}

TEST_F(ToolbarTest, EyesFlipVisibilityAndChoicesFollowClicks) {
  frames(8);
  // The quarter layer's eye at (x0 + 316, y0 + 7) with x0 = vx - 1, y0 = vy - 1.
  move(kVx - 1 + 316 + 5, kVy - 1 + 7 + 5);
  click();
  EXPECT_FALSE(tab().imageTogglePartialStitch);
  click();
  EXPECT_TRUE(tab().imageTogglePartialStitch);
  // The "Back" box with the pencil.
  move(kVx - 1 + 421 + 5, kVy - 1 + 7 + 5);
  click();
  EXPECT_EQ(tab().imageDrawMainPartialBack, (std::array<bool, 4>{false, false, false, true}));
}

TEST_F(ToolbarTest, RecentColourClickedTwiceOpensThePicker) {
  frames(8);
  // Entry 3 of the docked column: (vx + vw - 70 + 10, vy + 8 + 90).
  move(kVx + kVw - 60 + 5, kVy + 98 + 5);
  click();
  EXPECT_EQ(tab().imageColorRectangleLeft, 0x000030);
  EXPECT_GT(control.imageState.imageDropperDoubleClickTimer, 0);
  tab().imageColorRectangleLeft = 7;
  click();
  EXPECT_EQ(tab().imageColorRectangleLeft, 7) << "the second click opens the picker instead";
}

TEST_F(ToolbarTest, AddTextButtonOpensItsDialogAndKeepsTheTool) {
  frames(8);
  const int tool = tab().imageToolTypeIndex;
  // The palette's origin (vx + vw - 154, vy + 70); Add Text at (16, 201) from it.
  move(kVx + kVw - 154 + 16 + 5, kVy + 70 + 201 + 5);
  click();
  ASSERT_NE(message_box_current(), nullptr);
  EXPECT_EQ(message_box_current()->messageBoxIndex, messageBoxAddText);
  EXPECT_EQ(tab().imageToolTypeIndex, tool);
  message_box_destroy(control.ui);
}
