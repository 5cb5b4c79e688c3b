// The capture dialogs' confirmed actions.
#include "capture/pending.hpp"
#include "capture_fixture.hpp"
#include "dialogs/actions.hpp"
#include "shell/capture_actions.hpp"
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "ext/os.hpp"
#include "grid_fake.hpp"
#include "image/layer_buffers.hpp"
#include "image/tools.hpp"
#include "rt/gfx_frame.hpp"

using namespace tavrin;

namespace {

// Runs confirmed capture dialogs against an image tab and checks the state they leave behind. The
// fixture prepares a picture whose pixels encode their own position, a settled rectangle and a
// scripted grid estimate; the tests then open a box, accept it and read back the tab, the capture
// record and the toast. Counting functions take the place of the spinner calls, and teardown
// requires as many stops as starts. Tests of later steps confirm the borders first, because those
// steps work on the picture and grid which that produces.
int spinnerStarts = 0, spinnerStops = 0;
double count_start(const char*, double, double) { return ++spinnerStarts, 1; }
double count_stop() { return ++spinnerStops, 1; }

}  // namespace

class Actions : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    register_capture_dialog_actions();
    grid = GridScript();
    // Must follow the base SetUp, which binds the real grid estimate; bound earlier, the scripted
    // one would be replaced.
    ext_estimate_grid_image.bind(&scripted_grid);
    ext_overlay_spinner_start.bind(&count_start);
    ext_overlay_spinner_stop.bind(&count_stop);
    spinnerStarts = spinnerStops = 0;
    // A 60 x 40 picture whose pixel (x, y) holds x + 256 y, in Capture Chart
    // with a 40 x 30 rectangle from (5, 5) and a 4 x 3 grid.
    ImageTab& t = tab();
    t.imageMainStitchWidth = 60;
    t.imageMainStitchHeight = 40;
    Owned<rt::Buffer> main(buffer(60 * 40 * 4));
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) set_word(main, y * 60 + x, 0xFF000000u | uint32_t(x + 256 * y));
    t.surfImageMainStitch = rt::surface_create(60, 40);
    rt::buffer_set_surface(main, t.surfImageMainStitch, 0);
    // The released buffer holds the same pixels as the surface just filled, so the layer can still
    // be read after the surfaces are lost.
    image_set_current_buffers(t, {main.release(), rt::Buffer::none(), rt::Buffer::none()});
    t.imageToggleCapture = true;
    t.imageCaptureState = CaptureStep::Settled;
    // Both ends are inclusive: 44 - 5 + 1 = 40 columns and 34 - 5 + 1 = 30 rows, matching the
    // sizes set below.
    t.imageCaptureStartX = t.imageCaptureStartY = 5;
    t.imageCaptureEndX = 44;
    t.imageCaptureEndY = 34;
    sizes(40, 30, 4, 3);
    // Comes after sizes(), which rewrites the whole array with 0.25 and 0.13. The odd 0.9 lets a
    // test see that confirming the borders puts those two values back.
    t.imageCaptureGridCellValue[2] = t.imageCaptureGridCellValue[3] = 0.9;
    grid.even(40, 30, 4, 3);
  }
  void TearDown() override {
    // Checked after each test, so an action that returns early without stopping the spinner fails
    // here.
    EXPECT_EQ(spinnerStarts, spinnerStops);
    register_capture_dialog_actions();
    CaptureTest::TearDown();
  }
  // Opens a box of the given kind and accepts it, which runs the registered action synchronously.
  // No box may remain current afterwards, so an action that opened a follow-up box would fail
  // here.
  void confirm(DialogKind kind) {
    show_message_box(control.ui, "capture###", kind);
    show_message_box_continue_okay(control);
    EXPECT_EQ(message_box_current(), nullptr);
  }
};

TEST_F(Actions, VerifiedBordersCutThePictureAndEstimateOnce) {
  // The second round starts from the state the first one left, without a new SetUp, and has to get
  // the picture from the kept layer buffer because the surfaces are gone.
  for (bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "main layer surface lost" : "main layer surface there");
    grid.calls = 0;
    if (lost) rt::gfx::lose_all_surfaces();
    confirm(messageBoxVerifyBorders);
    ImageTab& t = tab();
    EXPECT_EQ(grid.calls, 1);
    EXPECT_EQ(t.imageCaptureState, CaptureStep::Grid);
    EXPECT_EQ(t.imageCaptureGridCellValue[2], 0.25);
    EXPECT_EQ(t.imageCaptureGridCellValue[3], 0.13);
    EXPECT_EQ(t.imageCaptureGridCellSliderCircleRelativeX[2], 35);
    EXPECT_EQ(t.imageCaptureGridCellSliderCircleRelativeX[3], 18);
    EXPECT_TRUE(cap().imageToggleCaptureYellowOverlay);
    EXPECT_TRUE(t.imageToggleCaptureBlueOverlay);
    EXPECT_TRUE(cap().imageToggleCaptureDmcBackStitchesMode);
    EXPECT_EQ(control.ui[0].GMS2ButtonState[0][3], 1);
    EXPECT_FALSE(t.imageToggleCaptureDmcStitches);
    // The picture is the rectangle's part of the main layer.
    ASSERT_EQ(rt::buffer_get_size(cap().buffImageCaptureStitch), 40 * 30 * 4);
    // Word 0 is layer pixel (5, 5), or 5 + 256 * 5 = 1285 in the low bits. The last word, 29 * 40
    // + 39 = 1199, is pixel (44, 34), so the two together prove the offset, the row length of 40
    // and the inclusive ends.
    EXPECT_EQ(word(cap().buffImageCaptureStitch, 0), 0xFF000000u | (5 + 256 * 5));
    EXPECT_EQ(word(cap().buffImageCaptureStitch, 29 * 40 + 39), 0xFF000000u | (44 + 256 * 34));
    EXPECT_TRUE(cap().imageCaptureEstimateGridSuccess);
  }
  // Two confirmations leave two undo entries, one for each round of the loop.
  EXPECT_EQ(cap().listImageCaptureCompressedUndoRedo.size(), 2u);
}

