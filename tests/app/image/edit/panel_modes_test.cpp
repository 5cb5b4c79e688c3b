// Panel modes: entering and leaving each, the slider and tool slots, Resize
// Canvas, Preview's zoom hand-over, Resample's cell size and the rename
// prompt.
#include <functional>

#include "dialogs/dialog_state.hpp"
#include "edit_fixture.hpp"
#include "image/layer_buffers.hpp"
#include "image/tools.hpp"
#include "rt/headless.hpp"
#include "shell/rename_prompt.hpp"

using namespace tavrin;

namespace {

constexpr uint32_t kRed = rgba(255, 0, 0);

// Every test starts from a solid red 20 by 10 picture, so a cell that is lifted, put down or
// recorded has one known colour to compare with.
class PanelModes : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    make_layers(20, 10, kRed);
  }
  // Leaves cell (0, 0) floating. The two checks fix the state the mode tests build on: the
  // recorded step still holds opaque red, while the live surface has the same colour bytes with
  // alpha 0. Only putting the selection down brings the two into line again.
  void lift_selection() {
    auto& t = tab();
    t.imageSelectStartX = t.imageSelectStartY = 0;
    t.imageSelectEndX = t.imageSelectEndY = 1;
    image_select_lift(control.image[control.projectState.tabIndex]);
    ASSERT_EQ(recorded_cell(), kRed);
    ASSERT_EQ(pixel(t.surfImageMainStitch, 0, 0), kRed & 0xFFFFFF);
  }
  // Cell (0, 0) of the current step's full-stitch layer.
  uint32_t recorded_cell() { return pixels(image_get_current_buffers(tab())[kLayerMain])[0]; }
};

// One row drives both directions: toggle is called once to enter and once more to leave, and the
// other fields say what must hold in between and afterwards.
struct ModeCase {
  const char* name;
  std::function<void(Controller&)> toggle;
  // A pointer to member, read as t.*(k.flag), so the same test body can check a different bool of
  // the tab for each row.
  bool ImageTab::*flag;
  int toolInside;
  bool startSlot;  // the tool comes back from imageStartToolTypeIndex
  double slider, knob;  // -1: not set by this mode
};

// For brightness and saturation, 50.5 is the middle of the range 1 to 100 and stands for factor
// (50.5 - 1) * 2 / 99 = 1, a picture left as it is. Resize canvas gives 4 because the fixture's
// picture is 20 wide: 20 / 500 * 100 = 4, with the knob at twice that.
const ModeCase kModes[] = {
    {"brightness", [](Controller& c) { image_toggle_brightness(active_image_records(c)); }, &ImageTab::imageToggleBrightness, kToolGrab, false, 50.5, 100},
    {"saturation", [](Controller& c) { image_toggle_saturation(active_image_records(c)); }, &ImageTab::imageToggleSaturation, kToolGrab, false, 50.5, 100},
    {"sharpen", [](Controller& c) { image_toggle_sharpen(active_image_records(c)); }, &ImageTab::imageToggleSharpen, kToolGrab, false, 1, 0},
    {"resize image", [](Controller& c) { image_toggle_resize_image(active_image_records(c)); }, &ImageTab::imageToggleResizeImage, kToolGrab, true, 100, 200},
    {"resize canvas", [](Controller& c) { image_toggle_resize_canvas(active_image_records(c)); }, &ImageTab::imageToggleResizeCanvas, kToolGrab, false, 4, 8},
    {"export png", [](Controller& c) { image_toggle_export_png(active_image_records(c)); }, &ImageTab::imageToggleExportPng, kToolGrab, false, -1, -1},
    {"preview", [](Controller& c) { image_toggle_preview(active_image_records(c)); }, &ImageTab::imageTogglePreview, kToolGrab, true, -1, -1},
    {"crop", [](Controller& c) { image_toggle_crop(active_image_records(c), false); }, &ImageTab::imageToggleCrop, kToolCrop, true, -1, -1},
    {"capture", [](Controller& c) { image_toggle_capture_chart(active_image_records(c), c.capture[c.projectState.tabIndex], c.lib); }, &ImageTab::imageToggleCapture, kToolCapture, true, -1, -1},
    {"edit colors", [](Controller& c) { image_toggle_edit_colors(active_image_records(c), c.palette[c.projectState.tabIndex]); }, &ImageTab::imageToggleEditColors, kToolPalettePicker, true, 1, 200},
};

