// The line, rectangle and circle tools: their points and runs, and the drag
// through the real controller (colour, hidden layer, release off the chart).
#include "image/tab/tools/shapes.hpp"
#include "tools_fixture.hpp"

using namespace tavrin;

namespace {

// Cells of runs x1, x2, y.
std::set<std::pair<int, int>> run_cells(const std::vector<double>& runs) {
  // Each run is three numbers in a flat list, both ends included, so {0, 2, 1} gives (0, 1), (1,
  // 1) and (2, 1). The set merges cells that runs share, so comparing cells alone can't reveal
  // overlapping runs.
  std::set<std::pair<int, int>> out;
  for (size_t i = 0; i + 2 < runs.size(); i += 3)
    for (double x = runs[i]; x <= runs[i + 1]; ++x) out.insert({static_cast<int>(x), static_cast<int>(runs[i + 2])});
  return out;
}

// Cells from rows of column ranges, each row a list of [from, to] pairs.
std::set<std::pair<int, int>> rows(std::initializer_list<std::initializer_list<std::pair<int, int>>> spec) {
  // The row's place in the list is its y, starting at 0, so expected shapes must have their top
  // row at y = 0.
  std::set<std::pair<int, int>> out;
  int y = 0;
  for (const auto& row : spec) {
    for (const auto& [a, b] : row)
      for (int x = a; x <= b; ++x) out.insert({x, y});
    ++y;
  }
  return out;
}

}  // namespace

// Points are flat x, y pairs compared in order, from the first end to the second. For (0, 0) to
// (5, 2) the exact heights 0, 0.4, 0.8, 1.2, 1.6, 2 round to 0, 0, 1, 1, 2, 2.
TEST(ShapePoints, LineIsBresenhamWithBothEnds) {
  EXPECT_EQ(shape_line_points(0, 0, 5, 2), (std::vector<double>{0, 0, 1, 0, 2, 1, 3, 1, 4, 2, 5, 2}));
  EXPECT_EQ(shape_line_points(3, 3, 3, 3), (std::vector<double>{3, 3}));
  EXPECT_EQ(shape_line_points(2, 0, 0, 2), (std::vector<double>{2, 0, 1, 1, 0, 2}));
}

// An outline 2 wide has no interior, since columns 0 and 1 are both border. The second case passes
// its corners in reverse and still yields the 3x3 ring with only (1, 1) open.
TEST(ShapePoints, RectanglesTwoWideAreSolid) {
  EXPECT_EQ(run_cells(shape_rectangle_runs(0, 0, 1, 3, false)), rows({{{0, 1}}, {{0, 1}}, {{0, 1}}, {{0, 1}}}));
  EXPECT_EQ(run_cells(shape_rectangle_runs(2, 2, 0, 0, false)), rows({{{0, 2}}, {{0, 0}, {2, 2}}, {{0, 2}}}));
  EXPECT_EQ(run_cells(shape_rectangle_runs(0, 0, 2, 2, true)), rows({{{0, 2}}, {{0, 2}}, {{0, 2}}}));
}

