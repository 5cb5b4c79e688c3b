// The eraser, deconfetti and the magnifier through the real controller.
#include "tools_fixture.hpp"

using namespace tavrin;

class BrushToolTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    tab().surfImageMainStitch = filled(12, 10, kGreen);
  }
  void stroke(double x, double y, int button = 1) {
    move_to_stitch(x, y);
    press(button);
    release(button);
  }
};

TEST_F(BrushToolTest, SizeOneAllLayersErasesOnlyTheLayerTheStrokeBeganOn) {
  use(kToolEraser);
  tab().imageDrawMainPartialBack = {true, false, false, false};
  // A back stitch pixel at the centre of stitch (2, 2) (8 px per stitch).
  put(tab().surfImageBackStitch, 20, 20, kRed);
  put(tab().surfImageBackStitch, 28, 20, kRed);  // the centre of stitch (3, 2)
  const size_t before = steps();
  move_to_stitch(2, 2);
  press();
  EXPECT_EQ(control.imageState.imageEraseLayer, kLayerBack);
  EXPECT_EQ(pixel(tab().surfImageBackStitch, 20, 20) >> 24, 0u);
  move_to_stitch(1, 2);  // a full stitch only: skipped
  frame();
  move_to_stitch(3, 2);
  frame();
  release();
  EXPECT_EQ(pixel(tab().surfImageBackStitch, 28, 20) >> 24, 0u);
  EXPECT_EQ(stitched(tab().surfImageMainStitch).size(), 120u);
  EXPECT_EQ(steps(), before + 1);
  // A press on empty canvas keeps the stroke's layer.
  tab().surfImageMainStitch = filled(12, 10, kNone);
  put(tab().surfImageBackStitch, 44, 20, kRed);  // stitch (5, 2)
  move_to_stitch(8, 8);
  press();
  move_to_stitch(5, 2);
  frame();
  release();
  EXPECT_EQ(control.imageState.imageEraseLayer, kLayerBack);
  EXPECT_EQ(pixel(tab().surfImageBackStitch, 44, 20) >> 24, 0u);
}

TEST_F(BrushToolTest, SizeTwoCentresOnThePointerAndHiddenLayersStay) {
  use(kToolEraser);
  tab().imageDrawSize = 2;
  // Just right of and below the centre of stitch (4, 4): the square covers
  // the stitch and its neighbours right and below.
  move(kChartX + 4 * 8 + 5, kChartY + 4 * 8 + 5);
  press();
  release();
  Cells want = box(0, 0, 11, 9);
  for (auto cell : box(4, 4, 5, 5)) want.erase(cell);
  EXPECT_EQ(stitched(tab().surfImageMainStitch), want);
  // The full-stitch layer hidden: nothing erased, no step.
  tab().surfImageMainStitch = filled(12, 10, kGreen);
  tab().imageToggleMainStitch = false;
  const size_t before = steps();
  stroke(8, 8);
  EXPECT_EQ(stitched(tab().surfImageMainStitch).size(), 120u);
  EXPECT_EQ(steps(), before);
}

TEST_F(BrushToolTest, DeconfettiCleansTheBrushRectanglePerLayerAndWorksWithQ) {
  use(kToolDeconfetti);
  tab().imageDrawMainPartialBack = {true, false, false, false};
  // One lone red stitch in green: deconfetti takes the neighbours' colour.
  struct Case {
    double size;
    int x, y;  // a stitch inside the brush of the pointer at (5, 5)
    int outX, outY;  // a lone stitch just outside it
  } cases[] = {{1, 5, 5, 6, 5}, {2, 6, 6, 4, 5}, {3, 4, 6, 7, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    tab().surfImageMainStitch = filled(12, 10, kGreen);
    put(tab().surfImageMainStitch, c.x, c.y, kRed);
    put(tab().surfImageMainStitch, c.outX, c.outY, kRed);
    tab().imageDrawSize = static_cast<int>(c.size);
    const size_t before = steps();
    rt::headless::key_down('Q');
    stroke(5, 5);
    rt::headless::key_up('Q');
    EXPECT_EQ(pixel(tab().surfImageMainStitch, c.x, c.y), kGreen);
    EXPECT_EQ(pixel(tab().surfImageMainStitch, c.outX, c.outY), kRed);
    EXPECT_EQ(steps(), before + 1);
  }
}

TEST_F(BrushToolTest, MagnifierShowsCellColourAndThread) {
  use(kToolMagnifier);
  const auto texts = [] {
    std::vector<std::string> out;
    for (const auto& d : rt::gfx::recorder_calls())
      if (!d.text.empty()) out.push_back(d.text);
    return out;
  };
  const auto has = [&](const std::string& s) {
    for (const auto& t : texts())
      if (t.find(s) != std::string::npos) return true;
    return false;
  };
  put(tab().surfImageMainStitch, 3, 2, rgba(0x12, 0xAB, 0x0C));
  move_to_stitch(3, 2);
  frame();
  EXPECT_TRUE(has("x: 3, y: 2"));
  EXPECT_TRUE(has("Color: $12AB0C"));
  EXPECT_TRUE(has("DMC: N/A"));
  tab().surfImageMainStitch = filled(12, 10, kNone);
  frame();
  EXPECT_TRUE(has("Color: N/A"));
}
