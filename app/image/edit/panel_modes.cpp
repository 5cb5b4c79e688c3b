// The panel modes of an image tab: each toggle enters its mode when it is off
// (puts down what floats, prepares the panel's state, saves the tool) and
// leaves it when it is on (frees what the mode made, gives the tool back).
#include <algorithm>
#include <cmath>

#include "capture/capture_records.hpp"
#include "capture/release.hpp"
#include "image/edit/image_tools.hpp"
#include "image/image_records.hpp"
#include "image/layer_buffers.hpp"
#include "image/tools.hpp"
#include "image/view_fit.hpp"
#include "lib/views.hpp"
#include "rt/math.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Stitch layer pixels per stitch in the Preview rendering.
constexpr double kPreviewPixelsPerStitch = 8;
// The Resize Canvas canvas is at most this many stitches each way.
constexpr double kCanvasMaxStitches = 500;
// Brightness and saturation open at the value of factor 1 (shown "50%", the
// knob's middle), so opening and applying changes nothing.
constexpr double kNeutralAdjustment = 50.5;

// Puts down both kinds of floating piece, so that a mode starts from layers that hold everything
// the user sees.
void commit_floating(ImageTab& t) {
  image_draw_select_surfaces_to_main_surface(t, true);
  image_draw_magic_wand_surface_to_main_surface(t);
}

void free_intermediate(ImageTab& t, int last) {
  // The last slot is included: 2 frees slots 0 to 2, and 0 frees just the first.
  for (int k = 0; k <= last; ++k) t.surfImageIntermediateStitch[static_cast<size_t>(k)].reset();
}

// Saves the tool in the slot and puts the tab on the grab tool by
// assignment (no setter runs, so no back-stitch run ends).
void grab_saving_prev(ImageTab& t) {
  t.imagePrevToolTypeIndex = t.imageToolTypeIndex;
  t.imageToolTypeIndex = kToolGrab;
}
// The counterpart of grab_saving_prev for the other slot. The flag given to
// set_tool_type_to_prev_start_tool_type on leaving must match the slot used on entering: false for
// the prev slot, true for the start slot.
void grab_saving_start(ImageTab& t) {
  t.imageStartToolTypeIndex = t.imageToolTypeIndex;
  t.imageToolTypeIndex = kToolGrab;
}

void view_tail(ImageRecords r) {
  // Set before the reset, so that the reset already sees the flag.
  r.tab.imageSetInitialZoomVal = true;
  image_reset_view(r.tab, r.project, r.exports);
}

// Brightness, Saturation and Sharpen share their frame; only the slider's
// start differs.
void toggle_adjustment(ImageRecords r, bool ImageTab::*flag, double slider, double knob) {
  ImageTab& t = r.tab;
  t.*flag = !(t.*flag);
  t.imageSetInitialZoomVal = true;
  if (t.*flag) {
    commit_floating(t);
    free_intermediate(t, 2);
    t.imageSliderVal = slider;
    t.imageSliderCircleRelativeX = knob;
    grab_saving_prev(t);
  } else {
    set_tool_type_to_prev_start_tool_type(t, false);
  }
  view_tail(r);
}

}  // namespace

// A mode is open exactly while its toggle is set, so a new mode's toggle must be added to this
// list to be noticed here.
bool image_panel_mode_open(const ImageTab& t) {
  return t.imageTogglePreview || t.imageToggleCrop || t.imageToggleEditColors || t.imageToggleSharpen ||
         t.imageToggleResample || t.imageToggleBrightness || t.imageToggleExportPng || t.imageToggleExportChart ||
         t.imageToggleResizeImage || t.imageToggleResizeCanvas || t.imageToggleCapture || t.imageToggleSaturation;
}

void image_toggle_brightness(ImageRecords r) {
  // The knob travels from 0 to 200, so 100 is its middle and agrees with the neutral value.
  toggle_adjustment(r, &ImageTab::imageToggleBrightness, kNeutralAdjustment, 100);
}
void image_toggle_saturation(ImageRecords r) {
  toggle_adjustment(r, &ImageTab::imageToggleSaturation, kNeutralAdjustment, 100);
}
void image_toggle_sharpen(ImageRecords r) { toggle_adjustment(r, &ImageTab::imageToggleSharpen, 1, 0); }

