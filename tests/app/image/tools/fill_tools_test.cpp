// Fill, replace colour and the dropper through the real controller: the
// layer under the pointer, the release colour and the recent colours.
#include "rt/ds.hpp"
#include "tools_fixture.hpp"

using namespace tavrin;

class FillToolTest : public ToolTest {
 protected:
  void click_stitch(double x, double y, int button = 1) {
    move_to_stitch(x, y);
    press(button);
    release(button);
  }
};

TEST_F(FillToolTest, FillActsOnTheLayerUnderThePointer) {
  use(kToolFill);
  // A green full-stitch block (0,0)-(2,2) with a quarter stitch over (1,1)'s
  // top-left quarter; everything else empty.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) put(tab().surfImageMainStitch, x, y, kGreen);
  put(tab().surfImagePartialStitch, 2, 2, kGreen);
  // On the quarter stitch: only the quarter layer changes.
  move(kChartX + 8 + 2, kChartY + 8 + 2);
  press();
  release();
  EXPECT_EQ(pixel(tab().surfImagePartialStitch, 2, 2), kRed);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 1, 1), kGreen);
  // On a full stitch: the connected block, right button's colour.
  click_stitch(0, 0, 2);
  EXPECT_EQ(stitched(tab().surfImageMainStitch), box(0, 0, 2, 2));
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 2, 1), kBlue);
  // On nothing (layer -1): the empty area of the full-stitch layer.
  const size_t before = steps();
  click_stitch(8, 8);
  EXPECT_EQ(stitched(tab().surfImageMainStitch).size(), 120u);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 11, 9), kRed);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 1, 1), kBlue);
  EXPECT_EQ(steps(), before + 1);
}

TEST_F(FillToolTest, ReplaceRecoloursTheLayerAndNeedsAShownLayer) {
  use(kToolReplaceColour);
  put(tab().surfImageMainStitch, 0, 0, kGreen);
  put(tab().surfImageMainStitch, 5, 5, kGreen);
  click_stitch(5, 5);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 0, 0), kRed);
  // On an empty stitch of the shown full-stitch layer: every empty cell.
  click_stitch(7, 7, 2);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 11, 0), kBlue);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 0, 0), kRed);
  // With no layer shown nothing happens.
  tab().imageToggleMainStitch = tab().imageTogglePartialStitch = tab().imageToggleBackStitch = false;
  const size_t before = steps();
  click_stitch(0, 0, 2);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 0, 0), kRed);
  EXPECT_EQ(steps(), before);
}

TEST_F(FillToolTest, DropperFollowsTheDragAndOffersTheLastColourOnce) {
  use(kToolDropper);
  put(tab().surfImageMainStitch, 1, 1, rgba(1, 2, 3));
  put(tab().surfImageMainStitch, 2, 1, rgba(4, 5, 6));
  const rt::DsList list = tab().listDropperColors;
  move_to_stitch(1, 1);
  press();
  EXPECT_EQ(tab().imageColorRectangleLeft, 0x030201);
  move_to_stitch(2, 1);
  frame();
  EXPECT_EQ(tab().imageColorRectangleLeft, 0x060504);
  release();
  ASSERT_EQ(rt::ds_list_size(list), 20);
  EXPECT_EQ(rt::as_number(rt::ds_list_find_value(list, 0)), 0x060504);
  EXPECT_EQ(rt::as_number(rt::ds_list_find_value(list, 1)), 0);  // the old front
  EXPECT_FALSE(control.imageState.imageDropperCanAddCol);
  // Again on the same colour: already first, the list stays.
  click_stitch(2, 1);
  EXPECT_EQ(rt::as_number(rt::ds_list_find_value(list, 1)), 0);
  // A colour at place 9 stays where it is; one at place 10 is offered.
  struct Case {
    int64_t at;
    bool moves;
  } cases[] = {{9, false}, {10, true}};
  for (const Case& c : cases) {
    const double v = rt::as_number(rt::ds_list_find_value(list, c.at));
    const uint32_t r = static_cast<uint32_t>(v) & 0xFF, g = (static_cast<uint32_t>(v) >> 8) & 0xFF,
                   b = (static_cast<uint32_t>(v) >> 16) & 0xFF;
    put(tab().surfImageMainStitch, 4, 4, rgba(r, g, b));
    click_stitch(4, 4, 2);
    EXPECT_EQ(tab().imageColorRectangleRight, v);
    EXPECT_EQ(rt::as_number(rt::ds_list_find_value(list, 0)) == v, c.moves) << c.at;
    EXPECT_EQ(rt::ds_list_size(list), 20);
  }
  // Over an empty spot nothing is picked.
  const double left = tab().imageColorRectangleLeft;
  click_stitch(9, 9);
  EXPECT_EQ(tab().imageColorRectangleLeft, left);
}
