// The image tab's controller: one call per drawn view. It takes the input
// snapshot, runs the view's blocks behind their gates and ends with the dim
// overlay and the toast that every view shares.
#include "shell/main_control_image.hpp"

#include "addtext/dialog.hpp"
#include "capture/capture_records.hpp"
#include "export/chart_export.hpp"
#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "image/layer_mapping.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/selection/floating_box.hpp"
#include "image/tab/selection/overlays.hpp"
#include "image/tools.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/gfx_view.hpp"
#include "rt/instance.hpp"
#include "rt/input.hpp"
#include "shell/controller.hpp"
#include "shell/export_records.hpp"
#include "shell/image_keys.hpp"
#include "shell/image_tool_dispatch.hpp"
#include "shell/release_notes_hide.hpp"
#include "shell/settings_page.hpp"
#include "ui/cursor.hpp"
#include "shell/grid_zoom.hpp"
#include "ui/toast.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Alarm 1 of o_control, armed for a few frames when an image tab is shown.
double settle_alarm() {
  // A missing controller object or instance returns -1, the same value as an alarm that is not
  // running, so the canvas is not held back by it.
  const rt::ObjectIndex control = object_find("o_control");
  if (control < 0) return -1;
  if (rt::Instance* i = rt::instance_get(rt::instance_find(control, 0))) return i->alarm[1];
  return -1;
}

// A temporary grab ends once neither SPACE nor the middle button is held.
void release_temporary_grab(ImageTab& tab, const FrameInput& in) {
  if (!tab.imageTemporaryGrab || in.keySpace || in.mouseMiddle) return;
  // The previous tool returns just when the grab is still active. If another tool was chosen while
  // the key was held, that choice stays and only the temporary flag is cleared.
  if (tab.imageToolTypeIndex == kToolGrab) tab.imageToolTypeIndex = tab.imagePrevToolTypeIndex;
  tab.imageTemporaryGrab = false;
}

// Leaves the open panel: Preview first, then the first panel of the chain.
void close_panel(Controller& c) {
  // The preview test stands apart from the chain, so one call can leave both the preview and the
  // panel beneath it. Within the chain the first open panel wins and the others are left alone.
  ImageTab& t = c.image[c.projectState.tabIndex];
  if (t.imageTogglePreview) image_toggle_preview(active_image_records(c));
  if (t.imageToggleCrop) image_toggle_crop(active_image_records(c), false);
  else if (t.imageToggleCapture) image_toggle_capture_chart(active_image_records(c), c.capture[c.projectState.tabIndex], c.lib);
  else if (t.imageToggleEditColors) image_toggle_edit_colors(active_image_records(c), c.palette[c.projectState.tabIndex]);
  else if (t.imageToggleResample) image_toggle_resample(active_image_records(c), c.projectState.tabIndex, c.lib, c.colourTable, c.catalogue);
  else if (t.imageToggleSharpen) image_toggle_sharpen(active_image_records(c));
  else if (t.imageToggleSaturation) image_toggle_saturation(active_image_records(c));
  else if (t.imageToggleBrightness) image_toggle_brightness(active_image_records(c));
  else if (t.imageToggleExportPng) image_toggle_export_png(active_image_records(c));
  else if (t.imageToggleExportChart) image_toggle_export_chart(c.image[c.projectState.tabIndex], c.project[c.projectState.tabIndex], c.exports[c.projectState.tabIndex], c.catalogue, c.lib, c.ui);
  else if (t.imageToggleResizeImage) image_toggle_resize_image(active_image_records(c));
  else if (t.imageToggleResizeCanvas) image_toggle_resize_canvas(active_image_records(c));
}