// The rows run on one tab without a reset, so each mode must leave the tab fit for the next: panel
// closed, selection down and cell (0, 0) red in the recorded step, which lift_selection asserts at
// the start of each pass.
TEST_F(PanelModes, EachModeEntersCommittedAndLeavesWithTheToolItHad) {
  for (const ModeCase& k : kModes) {
    SCOPED_TRACE(k.name);
    auto& t = tab();
    set_image_tool_type_eraser(active_image_records(control));
    // No row expects -7, so a slider or knob check can pass only if the toggle wrote that field.
    t.imageSliderVal = t.imageSliderCircleRelativeX = -7;
    lift_selection();
    k.toggle(control);
    EXPECT_TRUE(t.*(k.flag));
    EXPECT_TRUE(image_panel_mode_open(t));
    EXPECT_EQ(t.imageToolTypeIndex, k.toolInside);
    EXPECT_FALSE(rt::buffer_exists(t.buffImageSelectMainStitch)) << "the selection is put down on entry";
    EXPECT_EQ(recorded_cell(), kRed) << "and recorded";
    // A row with -1 skips both checks; it does not claim that the mode leaves the slider alone.
    if (k.slider != -1) {
      EXPECT_EQ(t.imageSliderVal, k.slider);
      EXPECT_EQ(t.imageSliderCircleRelativeX, k.knob);
    }
    // Whatever the user picks inside, leaving gives the eraser back.
    t.imageToolTypeIndex = kToolFill;
    k.toggle(control);
    EXPECT_FALSE(t.*(k.flag));
    EXPECT_FALSE(image_panel_mode_open(t));
    EXPECT_EQ(t.imageToolTypeIndex, kToolEraser);
    // The tool is remembered in one of two slots, depending on the mode. The slot must still hold
    // the eraser after leaving, which shows that picking the fill tool inside the mode did not
    // overwrite it.
    EXPECT_EQ(k.startSlot ? t.imageStartToolTypeIndex : t.imagePrevToolTypeIndex, kToolEraser);
  }
}

// Covers the size, slider and pan that entry sets up, and that the background surface is gone once
// the mode has been left.
TEST_F(PanelModes, ResizeCanvasStartsFromTheImageCappedAt500) {
  struct Case {
    int w, h;
    double cw, ch, slider, knob;
  };
  // Each side is capped by itself: 800 by 300 becomes 500 by 300, with no scaling of the height.
  // The slider is the width as a percentage of 500: 120 / 500 gives 24 and knob 48. A width of 3
  // would be 0.6, and the slider stands at 1 instead.
  const Case cases[] = {{800, 300, 500, 300, 100, 200}, {120, 80, 120, 80, 24, 48}, {3, 2, 3, 2, 1, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.w);
    make_layers(k.w, k.h, kRed);
    auto& t = tab();
    // A pan left over from earlier use; entry has to bring it back to 0.
    t.imageResizeCanvasPanX = 5;
    t.surfImageBackgroundStitch = rt::surface_create(2, 2);
    image_toggle_resize_canvas(active_image_records(control));
    EXPECT_EQ(t.imageResizeCanvasStitchWidth, k.cw);
    EXPECT_EQ(t.imageResizeCanvasStitchHeight, k.ch);
    EXPECT_EQ(t.imageSliderVal, k.slider);
    EXPECT_EQ(t.imageSliderCircleRelativeX, k.knob);
    EXPECT_EQ(t.imageStartingSliderVal, k.slider);
    EXPECT_EQ(t.imageResizeCanvasPanX, 0);
    // Leaves the mode again, so the next row's first toggle is an entry and not an exit.
    image_toggle_resize_canvas(active_image_records(control));
    EXPECT_FALSE(rt::surface_exists(t.surfImageBackgroundStitch));
  }
}

TEST_F(PanelModes, PreviewTakesTheCanvasZoomInAndHandsItsOwnBack) {
  auto& t = tab();
  t.imageZoomVal = 3;
  t.imageMainStitchTopLeftX = 40;
  image_toggle_preview(active_image_records(control));
  // Entry halves the canvas zoom, 3 to 1.5, and takes over the corner position unchanged.
  EXPECT_DOUBLE_EQ(t.imageZoomableZoomVal, 1.5);
  EXPECT_EQ(t.imageZoomableStitchTopLeftX, 40);
  EXPECT_FALSE(t.imageSetInitialPreviewXY);

  struct Case {
    double zoomable, initial, zoom;
    bool centred;
  };
  // Leaving doubles the preview's zoom and keeps it in range: 2 becomes 4, 0.1 would be 0.2 and
  // comes back as 1, and 60 would be 120 and is held at 100. Only the row raised to 1 has its
  // picture centred anew.
  const Case cases[] = {{2, 1, 4, false}, {0.1, 1, 1, true}, {60, 1, 100, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.zoomable);
    // The first pass is still inside the mode from the checks above; later passes have to enter
    // again. This comes before the assignments because entry writes the preview's zoom and corner
    // itself.
    if (!t.imageTogglePreview) image_toggle_preview(active_image_records(control));
    t.imageZoomableZoomVal = k.zoomable;
    t.imageZoomableStitchTopLeftX = 77;
    t.imageInitialZoomVal = k.initial;
    t.imageSetInitialZoomVal = false;
    image_toggle_preview(active_image_records(control));
    EXPECT_DOUBLE_EQ(t.imageZoomVal, k.zoom);
    // 77 marks the preview's own corner. The centred row only has to differ from it; where the
    // picture lands is not checked.
    EXPECT_EQ(t.imageMainStitchTopLeftX == 77, !k.centred);
  }
}

