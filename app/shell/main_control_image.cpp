// The image tab's controller: one call per drawn view. It takes the input
// snapshot, runs the view's blocks behind their gates and ends with the dim
// overlay and the toast that every view shares.
#include "shell/main_control_image.hpp"

#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "image/layer_mapping.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/selection/floating_box.hpp"
#include "image/tools.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/gfx_view.hpp"
#include "rt/instance.hpp"
#include "rt/input.hpp"
#include "shell/controller.hpp"
#include "shell/image_keys.hpp"
#include "shell/image_tool_dispatch.hpp"
#include "shell/settings_page.hpp"
#include "ui/cursor.hpp"
#include "ui/toast.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Alarm 1 of o_control, armed for a few frames when an image tab is shown.
double settle_alarm() {
  const rt::ObjectIndex control = object_find("o_control");
  if (control < 0) return -1;
  if (rt::Instance* i = rt::instance_get(rt::instance_find(control, 0))) return i->alarm[1];
  return -1;
}

// A temporary grab ends once neither SPACE nor the middle button is held.
void release_temporary_grab(ImageTab& tab, const FrameInput& in) {
  if (!tab.imageTemporaryGrab || in.keySpace || in.mouseMiddle) return;
  if (tab.imageToolTypeIndex == kToolGrab) tab.imageToolTypeIndex = tab.imagePrevToolTypeIndex;
  tab.imageTemporaryGrab = false;
}

// The tool gate: the active tool over the chart, then the wheel.
void image_tool_gate(Controller& c, FrameInput& in) {
  const ImageTab& tab = c.image[c.projectState.tabIndex];
  const int tool = tab.imageToolTypeIndex;
  const bool overChart = in.mouseStitch[0] >= 0 && in.mouseStitch[0] < tab.imageMainStitchWidth &&
                         in.mouseStitch[1] >= 0 && in.mouseStitch[1] < tab.imageMainStitchHeight;
  if (in.widgetHovered)
    change_cursor(c, kCursorHand);
  else if (in.mouseOverPanel)
    change_cursor(c, 0);
  else if (overChart || tool == kToolGrab || tool == kToolSelect || tool == kToolMagicWand)
    image_tool_dispatch(c, in);
  else
    change_cursor(c, 0);
  image_wheel(c, in);
}

void canvas_view(Controller& c, FrameInput& in) {
  image_canvas_opening(c, in);
  if (image_canvas_picture(c, in) == Pass::EndPass) return;
  if (!image_modal_state(c.settings, c.dialogs)) {
    if (image_keyboard_shortcuts(c, in) == Pass::EndPass) return;
    image_panel_edit_colors(c, in);
    image_panel_resample(c, in);
    image_panel_resize(c, in);
    image_panel_crop(c, in);
    image_panel_capture_chart(c, in);
    image_panel_export_png(c, in);
    image_panel_adjustments(c, in);
    image_panel_export_chart(c, in);
    if (in.panelOpen)
      image_panel_buttons(c, in);
    else
      image_toolbar(c, in);
    image_floating_action_box(active_image_records(c), in);
    image_close_stroke(c, in);
    image_close_shape(c, in);
    if (!c.imageState.toggleDLLProcessing && program().cursorInWindow == kViewWorkArea) image_tool_gate(c, in);
  }
  image_magic_wand_timer(c);
  image_developer_entry(c.lib);
}

}  // namespace

void main_control_image(Controller& c) {
  const int view = rt::view_current();
  ImageTab& tab = c.image[c.projectState.tabIndex];
  // A tab opened from a project file counts its colours once it is shown; a
  // count that fails stays unknown and is tried again.
  if (tab.imageTotalUniqueColorsUnknown) image_ensure_colour_count(tab);
  FrameInput in = image_take_snapshot(c.schemes, c.settings, tab, view);
  release_temporary_grab(tab, in);
  in.currentBuffers = image_get_current_buffers(tab);

  if (view == kViewTopPanel) {
    image_top_strip(c, in);
  } else if (view == kViewWorkArea) {
    if (settle_alarm() == -1 && !rt::view_get_visible(kViewInfoPage) && !rt::view_get_visible(kViewSettingsPage))
      canvas_view(c, in);
  } else if (view == kViewLeftPane) {
    image_colour_list(c, in);
  } else if (view == kViewInfoPage) {
    image_help_pane(c, in);
  } else if (view == kViewSettingsPage) {
    draw_settings(c);
  }
  image_dim_overlay(c.ui);
  draw_toast_message(c);
}

}  // namespace tavrin
