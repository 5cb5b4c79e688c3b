/*
 * Carries out what the user has confirmed in a chart-capture dialog. Registration ties each
 * handler to a dialog kind, and the confirm table then calls it with the controller and the
 * message box. A handler closes the box, then works on the image, capture and interface records of
 * the active slot. Surfaces and the buffers that back them are dropped in pairs, and the capture
 * estimate is run after the state has changed, so that the previews are worked out from the new
 * state. Finishing a capture instead turns the previews into the tab's layers and releases the
 * capture's resources.
 */
#include "shell/capture_actions.hpp"

#include "capture/grid_estimate.hpp"
#include "capture/grid_size.hpp"
#include "capture/pending.hpp"
#include "capture/release.hpp"
#include "dialogs/actions.hpp"
#include "dialogs/kinds.hpp"
#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "image/view_fit.hpp"
#include "lib/spinner.hpp"
#include "lib/surfaces.hpp"
#include "rt/gfx_surface.hpp"
#include "shell/controller.hpp"
#include "ui/toast.hpp"

namespace tavrin {

namespace {

// The pill that switches back-stitch and DMC mode: row 0, number 3.
constexpr int kModePillRow = 0, kModePillNumber = 3;

// References into the three records of one slot, not copies: what a handler writes here lands in
// the controller.
struct Active {
  ImageTab& image;
  CaptureTab& capture;
  UiTab& ui;
};

// Needs an open tab, since tabIndex is -1 while there is none. The result stays bound to the slot
// that was active at the call.
Active active(Controller& c) {
  const int slot = c.projectState.tabIndex;
  return {c.image[slot], c.capture[slot], c.ui[slot]};
}

// The mode flag and its pill are set together, so the toolbar shows the mode the capture is really
// in.
void set_back_stitch_mode(Active& a) {
  a.capture.imageToggleCaptureDmcBackStitchesMode = true;
  a.ui.GMS2ButtonState[kModePillRow][kModePillNumber] = 1;
}

// The main layer's surface, made again from the current step when lost.
rt::Surface main_layer_surface(ImageTab& t) {
  // A surface lives in graphics memory and can vanish, so it is tested before each use and
  // refilled from the buffer of the main layer.
  if (!rt::surface_exists(t.surfImageMainStitch))
    surface_restore_from_buffer(t.surfImageMainStitch, t.imageMainStitchWidth, t.imageMainStitchHeight,
                                image_get_current_buffers(t)[kLayerMain]);
  return t.surfImageMainStitch;
}

// Entering and leaving share one toggle call, so the flag is tested first. Without the test,
// confirming while already capturing would leave the capture.
void enter_capture(Controller& c, o_messageBox&) {
  message_box_destroy(c.ui);
  if (!active(c).image.imageToggleCapture) image_toggle_capture_chart(active_image_records(c), c.capture[c.projectState.tabIndex], c.lib);
}

void leave_capture(Controller& c, o_messageBox&) {
  message_box_destroy(c.ui);
  if (active(c).image.imageToggleCapture) image_toggle_capture_chart(active_image_records(c), c.capture[c.projectState.tabIndex], c.lib);
}

// Accepts the chart's borders: drops the results of an earlier attempt, cuts the chart out of the
// main layer and moves on to the grid step in back-stitch mode.
void borders_verified(Controller& c, o_messageBox&) {
  const LoadingWheelScope spinner(c.lib);
  message_box_destroy(c.ui);
  Active a = active(c);
  a.capture.surfImageCaptureStitch.reset();
  a.capture.buffImageCaptureStitch.reset();
  a.capture.surfImageCapturePreviewMainStitch.reset();
  a.capture.buffImageCapturePreviewMainStitch.reset();
  a.capture.surfImageCapturePreviewBackStitch.reset();
  a.capture.buffImageCapturePreviewBackStitch.reset();

  const CapturePicture p = capture_picture(a.image);
  const rt::Surface main = main_layer_surface(a.image);
  if (p.valid && rt::surface_exists(main)) {
    a.capture.surfImageCaptureStitch = rt::surface_create(static_cast<int>(p.width), static_cast<int>(p.height));
    // The chart's top left corner becomes the origin: with a start of (40, 25), pixel (40, 25) of
    // the main layer lands at (0, 0).
    rt::surface_copy_part(a.capture.surfImageCaptureStitch, 0, 0, main, a.image.imageCaptureStartX,
                          a.image.imageCaptureStartY, static_cast<int>(p.width),
                          static_cast<int>(p.height));
  }
  a.capture.imageToggleCaptureYellowOverlay = true;
  a.image.imageToggleCaptureBlueOverlay = true;
  set_back_stitch_mode(a);
  a.image.imageToggleCaptureDmcStitches = false;
  a.image.imageCaptureState = CaptureStep::Grid;
  // Each value goes with the position of its slider circle, at about 140 per unit: 0.25 gives 35
  // and 0.13 gives 18. Change both together, or the slider shows another value than the one in
  // use.
  a.image.imageCaptureGridCellValue[2] = 0.25;
  a.image.imageCaptureGridCellSliderCircleRelativeX[2] = 35;
  a.image.imageCaptureGridCellValue[3] = 0.13;
  a.image.imageCaptureGridCellSliderCircleRelativeX[3] = 18;
  if (rt::surface_exists(a.capture.surfImageCaptureStitch)) {
    // The buffer keeps the cut-out in main memory; finish_capture refills the surface from it.
    a.capture.buffImageCaptureStitch = rt::buffer_create(p.bytes(), rt::buffer_fixed, 1);
    rt::buffer_get_surface(a.capture.buffImageCaptureStitch, a.capture.surfImageCaptureStitch, 0);
  }
  image_capture_estimate_main_preview_blue_grid_red_cells_exclude_yellow_mask({a.image, a.capture, c.lib});
  a.image.imageSetInitialZoomVal = true;
  image_reset_view(c.image[c.projectState.tabIndex], c.project[c.projectState.tabIndex], c.exports[c.projectState.tabIndex]);
}

// The cut-out chart itself is kept, so the estimate can run again without the borders being
// confirmed anew.
void delete_back_stitches(Controller& c, o_messageBox&) {
  const LoadingWheelScope spinner(c.lib);
  message_box_destroy(c.ui);
  CaptureTab& cap = active(c).capture;
  cap.surfImageCaptureYellowOverlayStitch.reset();
  cap.buffImageCaptureYellowOverlayStitch.reset();
  cap.surfImageCapturePreviewBackStitch.reset();
  cap.buffImageCapturePreviewBackStitch.reset();
  cap.buffImageCaptureBackStitchSegments.reset();
  image_capture_estimate_main_preview_blue_grid_red_cells_exclude_yellow_mask({c.image[c.projectState.tabIndex], c.capture[c.projectState.tabIndex], c.lib});
}

void reset_substitutes(Controller& c, o_messageBox&) {
  const LoadingWheelScope spinner(c.lib);
  message_box_destroy(c.ui);
  active(c).capture.buffImageCaptureDmcStitches.reset();
  image_capture_estimate_main_preview_blue_grid_red_cells_exclude_yellow_mask({c.image[c.projectState.tabIndex], c.capture[c.projectState.tabIndex], c.lib});
  display_toast_message(c.ui, "All substitute DMC colors removed", 120);
}

// Does the opposite of what its dialog kind suggests: it discards the DMC substitutes and returns
// to back-stitch mode.
void leave_dmc_mode(Controller& c, o_messageBox&) {
  const LoadingWheelScope spinner(c.lib);
  message_box_destroy(c.ui);
  Active a = active(c);
  a.capture.buffImageCaptureDmcStitches.reset();
  a.capture.imageToggleCaptureYellowOverlay = true;
  a.image.imageToggleCaptureDmcStitches = false;
  set_back_stitch_mode(a);
  image_capture_estimate_main_preview_blue_grid_red_cells_exclude_yellow_mask({a.image, a.capture, c.lib});
}

void finish_capture(Controller& c, o_messageBox&) {
  const LoadingWheelScope spinner(c.lib);
  message_box_destroy(c.ui);
  Active a = active(c);
  a.image.surfImageBackgroundStitch.reset();
  a.image.buffImageBackgroundStitch.reset();
  const CapturePicture p = capture_picture(a.image);
  // The cut-out's surface may have been lost since the borders were accepted, so it is refilled
  // before the layers are rebuilt.
  if (p.valid) surface_restore_from_buffer(a.capture.surfImageCaptureStitch, p.width, p.height, a.capture.buffImageCaptureStitch);
  // Must come before the resources are cleared, because it reads the preview surfaces.
  image_capture_rebuild_surfaces_using_preview_surfaces({a.image, a.capture, c.lib});
  image_capture_clear_resources({a.image, a.capture, c.lib}, false);
  a.image.imageToggleCapture = false;
  a.image.imageCaptureState = CaptureStep::Start;
  set_tool_type_to_prev_start_tool_type(c.image[c.projectState.tabIndex], true);
  a.image.imageSetInitialZoomVal = true;
  a.ui.toggleGrid = true;
  image_reset_view(c.image[c.projectState.tabIndex], c.project[c.projectState.tabIndex], c.exports[c.projectState.tabIndex]);
}

}  // namespace

void register_capture_dialog_actions() {
  register_confirm_handler(messageBoxCaptureIntro, enter_capture);
  register_confirm_handler(messageBoxVerifyBorders, borders_verified);
  register_confirm_handler(messageBoxDeleteBackStitches, delete_back_stitches);
  register_confirm_handler(messageBoxResetSubstitutes, reset_substitutes);
  register_confirm_handler(messageBoxLeaveBackStitchMode, leave_dmc_mode);
  register_confirm_handler(messageBoxNonDmcColors, finish_capture);
  register_confirm_handler(messageBoxExitCapture, leave_capture);
}

}  // namespace tavrin
