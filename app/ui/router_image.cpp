// The image tab's command router: the collapsible buttons, the stamp of a
// floating selection before a command, the enable rules by the tab's mode and
// the grid button's label.
#include <algorithm>
#include <array>

#include "dialogs/message_box.hpp"
#include "capture/ui_router_pending.hpp"
#include "colorpicker/open_picker.hpp"
#include "colorpicker/ui_router_pending.hpp"
#include "dialogs/catalogue.hpp"
#include "image/edit/image_tools.hpp"
#include "image/flip_rotate.hpp"
#include "image/image_view_entry.hpp"
#include "image/tools.hpp"
#include "image/undo_history.hpp"
#include "lib/spinner.hpp"
#include "palette/edit_colors_history.hpp"
#include "project/project_files.hpp"
#include "project/convert_to_build.hpp"
#include "project/save_export.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/math.hpp"
#include "shell/controller.hpp"
#include "ui/button_frame.hpp"
#include "ui/button_ids.hpp"
#include "ui/grid_zoom.hpp"
#include "ui/panes.hpp"

namespace tavrin {

namespace {

// Runs the image tab's buttons from id tables, a command map and an ordered enable rule, which
// main_button_image bundles into one router for run_button_frame. The helpers look up the tab by
// c.projectState.tabIndex on each call and read its mode flags, so nothing about a tab is kept
// between frames. A command that changes modes thereby changes what image_button_alpha allows
// next. A new button needs its id in kDrawn and an entry in image_dispatch, plus a place in the
// other tables if it collapses, keeps a floating selection or is limited by chart size.
constexpr std::array<int, 34> kDrawn = {2,  3,  4,  5,  6,  7,  15, 16, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                                        27, 33, 34, 41, 46, 47, 48, 49, 50, 53, 54, 56, 42, 43, 44, 57, 58};
// These ids bypass common_button_placement and move between views 0 and 1 with the top panel. Id
// 54 is also in kSizeLimited, so it can be drawn in either place and still be disabled.
constexpr std::array<int, 4> kCollapsible = {16, 20, 21, 54};
constexpr std::array<int, 5> kKeepsFloating = {18, 19, 20, 21, 41};
constexpr std::array<int, 8> kSizeLimited = {5, 6, 22, 23, 27, 33, 50, 54};
// Charts above this many stitches in either direction.
constexpr double kLargeChart = 500;

bool large_chart(const ImageTab& t) {
  return t.imageMainStitchWidth > kLargeChart || t.imageMainStitchHeight > kLargeChart;
}

// Runs the operation, with the busy spinner over a large chart.
template <class Fn>
void with_spinner(Controller& c, bool show, Fn&& op) {
  if (show) loading_wheel_start(c.lib);
  op();
  loading_wheel_stop();
}

// Each mode keeps its own history, so the mode flags pick which one steps. Capture is tested
// before Edit Colors, the same order as in image_button_alpha; if the two orders differed, a
// button could be lit by one history and step another.
void undo_redo(Controller& c, bool forward) {
  ImageTab& t = c.image[c.projectState.tabIndex];
  if (t.imageToggleCapture)
    image_capture_undo_redo_changes(c, forward);
  else if (t.imageToggleEditColors)
    image_edit_colors_undo_redo_changes(c, forward);
  else
    with_spinner(c, large_chart(t), [&] { image_undo_redo_changes(c, forward); });
}

bool placement(Controller& c, const o_button& b, int view, bool& in_band) {
  const int id = button_id(b);
  if (!id_in(kCollapsible, id)) return common_button_placement(b, view, in_band);
  const int tab = c.projectState.tabIndex;
  const bool collapsed = c.ui[tab].collapseTopPanel;
  // With the panel open, the button belongs to view 0 and reacts inside the top strip. Collapsed,
  // it belongs to view 1 and reacts only outside the strip, so one pointer position cannot serve
  // both places.
  if (!collapsed) {
    in_band = pointer_in_top_strip();
    return view == 0;
  }
  if (c.image[tab].imageTogglePreview) return false;
  in_band = !pointer_in_top_strip();
  return view == 1;
}

void stamp_floating(Controller& c, int id) {
  const ImageTab& t = c.image[c.projectState.tabIndex];
  const bool floating = (t.imageToolTypeIndex == kToolSelect && rt::buffer_exists(t.buffImageSelectMainStitch)) ||
                        (t.imageToolTypeIndex == kToolMagicWand && rt::buffer_exists(t.buffImageMagicWandBase));
  // Zoom, undo, redo and view reset leave the selection floating. For another id, such as 24
  // (rotate), the floating pixels are first drawn into the main surface, and only then is the undo
  // entry added, so that the entry holds the merged image.
  if (!floating || id_in(kKeepsFloating, id)) return;
  image_draw_select_surfaces_to_main_surface(c, true);
  image_draw_magic_wand_surface_to_main_surface(c);
  image_add_buffer_to_undo_redo_list(c);
}

void relabel(Controller& c, o_button& b) {
  if (button_id(b) == 16) b.text = c.ui[c.projectState.tabIndex].toggleGrid ? "Grid On" : "Grid Off";
}

}  // namespace

bool image_draws(int id) { return id_in(kDrawn, id); }

const std::map<int, ButtonCommand>& image_dispatch() {
  using B = o_button;
  // Built once and shared by all tabs. The lambdas capture nothing and take the tab index from the
  // controller when they run, so the map stays valid after the user switches tabs.
  static const std::map<int, ButtonCommand> t = with_dialog_commands({
      {2, [](Controller& c, B&) { save_file(c, true, false); }},
      {3, [](Controller& c, B&) { save_file(c, true, true); }},
      {4, [](Controller& c, B&) { toggle_help_page(c); }},
      {5, [](Controller& c, B&) { image_toggle_build(c); }},
      {6, [](Controller& c, B&) { image_toggle_export_chart(c); }},
      {7, [](Controller& c, B&) { image_toggle_export_png(c); }},
      {15, [](Controller& c, B&) { toggle_settings(c); }},
      {16, [](Controller& c, B&) { toggle_grid(c); }},
      {18, [](Controller& c, B&) { zoom_in_zoom_out(c, true, false, false); }},
      {19, [](Controller& c, B&) { zoom_in_zoom_out(c, false, false, false); }},
      {20, [](Controller& c, B&) { undo_redo(c, false); }},
      {21, [](Controller& c, B&) { undo_redo(c, true); }},
      {22, [](Controller& c, B&) { image_toggle_edit_colors(c); }},
      {23, [](Controller& c, B&) { image_toggle_sharpen(c); }},
      {24, [](Controller& c, B&) {
         ImageTab& tab = c.image[c.projectState.tabIndex];
         with_spinner(c, large_chart(tab), [&] { image_rotate(c, tab.imageToggleRotate); });
       }},
      {25, [](Controller& c, B&) { image_toggle_crop(c, false); }},
      {26, [](Controller& c, B&) {
         ImageTab& tab = c.image[c.projectState.tabIndex];
         with_spinner(c, large_chart(tab), [&] { image_flip(c, tab.imageToggleFlip); });
       }},
      {27, [](Controller& c, B&) { image_toggle_brightness(c); }},
      {33, [](Controller& c, B&) { show_message_box_create_color_picker(c, 0, 3); }},
      {34, [](Controller& c, B&) { image_toggle_resample(c); }},
      {41, [](Controller& c, B&) { image_reset_view(c); }},
      {46, [](Controller& c, B&) { image_toggle_resize_image(c); }},
      {47, [](Controller& c, B&) { image_toggle_resize_canvas(c); }},
      {48, [](Controller& c, B&) { image_toggle_rename(c); }},
      {49, [](Controller& c, B&) {
         // Until a signing time is stored, the terms dialog comes up in place of the intro. Its
         // Continue button stays disabled until settingsTosCaptureSignedX is set; see
         // image_button_alpha.
         if (c.settings.settingsTosCaptureSignedUtc.empty())
           show_message_box(c, dialog_row(messageBoxCaptureTerms).text, messageBoxCaptureTerms);
         else
           show_message_box(c, dialog_row(messageBoxCaptureIntro).text, messageBoxCaptureIntro);
       }},
      {50, [](Controller& c, B&) { image_toggle_saturation(c); }},
      {53, [](Controller& c, B&) { toggle_export_file(c); }},
      {54, [](Controller& c, B&) { image_toggle_preview(c); }},
      {56, [](Controller& c, B&) { toggle_new_project(c); }},
  });
  return t;
}

// The first matching state decides, so the order of the numbered steps is the priority. An open
// dialog, for example, hides the rules of the Capture mode beneath it, and the chart size counts
// only when no mode is active.
double image_button_alpha(Controller& c, int id) {
  const int tab = c.projectState.tabIndex;
  const ImageTab& t = c.image[tab];
  // 1. Blocking states.
  if (program().tavrin_updating || c.settings.settingsDisplayReleaseNotesOnLoad ||
      c.settings.settingsDisplayReleaseNotes || c.imageState.toggleDLLProcessing || c.ui.tabsLatched)
    return kButtonDisabled;
  // 2. A text prompt.
  if (c.dialogs.toggleAsyncDialogue) return button_alpha(is_dialog_button(id));
  // 3. A dialog.
  if (const o_messageBox* d = message_box_current()) {
    if (id == kButtonOkay || id == kButtonCancel) return kButtonEnabled;
    if (id == kButtonContinue) {
      // The two size dialogs need both of their first two boxes filled: a width of "40" with an
      // empty second box keeps Continue disabled. Only emptiness is tested here, not the number.
      if (d->messageBoxIndex == messageBoxCropSize || d->messageBoxIndex == messageBoxResizeImageSize)
        return button_alpha(!d->boxes.windowTextBox[0].empty() && !d->boxes.windowTextBox[1].empty());
      if (d->messageBoxIndex == messageBoxCaptureTerms) return button_alpha(c.settings.settingsTosCaptureSignedX);
      return kButtonEnabled;
    }
    if (is_my_stash_button(id)) return button_alpha(my_stash_button_enabled(c, *d, id));
    return kButtonDisabled;
  }
  // Zoom in, zoom out and view reset stay lit in Capture, Edit Colors and the panel modes.
  const bool view_only = id == 41 || id == 18 || id == 19;
  // 4. Capture Chart.
  if (t.imageToggleCapture) {
    const CaptureTab& cap = c.capture[tab];
    const bool step4 = t.imageCaptureState == CaptureStep::Grid;
    if (id == 20) return button_alpha(step4 && cap.imageCaptureUndoRedoIndex != 0);
    if (id == 21) {
      // The size is made signed so that n - 1 is -1 for an empty list and does not wrap. With 3
      // entries, index 2 is the newest and redo is off; at index 1 it is on.
      const auto n = static_cast<int64_t>(cap.listImageCaptureCompressedUndoRedo.size());
      return button_alpha(step4 && n > 0 && cap.imageCaptureUndoRedoIndex != n - 1);
    }
    return button_alpha(id == 56 || view_only);
  }
  // 5. Edit Colors.
  if (t.imageToggleEditColors) {
    if (id == 20) return button_alpha(edit_colors_can_undo(c.palette[tab]));
    if (id == 21) return button_alpha(edit_colors_can_redo(c.palette[tab]));
    return button_alpha(view_only);
  }
  // 6. A panel mode.
  if (t.imageToggleCrop || t.imageToggleExportChart || t.imageTogglePreview || t.imageToggleResample ||
      t.imageToggleResizeImage || t.imageToggleResizeCanvas || t.imageToggleBrightness || t.imageToggleSharpen ||
      t.imageToggleSaturation || t.imageToggleExportPng)
    return button_alpha(view_only);
  // 7. A back stitch being drawn.
  if (t.imageToolTypeIndex == kToolPencil && t.imageDrawMainPartialBack[3] &&
      (!rt::eq(t.imagePrevBackStitchX, -1) || !rt::eq(t.imagePrevBackStitchY, -1)))
    return kButtonDisabled;
  // 8. Otherwise.
  const int64_t n = static_cast<int64_t>(t.listImageCompressedUndoRedo.size());
  if (id == 20) return button_alpha(t.imageUndoRedoIndex != 0);
  if (id == 21) return button_alpha(n > 0 && t.imageUndoRedoIndex != n - 1);
  // A chart of 500 by 500 stitches keeps these buttons; 501 in either direction disables them.
  // Undo and redo were answered above and work at any size.
  if (id_in(kSizeLimited, id)) return button_alpha(!large_chart(t));
  return kButtonEnabled;
}

void main_button_image(Controller& c, o_button& b) {
  // The router's callbacks index the per-tab arrays with this value unchecked, so a negative
  // index, meaning no tab, has to stop here.
  if (c.projectState.tabIndex < 0) return;
  static const ButtonRouter r{
      image_draws,
      image_draws,
      placement,
      &image_dispatch(),
      stamp_floating,
      [](Controller& ctl, const o_button& btn) { return image_button_alpha(ctl, button_id(btn)); },
      relabel,
  };
  run_button_frame(c, b, r);
}

}  // namespace tavrin