TEST(ShapePoints, CircleRunsForBoxes) {
  struct Case {
    int w, h;
    bool filled;
    std::set<std::pair<int, int>> want;
  } cases[] = {
      {5, 5, false, rows({{{1, 3}}, {{0, 0}, {4, 4}}, {{0, 0}, {4, 4}}, {{0, 0}, {4, 4}}, {{1, 3}}})},
      {5, 5, true, rows({{{1, 3}}, {{0, 4}}, {{0, 4}}, {{0, 4}}, {{1, 3}}})},
      {3, 3, false, rows({{{0, 2}}, {{0, 0}, {2, 2}}, {{0, 2}}})},
      {1, 1, false, rows({{{0, 0}}})},
      {2, 2, false, rows({{{0, 1}}, {{0, 1}}})},
      {6, 3, false, rows({{{1, 4}}, {{0, 0}, {5, 5}}, {{1, 4}}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.filled ? " filled" : " outline"));
    // The box is w by h cells, but the function takes inclusive corners, hence the - 1. The size
    // check below limits the list to two runs of three numbers per row, 30 numbers for 5x5, which
    // catches repeated runs that the cell set would hide.
    EXPECT_EQ(run_cells(shape_circle_runs(0, 0, c.w - 1, c.h - 1, c.filled)), c.want);
    // At most two runs a row.
    EXPECT_LE(shape_circle_runs(0, 0, c.w - 1, c.h - 1, c.filled).size(), static_cast<size_t>(6 * c.h));
  }
}

class ShapeToolTest : public ToolTest {};

// Brush size widens only the line here: size 3 at (4, 4) covers 3 to 5 on both axes, while the
// rectangle and circle still paint a single stitch.
TEST_F(ShapeToolTest, OneStitchClickPaintsOneBrushSquareOrStitch) {
  struct Case {
    int tool;
    double size;
    Cells want;
  } cases[] = {{kToolLine, 1, box(4, 4, 4, 4)},
               {kToolLine, 3, box(3, 3, 5, 5)},
               {kToolRectangle, 3, box(4, 4, 4, 4)},
               {kToolCircle, 3, box(4, 4, 4, 4)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    // Each case needs an empty layer, or cells painted by the case before would count as its
    // result.
    tab().surfImageMainStitch = filled(12, 10, kNone);
    use(c.tool);
    tab().imageDrawSize = static_cast<int>(c.size);
    const size_t before = steps();
    move_to_stitch(4, 4);
    press();
    release();
    EXPECT_EQ(stitched(tab().surfImageMainStitch), c.want);
    EXPECT_EQ(steps(), before + 1);
  }
}

TEST_F(ShapeToolTest, ColourIsTakenAtTheStartOfTheDrag) {
  use(kToolRectangle);
  tab().imageToolTypeRectangleMode = ShapeFill::Filled;
  move_to_stitch(1, 1);
  press(2);
  // Changing the right colour to green in mid-drag must not reach the shape, which still comes out
  // blue below.
  tab().imageColorRectangleRight = 0x00FF00;
  move_to_stitch(3, 2);
  frame();
  // The preview is drawn on screen only.
  EXPECT_TRUE(stitched(tab().surfImageMainStitch).empty());
  release(2);
  EXPECT_EQ(stitched(tab().surfImageMainStitch), box(1, 1, 3, 2));
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 2, 2), kBlue);
}

// Layer visibility is tested when the drag starts. Hiding the layer after the press therefore
// doesn't cancel the line, which still paints columns 0 to 2.
TEST_F(ShapeToolTest, HiddenFullLayerStartsNothingButAStartedDragFinishes) {
  use(kToolLine);
  tab().imageToggleMainStitch = false;
  const size_t before = steps();
  drag(0, 0, 5, 0);
  EXPECT_TRUE(stitched(tab().surfImageMainStitch).empty());
  EXPECT_EQ(steps(), before);
  tab().imageToggleMainStitch = true;
  move_to_stitch(0, 0);
  press();
  tab().imageToggleMainStitch = false;
  move_to_stitch(2, 0);
  frame();
  release();
  EXPECT_EQ(stitched(tab().surfImageMainStitch), box(0, 0, 2, 0));
}

TEST_F(ShapeToolTest, ReleaseOffTheChartOrWithQPaintsTheLastPreviewOnce) {
  use(kToolLine);
  const size_t before = steps();
  move_to_stitch(0, 0);
  press();
  move_to_stitch(3, 0);
  frame();
  // The pointer leaves after a frame at (3, 0), so that last preview is what the release commits,
  // as one undo step.
  move(1150, 600);  // off the chart
  frame();
  release();
  EXPECT_EQ(stitched(tab().surfImageMainStitch), box(0, 0, 3, 0));
  EXPECT_EQ(steps(), before + 1);
  EXPECT_EQ(tab().imageLineState, ShapeState::Waiting);
  // The next press starts a new shape, not the old one.
  drag(6, 6, 6, 7);
  // Had the old start (0, 0) survived, a diagonal to the press at (6, 6) would cross (5, 5).
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 5, 5), kNone);
  EXPECT_EQ(steps(), before + 2);
  // Q held at the release.
  move_to_stitch(9, 9);
  press();
  rt::headless::key_down('Q');
  move_to_stitch(11, 9);
  frame();
  release();
  rt::headless::key_up('Q');
  // One more frame after Q is let go gives a leftover shape the chance to paint again; the step
  // count below shows that it doesn't.
  frame();
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 9, 9), kRed);
  EXPECT_EQ(tab().imageLineState, ShapeState::Waiting);
  EXPECT_EQ(steps(), before + 3);
}
