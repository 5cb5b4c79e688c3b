// The Capture Chart wizard's two pages, its preview and the capture tool on
// the captured grid.
#include "api/grid.h"
#include "capture/capture_tab.hpp"
#include "chart_fixture.hpp"
#include "dialogs/kinds.hpp"
#include "ext/grid.hpp"
#include "image/tab/capture/capture_texts.hpp"
#include "image/tab/tools/capture_tool.hpp"
#include "image/tools.hpp"
#include "lib/buffers.hpp"

using namespace tavrin;

namespace {

// Counts the grid estimates and fails them.
struct FakeEstimate {
  // The binding takes a plain function pointer, so the counter has to be static. It therefore
  // carries over between tests, and SetUp zeroes it.
  static inline int calls = 0;
  static double run(void*) {
    ++calls;
    return 0;
  }
};

// Top-left corners of the pills (their labels start a margin inside).
struct At {
  double x, y;
};
// Each x is counted back from the view's right edge at 1200 and each y from its top at 124 or its
// bottom at 640, then moved 12 and 8 pixels into the pill. kNext comes to (1156, 612).
constexpr At kNext{1200 - 56 + 12, 124 + 516 - 36 + 8};
constexpr At kEntireBorder{1200 - 119 + 12, 124 + 170 + 8};
constexpr At kEstimateBorder{1200 - 137 + 12, 124 + 214 + 8};
constexpr At kReset1{1200 - 60 + 12, 124 + 258 + 8};
constexpr At kPrevious{1200 - 81 + 12, 124 + 516 - 79 + 8};

}  // namespace

class CaptureTest : public ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    FakeEstimate::calls = 0;
    ext_estimate_grid_image.bind(&FakeEstimate::run);
    make_chart(40, 30, 1);
    tab().surfImageMainStitch = rt::surface_create(40, 30);
    tab().imageToggleCapture = true;
    tab().imageToolTypeIndex = kToolCapture;
  }
  void TearDown() override {
    ext_estimate_grid_image.bind(nullptr);
    ChartTest::TearDown();
  }
  // Slot 0 matches the tab index the chart fixture selects, so this and tab() belong to the same
  // project.
  CaptureTab& cap() { return control.capture[0]; }
  void click_pill(At a) { click_at(a.x, a.y); }
  // Both corners are inclusive: (0, 0, 39, 29) is the whole 40 x 30 picture. The step becomes
  // Settled, so a test that wants another step must set it after this call.
  void rectangle(int x1, int y1, int x2, int y2) {
    tab().imageCaptureState = CaptureStep::Settled;
    tab().imageCaptureStartX = x1, tab().imageCaptureStartY = y1;
    tab().imageCaptureEndX = x2, tab().imageCaptureEndY = y2;
  }
  // The grid step on a 40 x 30 capture picture, cell indices all `index`.
  void grid_step(bool backStitchMode, int32_t index) {
    rectangle(0, 0, 39, 29);
    // Replaces the Settled step that rectangle() has just set.
    tab().imageCaptureState = CaptureStep::Grid;
    tab().imageCaptureStitchWidth = 40;
    tab().imageCaptureStitchHeight = 30;
    // The first two values are the cell counts, 10 across and 6 down; the sizes of the cell
    // buffers and previews in the tests below follow from them.
    tab().imageCaptureGridCellValue = {10, 6, 0.25, 0.13};
    cap().imageToggleCaptureDmcBackStitchesMode = backStitchMode;
    cap().surfImageCaptureStitch = rt::surface_create(40, 30);
    cap().buffImageCaptureStitch = rt::buffer_create(40 * 30 * 4, rt::buffer_fixed, 1);
    for (auto* b : {&cap().buffImageCaptureCellIndexXStitch, &cap().buffImageCaptureCellIndexYStitch}) {
      *b = rt::buffer_create(40 * 30 * 4, rt::buffer_fixed, 1);
      // Every picture pixel gets the same index in both directions, so hovering anywhere finds the
      // same cell. The hover test later refills these with -1 for a grid line and -2 for a
      // highlighted back stitch.
      rt::buffer_fill(*b, 0, rt::buffer_s32, index, 40 * 30 * 4);
    }
  }
  // At zoom 1 a picture pixel is 4 room pixels wide, and the 2 aims at its centre: pixel (5, 5) is
  // at (422, 222).
  void over_picture(double x, double y) { move(kChartX + 4 * x + 2, kChartY + 4 * y + 2); }
  int kind() { return dialog() ? dialog()->messageBoxIndex : -1; }
  std::string dialog_text() { return dialog() ? dialog()->displayedText : ""; }
};