void image_toggle_resize_image(ImageRecords r) {
  ImageTab& t = r.tab;
  t.imageToggleResizeImage = !t.imageToggleResizeImage;
  t.imageSetInitialZoomVal = true;
  if (t.imageToggleResizeImage) {
    commit_floating(t);
    free_intermediate(t, 0);
    t.imageResizeImageStitchWidth = t.imageMainStitchWidth;
    t.imageResizeImageStitchHeight = t.imageMainStitchHeight;
    // Full size: the target starts at the layer's own size, with the slider at 100 and the knob at
    // the right end of its travel.
    t.imageSliderVal = 100;
    t.imageSliderCircleRelativeX = 200;
    grab_saving_start(t);
  } else {
    set_tool_type_to_prev_start_tool_type(t, true);
  }
  view_tail(r);
}

void image_toggle_resize_canvas(ImageRecords r) {
  ImageTab& t = r.tab;
  t.imageToggleResizeCanvas = !t.imageToggleResizeCanvas;
  if (t.imageToggleResizeCanvas) {
    commit_floating(t);
    free_intermediate(t, 0);
    t.imageResizeCanvasStitchWidth = static_cast<int>(std::min<double>(t.imageMainStitchWidth, kCanvasMaxStitches));
    t.imageResizeCanvasStitchHeight = static_cast<int>(std::min<double>(t.imageMainStitchHeight, kCanvasMaxStitches));
    // The longer side sets the slider: 250 x 100 gives 0.5, so slider 50 and knob 100; 800 x 300
    // is first cut to 500 x 300 and gives 100 and 200. A 3 x 2 canvas would floor to 0, which the
    // clamp lifts to 1. This r hides the records parameter inside the block only; view_tail below
    // gets the parameter.
    const double r = std::max(t.imageResizeCanvasStitchWidth, t.imageResizeCanvasStitchHeight) / kCanvasMaxStitches;
    t.imageSliderVal = std::clamp(std::floor(r * 100), 1.0, 100.0);
    t.imageSliderCircleRelativeX = std::floor(r * 200);
    t.imageResizeCanvasPanX = t.imageResizeCanvasPanY = 0;
    t.imageResizeCanvasPanLatched = false;
    t.imageResizeCanvasPanMouseX = t.imageResizeCanvasPanMouseY = 0;
    t.imageStartingSliderVal = t.imageSliderVal;
    grab_saving_prev(t);
  } else {
    t.surfImageBackgroundStitch.reset();
    t.buffImageBackgroundStitch.reset();
    set_tool_type_to_prev_start_tool_type(t, false);
  }
  view_tail(r);
}

void image_toggle_resample(ImageRecords r, int slot, LibraryState& lib, const ColourTableState& colourTable,
                           const CatalogueState& catalogue) {
  ImageTab& t = r.tab;
  t.imageToggleResample = !t.imageToggleResample;
  if (t.imageToggleResample) {
    // What floats stays floating until the mode is left.
    grab_saving_prev(t);
    t.imageResampleRadioButton.fill(false);
    t.imageResampleRadioButton[0] = true;
    // The user's grid cell size is put aside while the mode uses its own, and comes back on
    // leaving.
    t.imagePrevGridCellSize = t.imageGridCellSize;
    t.imageGridCellSize = 2;
    // Method 0 matches the radio button set above. The call only launches the job;
    // image_poll_resample fills the surface later.
    image_create_resampled(t, slot, r.state, lib, colourTable, catalogue, 0, static_cast<int>(t.imageGridCellSize));
  } else {
    commit_floating(t);
    set_tool_type_to_prev_start_tool_type(t, false);
    t.imageGridCellSize = t.imagePrevGridCellSize;
    // Also settles a job still running: job_tab_open requires this surface, so a result that
    // arrives after leaving is dropped.
    t.surfImageResampledStitch.reset();
  }
  view_tail(r);
}

// Neither direction resets the view here, unlike most of the other modes.
void image_toggle_export_png(ImageRecords r) {
  ImageTab& t = r.tab;
  t.imageToggleExportPng = !t.imageToggleExportPng;
  if (t.imageToggleExportPng) {
    commit_floating(t);
    t.imageExportPNGRadioButton = {false, true, false};
    grab_saving_prev(t);
  } else {
    set_tool_type_to_prev_start_tool_type(t, false);
  }
}

