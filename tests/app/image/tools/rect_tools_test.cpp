// The crop and select tools through the real controller: drags, grabs,
// moves, the veil, the lift and the drop.
#include "tools_fixture.hpp"

using namespace tavrin;

class RectToolTest : public ToolTest {
 protected:
  // Room point of a position in stitches (not a cell centre).
  void move_to(double sx, double sy) { move(kChartX + sx * 8, kChartY + sy * 8); }
  std::array<int, 4> crop() {
    const auto& t = control.image[0];
    return {t.imageCropStartX, t.imageCropStartY, t.imageCropEndX, t.imageCropEndY};
  }
  std::array<int, 4> selection() {
    const auto& t = control.image[0];
    return {t.imageSelectStartX, t.imageSelectStartY, t.imageSelectEndX, t.imageSelectEndY};
  }
};

TEST_F(RectToolTest, CropDragEndsOnTheNearestGridLine) {
  use(kToolCrop);
  move_to_stitch(3, 3);
  press();
  release();
  EXPECT_EQ(crop(), (std::array<int, 4>{3, 3, 3, 3}));
  EXPECT_EQ(tab().imageCropDim, "w: 1, h: 1");
  EXPECT_EQ(tab().imageCropState, CropState::Settled);
  struct Case {
    double px;
    double start, end;
  } cases[] = {{5.6, 3, 5}, {2.4, 2, 3}, {11.8, 3, 11}};
  for (const Case& c : cases) {
    tab().imageCropState = CropState::Empty;
    move_to(3.5, 3.5);
    press();
    move_to(c.px, 3.5);
    frame();
    release();
    EXPECT_EQ(tab().imageCropStartX, c.start) << c.px;
    EXPECT_EQ(tab().imageCropEndX, c.end) << c.px;
  }
}

TEST_F(RectToolTest, CropEdgeGrabMovesOneAxisAndTheMoveStopsAtTheCorner) {
  use(kToolCrop);
  move_to(2.5, 2.5);
  press();
  move_to(7, 7);
  frame();
  release();
  ASSERT_EQ(crop(), (std::array<int, 4>{2, 2, 6, 6}));
  // The veil is clear exactly over the rectangle.
  EXPECT_EQ(pixel(tab().surfImageCropBlackOverlay, 2, 2) >> 24, 0u);
  EXPECT_EQ(pixel(tab().surfImageCropBlackOverlay, 7, 6) >> 24, 255u);
  // Left edge (screen x 416), halfway down: only the start column follows.
  move(kChartX + 16 + 2, kChartY + 36);
  press();
  move_to(0.4, 9);
  frame();
  release();
  EXPECT_EQ(crop(), (std::array<int, 4>{0, 2, 6, 6}));
  // Grabbed inside and dragged far down and right: stops at the last cells.
  move_to(3.5, 4.5);
  press();
  move(1150, 600);
  frame();
  move_to(11.5, 9.5);
  frame();
  release();
  EXPECT_EQ(crop(), (std::array<int, 4>{5, 5, 11, 9}));
  EXPECT_EQ(pixel(tab().surfImageCropBlackOverlay, 11, 9) >> 24, 0u);
  EXPECT_EQ(pixel(tab().surfImageCropBlackOverlay, 4, 9) >> 24, 255u);
}

TEST_F(RectToolTest, SelectDragsIncludeBothCellsAndClampToTheLayer) {
  use(kToolSelect);
  struct Case {
    double x0, y0, x1, y1;
    std::array<int, 4> want;
  } cases[] = {{4, 4, 4, 4, {4, 4, 4, 4}},
               {6, 5, 2, 1, {2, 1, 6, 5}},
               {2, 1, 6, 5, {2, 1, 6, 5}},
               {9, 7, 40, 30, {9, 7, 11, 9}},
               {2, 2, -5, -5, {0, 0, 2, 2}}};
  for (const Case& c : cases) {
    tab().imageSelectState = SelectState::Empty;
    drag(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(selection(), c.want) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    EXPECT_EQ(tab().imageSelectState, SelectState::Selected);
  }
}

TEST_F(RectToolTest, SelectLiftsTheChosenLayersOnceMovesAndDrops) {
  use(kToolSelect);
  put(tab().surfImageMainStitch, 1, 1, kRed);
  put(tab().surfImageMainStitch, 2, 1, rgba(0, 255, 0, 128));  // half transparent: not carried
  put(tab().surfImagePartialStitch, 3, 3, kBlue);                // in stitch (1, 1)
  tab().imageDrawMainPartialBack = {false, true, false, false};
  drag(1, 1, 2, 2);
  const size_t before = steps();
  // Press inside: the full stitches float; the quarter stitch stays.
  move_to_stitch(1.5, 1.5);
  press();
  EXPECT_EQ(tab().imageSelectState, SelectState::Dragging);
  ASSERT_TRUE(rt::buffer_exists(tab().buffImageSelectMainStitch));
  EXPECT_FALSE(rt::buffer_exists(tab().buffImageSelectPartialStitch));
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 1, 1) >> 24, 0u);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 2, 1) >> 24, 0u);
  EXPECT_EQ(pixel(tab().surfImagePartialStitch, 3, 3), kBlue);
  move_to_stitch(5.5, 4.5);
  frame();
  release();
  EXPECT_EQ(selection(), (std::array<int, 4>{5, 4, 6, 5}));
  // A second press inside moves the same piece, lifting nothing new.
  put(tab().surfImageMainStitch, 6, 5, kGreen);
  move_to_stitch(5.5, 4.5);
  press();
  release();
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 6, 5), kGreen);
  // A corner grab drops the piece where it lies as one step.
  move(kChartX + 5 * 8 + 1, kChartY + 4 * 8 + 1);
  press();
  EXPECT_EQ(tab().imageSelectState, SelectState::Drawing);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 5, 4), kRed);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 6, 4) >> 24, 0u);  // the dropped half-alpha stitch
  EXPECT_EQ(steps(), before + 1);
  release();
  // A press outside ends the selection without another step.
  move_to_stitch(10, 9);
  press();
  release();
  EXPECT_EQ(tab().imageSelectState, SelectState::Empty);
  EXPECT_EQ(steps(), before + 1);
}
