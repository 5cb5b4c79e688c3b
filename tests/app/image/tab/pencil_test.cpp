// The pencil through the real controller: brush extents, layer choices,
// buttons, hidden layers and one undo step per stroke.
#include "image/tab/blocks.hpp"
#include "image/tools.hpp"
#include "tab_fixture.hpp"

using namespace tavrin;

namespace {
constexpr uint32_t kLeft = rgba(255, 0, 0), kRight = rgba(0, 0, 255), kEmpty = rgba(255, 255, 255);
}

class PencilTest : public TabTest {
 protected:
  void SetUp() override {
    TabTest::SetUp();
    make_tab(12, 8, 2, kEmpty, kEmpty, kEmpty);
    tab().imageColorRectangleLeft = 0x0000FF;
    tab().imageColorRectangleRight = 0xFF0000;
  }
  void stroke_at(double x, double y, int button = 1) {
    move_to_stitch(x, y);
    rt::headless::mouse_down(button);
    frame();
    rt::headless::mouse_up(button);
    frame();
  }
  // The painted cells of the main layer.
  std::vector<std::pair<int, int>> painted() {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 12; ++x)
        if (pixel(tab().surfImageMainStitch, x, y) != kEmpty) out.push_back({x, y});
    return out;
  }
  size_t steps() { return tab().listImageCompressedUndoRedo.size(); }
};

TEST(BrushExtent, EvenBrushesReachRightAndDown) {
  const double expected[][2] = {{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}};
  for (int n = 1; n <= 5; ++n) {
    const BrushExtent b = brush_extent(n);
    EXPECT_EQ(b.before, expected[n - 1][0]) << n;
    EXPECT_EQ(b.after, expected[n - 1][1]) << n;
  }
}

TEST_F(PencilTest, BrushSquaresAtAStitchAndClippedAtTheCorner) {
  struct Case {
    int n, x, y, x0, y0, x1, y1;
  } cases[] = {{1, 5, 5, 5, 5, 5, 5}, {2, 5, 5, 5, 5, 6, 6}, {3, 5, 5, 4, 4, 6, 6}, {4, 5, 5, 4, 4, 7, 7},
               {5, 5, 5, 3, 3, 7, 7}, {3, 0, 0, 0, 0, 1, 1}, {5, 0, 0, 0, 0, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    tab().surfImageMainStitch = filled(12, 8, kEmpty);
    tab().imageDrawSize = c.n;
    stroke_at(c.x, c.y);
    std::vector<std::pair<int, int>> want;
    for (int y = c.y0; y <= c.y1 && y < 8; ++y)
      for (int x = c.x0; x <= c.x1; ++x) want.push_back({x, y});
    EXPECT_EQ(painted(), want);
  }
}

TEST_F(PencilTest, EachLayerChoicePaintsItsLayerInTheButtonsColour) {
  tab().imageToggleBackStitchDrawLinePencil = true;
  // Full, right button.
  stroke_at(2, 2, 2);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 2, 2), kRight);
  // Quarter: one pixel of the 2-per-stitch layer under the pointer.
  tab().imageDrawMainPartialBack = {false, false, true, false};
  stroke_at(4, 3);
  EXPECT_EQ(pixel(tab().surfImagePartialStitch, 9, 7), kLeft);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 4, 3), kEmpty);
  // Back stitches, freehand: the pixel corner nearest the pointer.
  tab().imageDrawMainPartialBack = {false, false, false, true};
  stroke_at(1, 1);
  EXPECT_EQ(pixel(tab().surfImageBackStitch, 12, 12), kLeft);
  // "All": the pencil does nothing.
  tab().imageDrawMainPartialBack = {true, false, false, false};
  const size_t before = steps();
  stroke_at(6, 6);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 6, 6), kEmpty);
  EXPECT_EQ(steps(), before);
}

TEST_F(PencilTest, BothButtonsHeldPaintTheLeftColour) {
  move_to_stitch(3, 3);
  rt::headless::mouse_down(1);
  rt::headless::mouse_down(2);
  frame();
  rt::headless::mouse_up(1);
  rt::headless::mouse_up(2);
  frame();
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 3, 3), kLeft);
}

TEST_F(PencilTest, OneUndoStepPerPaintingStrokeWhereverItIsReleased) {
  const size_t start = steps();
  // A drag over three frames is one step.
  move_to_stitch(1, 1);
  rt::headless::mouse_down(1);
  frame();
  move_to_stitch(2, 1);
  frame();
  move_to_stitch(3, 1);
  frame();
  rt::headless::mouse_up(1);
  frame();
  EXPECT_EQ(steps(), start + 1);
  EXPECT_EQ(painted().size(), 3u);
  // Released off the chart: still recorded.
  move_to_stitch(5, 5);
  rt::headless::mouse_down(1);
  frame();
  move(1100, 600);
  rt::headless::mouse_up(1);
  frame();
  EXPECT_EQ(steps(), start + 2);
  // A hidden layer paints nothing and records nothing, keeping the redo steps.
  image_undo_redo_changes(active_image_records(control), false);
  tab().imageToggleMainStitch = false;
  stroke_at(7, 7);
  EXPECT_EQ(steps(), start + 2);
  EXPECT_EQ(tab().imageUndoRedoIndex, static_cast<int>(start));
  // Undo takes the stroke back.
  tab().imageToggleMainStitch = true;
  image_undo_redo_changes(active_image_records(control), false);
  frame();
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 2, 1), kEmpty);
}

TEST_F(PencilTest, QHeldAndTheToolbarStopThePencil) {
  rt::headless::key_down('Q');
  stroke_at(3, 3);
  rt::headless::key_up('Q');
  frame();
  EXPECT_TRUE(painted().empty());
  // Under the tool panel's card the pointer is over the toolbar: no paint.
  tab().imageMainStitchTopLeftX = 1100;
  tab().imageMainStitchTopLeftY = 200;
  frames(8);  // the toolbar fades in
  stroke_at(1, 1);
  EXPECT_TRUE(painted().empty());
}