void image_toggle_preview(ImageRecords r) {
  // Runs in both directions, before the flag flips.
  commit_floating(r.tab);
  ImageTab& t = r.tab;
  t.imageTogglePreview = !t.imageTogglePreview;
  // Screen pixels per stitch, taken before either branch changes the zoom.
  const double z = t.imageStretch * t.imageZoomVal;
  if (t.imageTogglePreview) {
    t.surfImagePreviewStitch.reset();
    // The zoom at which the picture takes up 85% of the tighter side. For 100 x 100 stitches, 800
    // pixels each way, in a 1600 x 800 work area it is 0.85 * min(2, 1) = 0.85.
    const double fit =
        0.85 * std::min(view_get(2, kViewWorkArea) / (t.imageMainStitchWidth * kPreviewPixelsPerStitch),
                        view_get(3, kViewWorkArea) / (t.imageMainStitchHeight * kPreviewPixelsPerStitch));
    // The preview has 8 pixels per stitch, so 16 screen pixels per stitch become zoom 2 and the
    // stitches keep their size on screen.
    t.imageZoomableZoomVal = z / kPreviewPixelsPerStitch;
    // Taking the smaller value keeps the opening zoom from lying below the minimum.
    t.imageZoomableMinZoomVal = std::min(fit, t.imageZoomableZoomVal);
    t.imageZoomableStitchTopLeftX = t.imageMainStitchTopLeftX;
    t.imageZoomableStitchTopLeftY = t.imageMainStitchTopLeftY;
    t.imageZoomableStitchTopLeftXOffset = t.imageZoomableStitchTopLeftYOffset = 0;
    t.imageSetInitialPreviewXY = false;
    t.imageStartToolTypeIndex = t.imageToolTypeIndex;
    set_image_tool_type_grab(r);
  } else {
    // Reverses the conversion made on entering: preview zoom 2 with a stretch of 1 gives 16, then
    // held between the initial zoom and 100.
    t.imageZoomVal = std::clamp(t.imageZoomableZoomVal * kPreviewPixelsPerStitch / t.imageStretch,
                                t.imageInitialZoomVal, 100.0);
    // Exact comparison works because the clamp returns the bound itself. At the initial zoom the
    // view is laid out afresh; above it the place panned to in the preview is carried over.
    if (t.imageZoomVal == t.imageInitialZoomVal) {
      image_reset_view(r.tab, r.project, r.exports);
    } else {
      t.imageMainStitchTopLeftX = t.imageZoomableStitchTopLeftX;
      t.imageMainStitchTopLeftY = t.imageZoomableStitchTopLeftY;
    }
    set_tool_type_to_prev_start_tool_type(t, true);
  }
}

void image_toggle_crop(ImageRecords r, bool /*setRectangle: every caller passes false*/) {
  ImageTab& t = r.tab;
  t.imageToggleCrop = !t.imageToggleCrop;
  if (t.imageToggleCrop) {
    commit_floating(t);
    // Saved before the setter below changes the current tool, or the tool to go back to would be
    // lost.
    t.imageStartToolTypeIndex = t.imageToolTypeIndex;
    set_image_tool_type_crop(r);
    t.imagePrevToolTypeIndex = kToolCrop;
  } else {
    t.surfImageCropBlackOverlay.reset();
    t.imageCropState = CropState::Empty;
    // Minus one in all four coordinates stands for no crop rectangle, in step with the empty
    // state.
    t.imageCropStartX = t.imageCropStartY = t.imageCropEndX = t.imageCropEndY = -1;
    set_tool_type_to_prev_start_tool_type(t, true);
  }
}

void image_toggle_capture_chart(ImageRecords r, CaptureTab& cap, LibraryState& lib) {
  ImageTab& t = r.tab;
  t.imageToggleCapture = !t.imageToggleCapture;
  if (t.imageToggleCapture) {
    commit_floating(t);
    // Cleared on entering as well as on leaving, so a capture never starts with what an earlier
    // one left.
    image_capture_clear_resources({t, cap, lib});
    t.imageStartToolTypeIndex = t.imageToolTypeIndex;
    t.imageToggleCaptureBlueOverlay = true;
    t.imageToggleCaptureDmcStitches = false;
    t.imageCaptureState = CaptureStep::Start;
    t.imageCaptureStartX = t.imageCaptureStartY = t.imageCaptureEndX = t.imageCaptureEndY = -1;
    // No estimate yet: sizes of -1 go with a confidence of 0.
    t.imageCaptureEstWidth = t.imageCaptureEstHeight = -1;
    t.imageCaptureEstWidthConfidence = t.imageCaptureEstHeightConfidence = 0;
    set_image_tool_type_capture(r);
    t.imagePrevToolTypeIndex = kToolCapture;
  } else {
    image_capture_clear_resources({t, cap, lib});
    // The colours are counted again from the current buffers on leaving, whether or not the
    // capture changed the layers.
    image_count_unique_colors(t, image_get_current_buffers(t));
    t.imageCaptureState = CaptureStep::Start;
    t.imageCaptureStartX = t.imageCaptureStartY = t.imageCaptureEndX = t.imageCaptureEndY = -1;
    set_tool_type_to_prev_start_tool_type(t, true);
    // Only leaving resets the view; entering keeps the zoom and position the user had.
    view_tail(r);
  }
}

}  // namespace tavrin