// 1 and 500 are both accepted and lead to the border question, while 0 and 501 are refused. The
// last row breaks both limits, 0 across and 501 down, and must report the small one.
TEST_F(CaptureTest, NextChecksTheCountsLessThanFirst) {
  struct Case {
    double across, down;
    int kind;
    const char* text;
  } cases[] = {
      {0, 5, messageBoxSizeOutOfRange, kCountTooSmallText},   {1, 1, messageBoxVerifyBorders, kVerifyBordersText},
      {500, 500, messageBoxVerifyBorders, kVerifyBordersText}, {501, 5, messageBoxSizeOutOfRange, kCountTooLargeText},
      {0, 501, messageBoxSizeOutOfRange, kCountTooSmallText},
  };
  rectangle(2, 2, 20, 20);
  for (const Case& k : cases) {
    tab().imageCaptureGridCellValue[0] = k.across;
    tab().imageCaptureGridCellValue[1] = k.down;
    click_pill(kNext);
    EXPECT_EQ(kind(), k.kind) << k.across << " x " << k.down;
    EXPECT_EQ(dialog_text(), k.text) << k.across << " x " << k.down;
    // Closed before the next row, so kind() and dialog_text() cannot read the previous answer.
    close_dialogs();
    // The question alone does not move the wizard on; the step stays Settled in every row.
    EXPECT_EQ(tab().imageCaptureState, CaptureStep::Settled);
  }
}

TEST_F(CaptureTest, EntireBorderIsDisabledAtFullSizeAndNoBorderAsksKind42) {
  rectangle(0, 0, 39, 29);
  // A working pill would change Start to Settled, so finding Start again after the click shows
  // that it was disabled.
  tab().imageCaptureState = CaptureStep::Start;
  click_pill(kEntireBorder);
  EXPECT_EQ(tab().imageCaptureState, CaptureStep::Start);
  rectangle(3, 3, 9, 9);
  click_pill(kEntireBorder);
  EXPECT_EQ(tab().imageCaptureState, CaptureStep::Settled);
  EXPECT_EQ(tab().imageCaptureEndX, 39);
  // The sizes include both end pixels, so 0 to 39 reads as 40.
  EXPECT_EQ(tab().imageCaptureDim, "w: 40, h: 30");
  // A plain picture: nothing stands out.
  click_pill(kEstimateBorder);
  EXPECT_EQ(kind(), messageBoxNoBorders);
  EXPECT_EQ(dialog_text(), kNoBordersText);
}

TEST_F(CaptureTest, ResetWaitsForAConfidence) {
  rectangle(3, 3, 9, 9);
  tab().imageCaptureGridCellValue[0] = 7;
  click_pill(kReset1);
  // No confidence has been set yet, so the first click must leave the rectangle alone. The 0.4 set
  // next is enough to enable the pill.
  EXPECT_EQ(tab().imageCaptureStartX, 3);
  tab().imageCaptureEstHeightConfidence = 0.4;
  click_pill(kReset1);
  // -1 marks that there is no rectangle; the cell counts go back to 0 in the same reset.
  EXPECT_EQ(tab().imageCaptureStartX, -1);
  EXPECT_EQ(tab().imageCaptureState, CaptureStep::Start);
  EXPECT_EQ(tab().imageCaptureGridCellValue[0], 0);
}