TEST_F(PanelModes, ResampleSetsTheCellSizeAndGivesItBack) {
  auto& t = tab();
  // Different from the 2 that entry sets, so the way back to 5 can be seen.
  t.imageGridCellSize = 5;
  t.imageResampleRadioButton[3] = true;
  lift_selection();
  image_toggle_resample(active_image_records(control), control.projectState.tabIndex, control.lib, control.colourTable, control.catalogue);
  EXPECT_EQ(t.imageGridCellSize, 2);
  // The initialiser sets the first element and leaves the other nine false, so the button chosen
  // above must be off and the first method selected.
  EXPECT_EQ(t.imageResampleRadioButton, (std::array<bool, 10>{true}));
  EXPECT_TRUE(rt::buffer_exists(t.buffImageSelectMainStitch)) << "the selection floats on";
  EXPECT_EQ(control.imageState.pollTypeIndex, 0);
  image_toggle_resample(active_image_records(control), control.projectState.tabIndex, control.lib, control.colourTable, control.catalogue);
  EXPECT_EQ(t.imageGridCellSize, 5);
  // Unlike the modes in kModes, which put the selection down on entry, this one does so only on
  // leaving. The recorded cell is therefore checked after the second toggle.
  EXPECT_FALSE(rt::buffer_exists(t.buffImageSelectMainStitch));
  EXPECT_EQ(recorded_cell(), kRed);
  EXPECT_FALSE(rt::surface_exists(t.surfImageResampledStitch));
}

TEST_F(PanelModes, ExportPngAlwaysStartsAtDefault) {
  auto& t = tab();
  // Selects the first button, so the test sees entry both clear it and select the middle one.
  t.imageExportPNGRadioButton = {true, false, false};
  image_toggle_export_png(active_image_records(control));
  EXPECT_EQ(t.imageExportPNGRadioButton, (std::array<bool, 3>{false, true, false}));
}

TEST_F(PanelModes, CropAndCaptureResetTheirState) {
  auto& t = tab();
  image_toggle_crop(active_image_records(control), false);
  // The crop fields are changed after entry, so it is the second toggle, the one that leaves, that
  // has to reset them.
  t.imageCropState = CropState::Settled;
  t.imageCropStartX = 3;
  t.surfImageCropBlackOverlay = rt::surface_create(2, 2);
  image_toggle_crop(active_image_records(control), false);
  EXPECT_EQ(t.imageCropState, CropState::Empty);
  EXPECT_EQ(t.imageCropStartX, -1);
  EXPECT_FALSE(rt::surface_exists(t.surfImageCropBlackOverlay));

  // Switching Capture Chart on and off each frees the capture's resources.
  CaptureTab& cap = control.capture[control.projectState.tabIndex];
  // The buffer is made afresh before each of the two toggles, so entry and exit must each release
  // it. The is_none checks ask for more than a freed buffer: the handle itself has to be cleared.
  cap.buffImageCaptureCellIndexXStitch = rt::buffer_create(16, rt::buffer_fixed, 1);
  // Leftovers of an earlier capture. Entry must start over at the first step, with the blue
  // overlay on and the DMC stitches off.
  t.imageCaptureState = CaptureStep::Grid;
  t.imageToggleCaptureDmcStitches = true;
  image_toggle_capture_chart(active_image_records(control), control.capture[control.projectState.tabIndex], control.lib);
  EXPECT_TRUE(cap.buffImageCaptureCellIndexXStitch.is_none());
  EXPECT_EQ(t.imageCaptureState, CaptureStep::Start);
  EXPECT_TRUE(t.imageToggleCaptureBlueOverlay);
  EXPECT_FALSE(t.imageToggleCaptureDmcStitches);
  EXPECT_EQ(t.imagePrevToolTypeIndex, kToolCapture);
  // Impossible counts for a picture of one colour, so the 1 below can only come from a new count
  // made on leaving.
  t.imageTotalUniqueColors = {9, 9, 9, 9};
  cap.buffImageCaptureCellIndexXStitch = rt::buffer_create(16, rt::buffer_fixed, 1);
  image_toggle_capture_chart(active_image_records(control), control.capture[control.projectState.tabIndex], control.lib);
  EXPECT_TRUE(cap.buffImageCaptureCellIndexXStitch.is_none());
  EXPECT_EQ(t.imageTotalUniqueColors[0], 1) << "the layers are counted again";
}

TEST_F(PanelModes, RenameOpensThePromptPrefilled) {
  control.projectState.targetFileName = "rose";
  lift_selection();
  image_toggle_rename(control);
  EXPECT_FALSE(rt::buffer_exists(tab().buffImageSelectMainStitch));
  EXPECT_EQ(control.dialogs.asyncDialogueTypeIndex, kPromptRenameTab);
  EXPECT_TRUE(control.dialogs.toggleAsyncDialogue);
  EXPECT_TRUE(control.ui.toggleFadeToBlack);
  // Calling back() on an empty vector is undefined, so the test has to stop here if no dialog was
  // asked for.
  ASSERT_FALSE(rt::headless::dialogs_asked().empty());
  EXPECT_EQ(rt::headless::dialogs_asked().back(), "Rename File");
}

}  // namespace