// The tool gate: the active tool over the chart, then the wheel.
void image_tool_gate(Controller& c, FrameInput& in) {
  const ImageTab& tab = c.image[c.projectState.tabIndex];
  const int tool = tab.imageToolTypeIndex;
  // The bounds are half-open: a chart 100 stitches wide accepts columns 0 to 99.
  const bool overChart = in.mouseStitch[0] >= 0 && in.mouseStitch[0] < tab.imageMainStitchWidth &&
                         in.mouseStitch[1] >= 0 && in.mouseStitch[1] < tab.imageMainStitchHeight;
  // The order sets who owns the cursor: a hovered widget comes before the panel under it, and both
  // keep the tool from running. Grab, select and magic wand also run off the chart, while the
  // other tools need the mouse on it.
  if (in.widgetHovered)
    change_cursor(kCursorHand);
  else if (in.mouseOverPanel)
    change_cursor(0);
  else if (overChart || tool == kToolGrab || tool == kToolSelect || tool == kToolMagicWand)
    image_tool_dispatch(c, in);
  else
    change_cursor(0);
  // The wheel is read whichever branch ran above, so zooming works over a panel too. A positive
  // direction passes true and 0 means no zoom.
  if (const int direction = image_wheel(c.image[c.projectState.tabIndex], in); direction != 0)
    zoom_in_zoom_out(c, direction > 0, true, true);
}

}  // namespace

Pass image_draw_canvas(Controller& c, FrameInput& in) {
  ImageTab& t = c.image[c.projectState.tabIndex];
  const bool modal = image_modal_state(c.settings, c.dialogs);
  const std::optional<CanvasPlace> place = image_draw_canvas_layers(t, c.settings, modal, in);
  // Without a place there is nothing to frame, but the pass goes on so that the panels and toolbar
  // still run.
  if (!place) return Pass::Continue;
  // When the overlays reset the view, the place computed above belongs to the old view, so grid
  // and frames are not drawn with it.
  if (image_canvas_selection_overlays(active_image_records(c), in) == Pass::EndPass) return Pass::EndPass;
  image_draw_canvas_grid_and_frames(t, c.ui[c.projectState.tabIndex], *place, modal, in);
  return Pass::Continue;
}

namespace {

// Exactly one picture: a panel's preview, the release notes or the canvas.
// EndPass when the canvas reset the view (a selection too large to outline).
Pass canvas_picture(Controller& c, FrameInput& in) {
  // The order of the tests is the priority: a preview hides the release notes, and those hide the
  // panels' own pictures. The plain canvas at the end is the one branch that can return EndPass.
  ImageTab& t = c.image[c.projectState.tabIndex];
  if (t.imageTogglePreview)
    image_preview_stitched_look(t, c.imageState, c.exports[c.projectState.tabIndex], c.lib, in);
  else if (c.settings.settingsDisplayReleaseNotesOnLoad || c.settings.settingsDisplayReleaseNotes) {
    if (image_release_notes(c.home, c.imageState, in)) hide_release_notes(c);
  } else if (t.imageToggleExportChart)
    image_preview_export_chart({t, c.exports[c.projectState.tabIndex], c.lib, c.catalogue, c.colorPicker, c.projectState}, in);
  else if (t.imageToggleCapture)
    image_preview_capture_chart({t, c.capture[c.projectState.tabIndex], c.lib}, in);
  else if (t.imageToggleResample || t.imageToggleResizeImage)
    image_preview_resample_resize(t, c.imageState, in);
  else if (t.imageToggleResizeCanvas)
    image_preview_resize_canvas(t, in);
  else if (t.imageToggleEditColors)
    image_preview_edit_colors(t, c.palette[c.projectState.tabIndex], c.colorPicker, c.lib, in);
  else if (t.imageToggleBrightness || t.imageToggleSharpen || t.imageToggleSaturation)
    image_preview_adjustments(t, c.lib, in);
  else
    return image_draw_canvas(c, in);
  return Pass::Continue;
}

// Draws the picture first, then the controls over it. The modal test covers the shortcuts, panels,
// toolbar and tools, so a dialog leaves the picture visible but stops those from acting.
void canvas_view(Controller& c, FrameInput& in) {
  image_canvas_opening(c.image[c.projectState.tabIndex], c.settings, c.ui, in);
  // Ends just this function: the caller still draws the dim overlay and the toast.
  if (canvas_picture(c, in) == Pass::EndPass) return;
  if (!image_modal_state(c.settings, c.dialogs)) {
    // After a tab switch tabIndex names another tab while the snapshot was taken for the old one,
    // so the rest must not run with that mix.
    if (image_keyboard_shortcuts(c, in) == Pass::EndPass) return;
    image_panel_edit_colors(active_image_records(c), c.palette[c.projectState.tabIndex], c.schemes, c.settings, c.ui, in);
    image_panel_resample(active_image_records(c), c.projectState.tabIndex, c.lib, c.colourTable, c.catalogue, c.schemes, c.settings, in);
    image_panel_resize(active_image_records(c), c.schemes, c.settings, c.ui, in);
    image_panel_crop(active_image_records(c), c.schemes, c.settings, c.ui, in);
    image_panel_capture_chart(active_image_records(c), c.capture[c.projectState.tabIndex], c.lib, c.schemes, c.settings, c.ui, in);
    image_panel_export_png(c.image[c.projectState.tabIndex], c.projectState, c.exportState, c.schemes, c.settings, c.ui, in);
    image_panel_adjustments(c.image[c.projectState.tabIndex], c.schemes, c.settings, c.ui[c.projectState.tabIndex], in);
    image_panel_export_chart(active_export_records(c), c.project[c.projectState.tabIndex], c.imageState, c.exportState, c.schemes, c.settings, c.ui, in);
    // The panel's shared buttons and the toolbar exclude each other. A true result from the first
    // closes the panel; a true result from the second opens the add-text dialog.
    if (in.panelOpen) {
      if (image_panel_buttons(c.image[c.projectState.tabIndex], c.imageState, c.settings, c.ui, in)) close_panel(c);
    } else {
      if (image_toolbar(active_image_records(c), c.ui, c.projectState.tabIndex, c.colorPicker, c.catalogue, c.schemes,
                        c.settings, in))
        show_message_box_create_add_text(c.ui, c.addText);
    }
    image_floating_action_box(active_image_records(c), in);
    // Closing a stroke or shape lies outside the cursor test below, so it is still reached when
    // the mouse has left the work area, and it comes before the tool gets this frame's input.
    image_close_stroke(c.image[c.projectState.tabIndex], in);
    image_close_shape(c.image[c.projectState.tabIndex], in);
    if (!c.imageState.toggleDLLProcessing && program().cursorInWindow == kViewWorkArea) image_tool_gate(c, in);
  }
  // Outside the modal test, so the wand's timer keeps being called while a dialog is open.
  image_magic_wand_timer(c.imageState, c.image[c.projectState.tabIndex], c.project[c.projectState.tabIndex],
                         c.exports[c.projectState.tabIndex]);
  image_developer_entry(c.lib);
}

}  // namespace