TEST_F(CaptureTest, DmcModeMovesTheRowsAndLeavingItAsks) {
  grid_step(true, 0);
  // Finds the height of the "Grid" label in the last recorded frame, or -1 if it was not drawn. A
  // frame has to run after each mode change before this is asked.
  const auto grid_label_y = [&] {
    for (const auto& d : drawn("draw_text_colour"))
      if (d.text == "Grid") return d.args[1];
    return -1.0;
  };
  frame();
  EXPECT_EQ(grid_label_y(), T + 145 + 2);
  // "DMC Mode" pill at R - 143 in back-stitch mode: entering asks nothing.
  click_at(R - 143 + 12, T + 63 + 8);
  EXPECT_EQ(kind(), -1);
  EXPECT_FALSE(cap().imageToggleCaptureDmcBackStitchesMode);
  EXPECT_TRUE(tab().imageToggleCaptureDmcStitches);
  frame();
  // The rows now sit 50 pixels lower, so the label moves from y = 271 to 321.
  EXPECT_EQ(grid_label_y(), T + 145 + 50 + 2);
  // Leaving it asks (kind 34), the pill now 43 pixels to the right.
  click_at(R - 100 + 12, T + 63 + 8);
  EXPECT_EQ(kind(), messageBoxLeaveBackStitchMode);
}

TEST_F(CaptureTest, PreviewTakesTheGrabToolAndMakesTheRowsInert) {
  grid_step(true, 0);
  const double boxY = T + 220 + 1 + 9;
  // Hits the preview box, which stays live while the preview is on; the same point is clicked
  // again below to switch it off and get the capture tool back.
  click_at(R - 101 + 7 + 9, boxY);
  EXPECT_TRUE(tab().imageToggleCapturePreview);
  EXPECT_EQ(tab().imageToolTypeIndex, kToolGrab);
  // Kept so that the click on the Grid row can be shown to change nothing, whichever way the
  // overlay was set.
  const bool grid = tab().imageToggleCaptureBlueOverlay;
  click_at(R - 74 + 7 + 9, T + 145 + 1 + 9);
  EXPECT_EQ(tab().imageToggleCaptureBlueOverlay, grid);
  click_at(R - 56 + 12, T + 107 + 8);  // Reset: disabled
  EXPECT_EQ(kind(), -1);
  click_at(R - 101 + 7 + 9, boxY);
  EXPECT_FALSE(tab().imageToggleCapturePreview);
  EXPECT_EQ(tab().imageToolTypeIndex, kToolCapture);
}

TEST_F(CaptureTest, PreviousKeepsTheRectangleAndCounts) {
  grid_step(true, 0);
  rectangle(4, 5, 30, 25);
  // rectangle() left the step at Settled, which is also the expected result, so without this line
  // the check after the click would prove nothing.
  tab().imageCaptureState = CaptureStep::Grid;
  click_pill(kPrevious);
  EXPECT_EQ(tab().imageCaptureState, CaptureStep::Settled);
  EXPECT_EQ(tab().imageCaptureStartX, 4);
  EXPECT_EQ(tab().imageCaptureEndY, 25);
  EXPECT_EQ(tab().imageCaptureGridCellValue[0], 10);
  // Going back frees the captured picture, while the rectangle and the counts it was made from are
  // kept.
  EXPECT_FALSE(rt::surface_exists(cap().surfImageCaptureStitch));
}