TEST_F(Actions, RecomputingActionsDropWhatTheyReplaceFirst) {
  confirm(messageBoxVerifyBorders);
  struct Case {
    const char* name;
    DialogKind kind;
    bool maskKept, dmcKept;
  } cases[] = {{"delete back stitches", messageBoxDeleteBackStitches, false, true},
               {"reset substitutes", messageBoxResetSubstitutes, true, false},
               {"back-stitch mode", messageBoxLeaveBackStitchMode, true, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Marks one mask pixel and fills a substitute buffer of one word per grid cell, so that each
    // case shows which of the two its action discards.
    set_word(cap().buffImageCaptureYellowOverlayStitch, 10, 0xFF00FFFF);
    cap().buffImageCaptureDmcStitches = buffer(4 * 3 * 4, 0xFF);
    // These flags start opposite to what the back-stitch mode case expects, so that case must
    // change all three while the other two must leave them alone.
    cap().imageToggleCaptureYellowOverlay = false;
    cap().imageToggleCaptureDmcBackStitchesMode = false;
    tab().imageToggleCaptureDmcStitches = true;
    control.ui.toastMessage.clear();
    grid.calls = 0;
    confirm(k.kind);
    EXPECT_EQ(grid.calls, 1);
    EXPECT_EQ(word(cap().buffImageCaptureYellowOverlayStitch, 10), k.maskKept ? 0xFF00FFFFu : 0u);
    EXPECT_EQ(rt::buffer_exists(cap().buffImageCaptureDmcStitches), k.dmcKept);
    const bool mode = k.kind == messageBoxLeaveBackStitchMode;
    EXPECT_EQ(cap().imageToggleCaptureYellowOverlay, mode);
    EXPECT_EQ(cap().imageToggleCaptureDmcBackStitchesMode, mode);
    EXPECT_EQ(tab().imageToggleCaptureDmcStitches, !mode);
    // The toast was emptied before the action, so an empty string here means the action raised
    // none.
    EXPECT_EQ(control.ui.toastMessage,
              k.kind == messageBoxResetSubstitutes ? "All substitute DMC colors removed" : "");
  }
}

TEST_F(Actions, FinishingRebuildsALostPictureCommitsAndReleases) {
  confirm(messageBoxVerifyBorders);
  tab().imageStartToolTypeIndex = kToolCapture;
  // The 4 x 3 chart the capture read, which the commit writes into the main
  // layer from its kept pixels once the surfaces are lost.
  std::vector<uint32_t> chart;
  // Copied before the confirmation, because finishing releases the capture's buffers and nothing
  // would be left to compare with.
  for (int64_t i = 0; i < 4 * 3; ++i) chart.push_back(word(cap().buffImageCapturePreviewMainStitch, i));
  rt::gfx::lose_all_surfaces();
  confirm(messageBoxNonDmcColors);
  ASSERT_EQ(tab().imageMainStitchWidth, 4);
  ASSERT_EQ(tab().imageMainStitchHeight, 3);
  std::vector<uint32_t> layer;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) layer.push_back(rt::surface_getpixel_ext(tab().surfImageMainStitch, x, y));
  // The layer has shrunk from 60 x 40 to one pixel per grid cell, in the same row order as the
  // preview.
  EXPECT_EQ(layer, chart);
  EXPECT_FALSE(tab().imageToggleCapture);
  EXPECT_EQ(tab().imageCaptureState, CaptureStep::Start);
  EXPECT_TRUE(cap().buffImageCaptureStitch.is_none());
  EXPECT_TRUE(cap().listImageCaptureCompressedUndoRedo.empty());
  EXPECT_TRUE(control.ui[0].toggleGrid);
}

TEST_F(Actions, EnteringAndLeavingWriteNothingToTheImage) {
  // SetUp leaves capture switched on, so it is turned off to test the exit from outside.
  tab().imageToggleCapture = false;
  confirm(messageBoxExitCapture);  // not capturing: stays out
  EXPECT_FALSE(tab().imageToggleCapture);
  confirm(messageBoxCaptureIntro);
  EXPECT_TRUE(tab().imageToggleCapture);
  EXPECT_EQ(tab().imageToolTypeIndex, kToolCapture);
  // Set by hand in place of the steps that settle a rectangle, so the borders can be confirmed at
  // once.
  tab().imageCaptureState = CaptureStep::Settled;
  confirm(messageBoxVerifyBorders);
  // Pixel (7, 7) lies inside the rectangle and is read between the cut and the exit, so a write
  // made by leaving would show.
  const uint32_t before = rt::surface_getpixel_ext(tab().surfImageMainStitch, 7, 7);
  confirm(messageBoxExitCapture);
  EXPECT_FALSE(tab().imageToggleCapture);
  EXPECT_EQ(tab().imageMainStitchWidth, 60);  // no commit
  EXPECT_EQ(rt::surface_getpixel_ext(tab().surfImageMainStitch, 7, 7), before);
  EXPECT_TRUE(cap().buffImageCaptureStitch.is_none());
}