// Runs once per view, and the view number picks the block to draw. The snapshot is taken anew each
// time, so the blocks of one view share one reading of the input.
void main_control_image(Controller& c) {
  const int view = rt::view_current();
  ImageTab& tab = c.image[c.projectState.tabIndex];
  // A tab opened from a project file counts its colours once it is shown; a
  // count that fails stays unknown and is tried again.
  if (tab.imageTotalUniqueColorsUnknown) image_ensure_colour_count(tab);
  FrameInput in = image_take_snapshot(c.schemes, c.settings, tab, view);
  // Needs the snapshot's key states, and comes before the blocks so that they already see the
  // restored tool.
  release_temporary_grab(tab, in);
  in.currentBuffers = image_get_current_buffers(tab);

  if (view == kViewTopPanel) {
    image_top_strip(active_image_records(c), c.ui, c.projectState.tabIndex, c.settings, c.dialogs, in);
  } else if (view == kViewWorkArea) {
    // The canvas waits until the alarm is idle at -1, and stays undrawn while the help or settings
    // page is visible, since those views cover the whole window.
    if (settle_alarm() == -1 && !rt::view_get_visible(kViewInfoPage) && !rt::view_get_visible(kViewSettingsPage))
      canvas_view(c, in);
  } else if (view == kViewLeftPane) {
    image_colour_list(active_image_records(c), c.palette[c.projectState.tabIndex], c.colorPicker, c.schemes, c.settings, c.dialogs, c.ui, in);
  } else if (view == kViewInfoPage) {
    image_help_pane(c.schemes, c.settings, c.ui, in);
  } else if (view == kViewSettingsPage) {
    draw_settings(c);
  }
  // Both come after the view's own content so that they lie on top, and the toast follows the
  // overlay so that it is not dimmed.
  image_dim_overlay(c.ui);
  draw_toast_message(c.ui, c.schemes, c.settings);
}

}  // namespace tavrin