TEST_F(CaptureTest, RectangleStepVeilsThePictureAndOutlinesTheEndPixel) {
  rectangle(5, 5, 5, 5);
  // Made by hand so that its id is known and the veil can be picked out among the recorded surface
  // draws.
  cap().surfImageCaptureBlackOverlay = rt::surface_create(40, 30);
  frame();
  bool veil = false, outline = false;
  for (const auto& d : drawn("draw_surface_ext"))
    if (d.args[0] == cap().surfImageCaptureBlackOverlay.get().id && d.args.back() == 0.75) veil = true;
  // Pixel 5 spans 400 + 20 to 400 + 24 across, and 255 is red. Start and end are the same pixel
  // here, so the outline is one picture pixel wide.
  for (const auto& d : drawn("draw_rectangle_colour"))
    if (d.args[0] == kChartX + 20 && d.args[2] == kChartX + 24 && d.args[4] == 255) outline = true;
  EXPECT_TRUE(veil);
  EXPECT_TRUE(outline);
}

TEST_F(CaptureTest, GridStepLabelsAndBuffersOfTheWrongSizeAreNotCopied) {
  grid_step(true, 0);
  frame();
  EXPECT_TRUE(drew_text("40px") && drew_text("30px"));
  tab().imageToggleCapturePreview = true;
  // 216 bytes where 10 x 6 cells need 240. Copying it would read past its end, so the surface must
  // stay missing.
  cap().buffImageCapturePreviewMainStitch = rt::buffer_create(9 * 6 * 4, rt::buffer_fixed, 1);  // not 10 x 6
  frame();
  EXPECT_TRUE(drew_text("10px") && drew_text("6px"));
  EXPECT_FALSE(rt::surface_exists(cap().surfImageCapturePreviewMainStitch));
  // The back preview is drawn again from the segments instead.
  EXPECT_TRUE(rt::surface_exists(cap().surfImageCapturePreviewBackStitch));
  // The back-stitch preview has 8 pixels to a cell, so 10 cells across make it 80 wide.
  EXPECT_EQ(rt::surface_get_width(cap().surfImageCapturePreviewBackStitch), 80);
  // A larger fabric is reused.
  tab().surfImageBackgroundStitch = rt::surface_create(100, 100);
  // A surface made anew would get its own id, so the same id after the frame shows that the 100 x
  // 100 fabric was kept.
  const int id = tab().surfImageBackgroundStitch.get().id;
  frame();
  EXPECT_EQ(tab().surfImageBackgroundStitch.get().id, id);
}

TEST_F(CaptureTest, LostOverlaysWaitForAGoodEstimate) {
  grid_step(true, 0);
  cap().buffImageCaptureBlueOverlayStitch = rt::buffer_create(40 * 30 * 4, rt::buffer_fixed, 1);
  // The buffer exists but its surface does not, as after a lost surface. While the last estimate
  // counts as failed the surface is not made again; once the flag is true, the next frame does it.
  cap().imageCaptureEstimateGridSuccess = false;
  frame();
  EXPECT_FALSE(rt::surface_exists(cap().surfImageCaptureBlueOverlayStitch));
  cap().imageCaptureEstimateGridSuccess = true;
  frame();
  EXPECT_TRUE(rt::surface_exists(cap().surfImageCaptureBlueOverlayStitch));
}

TEST_F(CaptureTest, StillRightHoldAsksOnceOnThe31stFrameAndAMoveNever) {
  grid_step(true, 0);
  over_picture(10, 10);
  frame();
  rt::headless::mouse_down(2);
  // This frame takes the press and is not part of the hold. The 30 frames after it must stay
  // silent, and the one after those asks.
  frame();  // the press
  for (int i = 0; i < 30; ++i) {
    frame();
    EXPECT_EQ(kind(), -1) << i;
  }
  frame();
  EXPECT_EQ(kind(), messageBoxDeleteBackStitches);
  // The button is released and a frame run before the second hold, so that it starts as a new
  // press with its own count.
  rt::headless::mouse_up(2);
  close_dialogs();
  frame();
  // Moved: the red rectangle, no question.
  rt::headless::mouse_down(2);
  frame();
  over_picture(14, 12);
  // 40 frames is well past the 31 at which a still pointer asks, so silence here comes from the
  // move.
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_EQ(kind(), -1);
  bool red = false;
  for (const auto& d : drawn("draw_rectangle_colour"))
    if (d.args[4] == 255 && d.alpha == 0.5) red = true;
  EXPECT_TRUE(red);
  // Read just before the release, so earlier estimates, such as the one from the first hold, do
  // not count.
  const int before = FakeEstimate::calls;
  rt::headless::mouse_up(2);
  frame();
  EXPECT_EQ(FakeEstimate::calls, before + 1);  // every right release estimates
}

TEST_F(CaptureTest, CtrlTraceOfThreePointsEstimatesOnceAndOnePointNothing) {
  grid_step(true, 0);
  for (int points : {3, 1}) {
    FakeEstimate::calls = 0;
    rt::headless::key_down(rt::vk_control);
    for (int i = 0; i < points; ++i) {
      // Puts the points at columns 5, 10 and 15 of row 10, each clicked while Ctrl is held.
      over_picture(5 + 5 * i, 10);
      frame();
      click();
    }
    ASSERT_TRUE(rt::ds_exists(cap().listCaptureLine));
    // The list is flat, with x and y as separate entries, so three points make 6.
    EXPECT_EQ(rt::ds_list_size(cap().listCaptureLine), 2 * points);
    EXPECT_EQ(FakeEstimate::calls, 0);
    // Releasing Ctrl is what ends the trace. Two points or more are estimated once, a single point
    // is dropped, and the list is emptied either way.
    rt::headless::key_up(rt::vk_control);
    frame();
    EXPECT_EQ(FakeEstimate::calls, points >= 2 ? 1 : 0) << points;
    EXPECT_EQ(rt::ds_list_size(cap().listCaptureLine), 0);
  }
}

TEST_F(CaptureTest, LabelShowsFillAllWithShiftAndCtrl) {
  grid_step(true, 0);
  over_picture(5, 5);
  rt::headless::key_down(rt::vk_shift);
  rt::headless::key_down(rt::vk_control);
  frame();
  EXPECT_TRUE(drew_text("Fill All"));
  // Ctrl stays down, so the label has to fall back from the combined mode to the one for Ctrl
  // alone.
  rt::headless::key_up(rt::vk_shift);
  frame();
  EXPECT_TRUE(drew_text("Trace"));
  rt::headless::key_up(rt::vk_control);
}

TEST_F(CaptureTest, DmcHoverMakesTheEmptyGridAndClicksAreRefusedOnGridLines) {
  // Index 2 puts every pixel in cell (2, 2), the cell given a colour further down.
  grid_step(false, 2);
  over_picture(5, 5);
  frame();
  ASSERT_TRUE(rt::buffer_exists(cap().buffImageCaptureDmcStitches));
  EXPECT_EQ(rt::buffer_get_size(cap().buffImageCaptureDmcStitches), 10 * 6 * 4);
  // Reads the last cell, column 9 of row 5 with 10 cells to a row, to show that the fill with -1
  // reaches the end of the grid.
  EXPECT_EQ(buffer_read_xy_signed(cap().buffImageCaptureDmcStitches, 9, 5, 10), -1);
  EXPECT_TRUE(drew_text("Not Set"));
  // An Ecru cell: its name and cell text in one box.
  const double ecru = rt::as_number(rt::ds_map_find_value(control.catalogue.mapDmcNamesToColors, "ECRU"));
  // Cells hold signed 32-bit values, so the opaque colour is cast to int32_t first and stored as a
  // negative number.
  buffer_write_xy_signed(cap().buffImageCaptureDmcStitches, 2, 2, 10,
                         static_cast<double>(static_cast<int32_t>(0xFF000000u | static_cast<uint32_t>(ecru))));
  frame();
  EXPECT_TRUE(drew_text("Ecru"));
  EXPECT_FALSE(drew_text("Not Set"));
  // Grid lines.
  for (auto* b : {&cap().buffImageCaptureCellIndexXStitch, &cap().buffImageCaptureCellIndexYStitch})
    rt::buffer_fill(*b, 0, rt::buffer_s32, -1, 40 * 30 * 4);
  click();
  EXPECT_EQ(control.ui.toastMessage, kCannotColourGridText);
  EXPECT_EQ(kind(), -1);
  // A highlighted back stitch opens the picker with the tag and the pixel.
  for (auto* b : {&cap().buffImageCaptureCellIndexXStitch, &cap().buffImageCaptureCellIndexYStitch})
    rt::buffer_fill(*b, 0, rt::buffer_s32, -2, 40 * 30 * 4);
  click();
  EXPECT_TRUE(cap().imageCaptureTagCellBackStitch);
  EXPECT_EQ(cap().imageCapturePaintBackStitchX, 5);
  EXPECT_EQ(cap().imageCapturePaintBackStitchY, 5);
  EXPECT_NE(kind(), -1);
}

TEST_F(CaptureTest, SteppersStopAtZeroAndHaveNoTop) {
  rectangle(3, 3, 9, 9);
  // 1 needs one click to reach 0, and the second must leave it there. 600 is already above the 500
  // that Next accepts and still goes up: the upper limit is checked by Next, not by the stepper.
  tab().imageCaptureGridCellValue = {1, 600, 0, 0};
  click_at(R - 135 + 12, T + 79 + 12);  // width down
  click_at(R - 135 + 12, T + 79 + 12);
  EXPECT_EQ(tab().imageCaptureGridCellValue[0], 0);
  click_at(R - 43 + 12, T + 79 + 51 + 12);  // height up
  EXPECT_EQ(tab().imageCaptureGridCellValue[1], 601);
}

namespace {
// Screen point of picture pixel (x, y) at zoom 1: its centre, or a corner.
constexpr double px(double x) { return 400 + 4 * x + 2; }
constexpr double py(double y) { return 200 + 4 * y + 2; }
}  // namespace

class CaptureRectangleTest : public CaptureTest {
 protected:
  // A frame runs after every event so that hover, press, move and release are each seen in a step
  // of their own. Merged into one, a drag could pass for a click.
  void drag_to(double x1, double y1, double x2, double y2) {
    move(x1, y1);
    frame();
    rt::headless::mouse_down(1);
    frame();
    move(x2, y2);
    frame();
    rt::headless::mouse_up(1);
    frame();
  }
};

TEST_F(CaptureRectangleTest, ADragEndingOnItsOriginIsOneByOne) {
  tab().imageCaptureState = CaptureStep::Start;
  drag_to(px(5), py(5), px(5), py(5));
  EXPECT_EQ(tab().imageCaptureState, CaptureStep::Settled);
  EXPECT_EQ(tab().imageCaptureStartX, 5);
  EXPECT_EQ(tab().imageCaptureEndX, 5);
  EXPECT_EQ(tab().imageCaptureDim, "w: 1, h: 1");
  EXPECT_EQ(tab().imageCaptureStitchWidth, 1);
  // Dragged up and left: start and end in order.
  tab().imageCaptureState = CaptureStep::Start;
  drag_to(px(20), py(20), px(10), py(12));
  EXPECT_EQ(tab().imageCaptureStartX, 10);
  EXPECT_EQ(tab().imageCaptureStartY, 12);
  EXPECT_EQ(tab().imageCaptureEndX, 20);
  EXPECT_EQ(tab().imageCaptureEndY, 20);
  // From (20, 20) to (10, 12) the corners are sorted, then counted inclusively: 20 - 10 + 1 = 11
  // and 20 - 12 + 1 = 9.
  EXPECT_EQ(tab().imageCaptureDim, "w: 11, h: 9");
}

TEST(CaptureSizeBox, SidesOfThePointerAndTheViewEdges) {
  struct Case {
    bool left, above;
    double mouseY;
    double x, y;
  } cases[] = {{false, false, 300, 0, 0}, {true, true, 300, 1, 1}, {true, true, 124 + 20, 1, 0},
               {false, false, 124 + 516 - 20, 0, 1}, {false, true, 124 + 516 - 20, 0, 1}};
  for (const Case& k : cases) {
    // The x flip follows the left flag alone. The y flip follows the above flag except near the
    // view's edges: 20 pixels from the top it is 0, and 20 from the bottom it is 1, whatever the
    // flag says.
    const CaptureBoxFlip f = capture_box_flip(k.left, k.above, k.mouseY, 124, 516);
    EXPECT_EQ(f.x, k.x) << k.mouseY;
    EXPECT_EQ(f.y, k.y) << k.mouseY;
  }
}

TEST_F(CaptureRectangleTest, EdgeMovesOneAxisCornerWinsAndAMoveStopsAtTheBorder) {
  rectangle(5, 5, 15, 15);
  tab().imageCaptureDim = "w: 11, h: 11";
  // The right edge (x 464) dragged to column 20: only End X changes.
  drag_to(464, py(10), px(20), py(25));
  // The right edge lies at 400 + 4 x 16 = 464, just past column 15. The pointer also went down to
  // row 25, but an edge drag ignores the other axis.
  EXPECT_EQ(tab().imageCaptureStartX, 5);
  EXPECT_EQ(tab().imageCaptureEndX, 20);
  EXPECT_EQ(tab().imageCaptureStartY, 5);
  EXPECT_EQ(tab().imageCaptureEndY, 15);
  // 3 pixels inside the top-left corner (also near both edges): the corner.
  drag_to(420 + 3, 220 + 3, px(2), py(1));
  EXPECT_EQ(tab().imageCaptureStartX, 2);
  EXPECT_EQ(tab().imageCaptureStartY, 1);
  EXPECT_EQ(tab().imageCaptureEndX, 20);
  EXPECT_EQ(tab().imageCaptureEndY, 15);
  // Moved far right and down: stops at the border, the size kept.
  drag_to(px(10), py(8), px(39), py(29));
  // The drag asks for 29 columns and 21 rows, but from 2-20 and 1-15 only 19 and 14 are free. The
  // rectangle stops there, and the differences of 18 and 14 are unchanged.
  EXPECT_EQ(tab().imageCaptureEndX, 39);
  EXPECT_EQ(tab().imageCaptureEndY, 29);
  EXPECT_EQ(tab().imageCaptureEndX - tab().imageCaptureStartX, 18);
  EXPECT_EQ(tab().imageCaptureEndY - tab().imageCaptureStartY, 14);
  EXPECT_EQ(tab().imageCaptureState, CaptureStep::Settled);
}

TEST_F(CaptureTest, TracePolylineRunsToThePointerFromOneAndThreePoints) {
  grid_step(true, 0);
  cap().listCaptureLine = rt::ds_list_create();
  over_picture(30, 20);
  for (int points : {1, 3}) {
    rt::ds_list_clear(cap().listCaptureLine);
    // Adds the points as x, y pairs, the form the Ctrl clicks leave in the list.
    for (int i = 0; i < points; ++i) rt::ds_list_add(cap().listCaptureLine, 5.0 + 5 * i, 10.0);
    frame();
    std::vector<std::vector<double>> black;
    for (const auto& d : drawn("draw_line_width_colour"))
      if (d.args[4] == 10) black.push_back(d.args);
    ASSERT_EQ(black.size(), static_cast<size_t>(points)) << points;  // segments, then the last point to the pointer
    // Trace points lie on pixel corners, without the 2 that px() adds: the third point, x = 15, is
    // drawn from 460, and the line ends at the pointer, 522.
    EXPECT_EQ(black.back()[0], kChartX + 4 * (5.0 + 5 * (points - 1)));
    EXPECT_EQ(black.back()[2], px(30));
  }
}
