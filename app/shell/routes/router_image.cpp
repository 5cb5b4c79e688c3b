// The image tab's command router: its command table (the toolbar's buttons
// with their enable rules by the tab's mode and their actions), the
// collapsible buttons and the stamp of a floating selection before a command.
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
#include "shell/project_files.hpp"
#include "shell/convert_to_build.hpp"
#include "shell/export_file.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/math.hpp"
#include "shell/controller.hpp"
#include "shell/rename_prompt.hpp"
#include "shell/routes/new_project.hpp"
#include "shell/routes/button_frame.hpp"
#include "ui/button_ids.hpp"
#include "shell/grid_zoom.hpp"
#include "ui/panes.hpp"

namespace tavrin {

namespace {

using B = o_button;

// Supplies the button frame with the commands of an image tab: a table pairs each toolbar button
// with an enable rule and an action, and main_button_image hands it to run_button_frame together
// with the placement, stamp and alpha functions. Most enable rules start from one mode worked out
// from the active tab's flags, and undo and redo pick their history by the same flags. Blocking
// states are judged first, in the guard that the alpha function passes on. Nearly everything here
// indexes arrays by projectState.tabIndex, so a tab must be active before these functions run.
constexpr std::array<ButtonId, 4> kCollapsible = {ButtonId::SetGrid, ButtonId::Undo, ButtonId::Redo,
                                                  ButtonId::Preview};
// For these ids stamp_floating returns early, so zooming, resetting the view or stepping through
// the history leaves a floating selection afloat.
constexpr std::array<ButtonId, 5> kKeepsFloating = {ButtonId::ZoomIn, ButtonId::ZoomOut, ButtonId::Undo,
                                                    ButtonId::Redo, ButtonId::ResetView};
// Charts above this many stitches in either direction.
constexpr double kLargeChart = 500;

// Does no range check of its own; main_button_image turns away a negative tabIndex before it
// starts the frame.
ImageTab& active(Controller& c) { return c.image[c.projectState.tabIndex]; }

// The comparison is strict and one side is enough: 500 by 500 is not large, 501 by 20 is. The
// result both disables the small-chart commands and turns on the spinner for slow operations.
bool large_chart(const ImageTab& t) {
  return t.imageMainStitchWidth > kLargeChart || t.imageMainStitchHeight > kLargeChart;
}

// The tab's mode, by which the toolbar is enabled.
enum class Mode { Capture, EditColours, Panel, BackStitch, Plain };

// The first match wins, so the order of the tests is part of the rule: a capture outranks Edit
// Colors, and both outrank the panels. undo_redo tests the first two flags in the same order;
// change one and the other must follow, or the enable rule and the action would use different
// histories.
Mode mode(Controller& c) {
  const ImageTab& t = active(c);
  if (t.imageToggleCapture) return Mode::Capture;
  if (t.imageToggleEditColors) return Mode::EditColours;
  if (t.imageToggleCrop || t.imageToggleExportChart || t.imageTogglePreview || t.imageToggleResample ||
      t.imageToggleResizeImage || t.imageToggleResizeCanvas || t.imageToggleBrightness || t.imageToggleSharpen ||
      t.imageToggleSaturation || t.imageToggleExportPng)
    return Mode::Panel;
  // A back stitch being drawn.
  if (t.imageToolTypeIndex == kToolPencil && t.imageDrawMainPartialBack[3] &&
      (!rt::eq(t.imagePrevBackStitchX, -1) || !rt::eq(t.imagePrevBackStitchY, -1)))
    return Mode::BackStitch;
  // The pencil tool alone does not leave the plain mode. Both previous coordinates at -1 mean that
  // no back stitch has been started, while a single one that differs is enough for BackStitch.
  return Mode::Plain;
}

// The enable rules. Most commands need the plain mode; the view commands
// work in every mode but a back stitch being drawn.
bool plain(Controller& c) { return mode(c) == Mode::Plain; }
// With this rule a command goes off as soon as a side passes the limit, even though the tab is
// otherwise idle.
bool plain_small_chart(Controller& c) { return plain(c) && !large_chart(active(c)); }
bool view_command(Controller& c) { return mode(c) != Mode::BackStitch; }
bool plain_or_capture(Controller& c) {
  const Mode m = mode(c);
  return m == Mode::Plain || m == Mode::Capture;
}

// Undo and Redo follow the history of the mode: the capture history (its grid
// step only), the Edit Colors history or the image history.
bool can_undo(Controller& c) {
  const int tab = c.projectState.tabIndex;
  switch (mode(c)) {
    case Mode::Capture:
      // Index 0 is the first history entry, with nothing before it to go back to. Outside the grid
      // step a capture offers no undo, whatever its index.
      return active(c).imageCaptureState == CaptureStep::Grid && c.capture[tab].imageCaptureUndoRedoIndex != 0;
    case Mode::EditColours: return edit_colors_can_undo(c.palette[tab]);
    case Mode::Plain: return active(c).imageUndoRedoIndex != 0;
    // An open panel or a half-drawn back stitch has no history to step through, so Undo is off
    // there.
    default: return false;
  }
}

bool can_redo(Controller& c) {
  const int tab = c.projectState.tabIndex;
  switch (mode(c)) {
    case Mode::Capture: {
      const CaptureTab& cap = c.capture[tab];
      // The size is made signed so that n - 1 is -1 for an empty list and not a huge unsigned
      // number.
      const auto n = static_cast<int64_t>(cap.listImageCaptureCompressedUndoRedo.size());
      // Redo needs an entry after the current one: with three entries it is on at index 0 and 1
      // and off at 2. The test for n > 0 matters, because an empty list at index 0 would otherwise
      // compare 0 with -1 and enable Redo.
      return active(c).imageCaptureState == CaptureStep::Grid && n > 0 && cap.imageCaptureUndoRedoIndex != n - 1;
    }
    case Mode::EditColours: return edit_colors_can_redo(c.palette[tab]);
    case Mode::Plain: {
      const ImageTab& t = active(c);
      const auto n = static_cast<int64_t>(t.listImageCompressedUndoRedo.size());
      // The same last-entry test as for the capture, on the image history and without a step
      // condition.
      return n > 0 && t.imageUndoRedoIndex != n - 1;
    }
    default: return false;
  }
}

// Runs the operation, with the busy spinner over a large chart.
template <class Fn>
void with_spinner(Controller& c, bool show, Fn&& op) {
  if (show) loading_wheel_start(c.lib);
  op();
  // The stop is called whether or not the wheel was started, so callers need not balance it
  // themselves.
  loading_wheel_stop();
}

void undo_redo(Controller& c, bool forward) {
  ImageTab& t = active(c);
  // Reads the flags directly instead of calling mode, relying on can_undo and can_redo to have
  // ruled out panels and back stitches. Only the image history gets the spinner, and only over a
  // large chart.
  if (t.imageToggleCapture)
    image_capture_undo_redo_changes({c.image[c.projectState.tabIndex], c.capture[c.projectState.tabIndex], c.lib}, c.ui[c.projectState.tabIndex], forward);
  else if (t.imageToggleEditColors)
    image_edit_colors_undo_redo_changes(c.image[c.projectState.tabIndex], c.palette[c.projectState.tabIndex], forward);
  else
    with_spinner(c, large_chart(t), [&] { image_undo_redo_changes(active_image_records(c), forward); });
}

void open_capture(Controller& c) {
  // An empty signing time means the terms are not yet accepted, so they are shown in place of the
  // introduction. Continue in that terms box is then enabled by settingsTosCaptureSignedX, in
  // guard.
  if (c.settings.settingsTosCaptureSignedUtc.empty())
    show_message_box(c.ui, dialog_row(messageBoxCaptureTerms).text, messageBoxCaptureTerms);
  else
    show_message_box(c.ui, dialog_row(messageBoxCaptureIntro).text, messageBoxCaptureIntro);
}

// The blocking states: a running job or a dragged tab strip disables the
// toolbar; a text prompt leaves the dialog buttons; a dialog its Okay and
// Cancel, its Continue by the dialog's kind and the My Stash buttons.
GuardResult guard(Controller& c, ButtonId id) {
  // A running job and a dragged tab strip are joined into one flag, so they block alike. A true or
  // false from this function is a verdict on the button, while nullopt at the end means that
  // nothing blocks it.
  switch (blocking_state(c, c.imageState.toggleDLLProcessing || c.ui.tabsLatched)) {
    case Blocking::All: return false;
    case Blocking::Prompt: return is_dialog_button(id);
    case Blocking::Dialog: {
      // The pointer is used without a null test, so Blocking::Dialog must be reported only while a
      // message box is open.
      const o_messageBox& d = *message_box_current();
      if (id == ButtonId::Okay || id == ButtonId::Cancel) return true;
      if (id == ButtonId::Continue) {
        // The two size dialogs need both text boxes filled: a width of 200 with an empty height
        // keeps Continue off. Only emptiness is tested here, not whether the text is a usable
        // number.
        if (d.messageBoxIndex == messageBoxCropSize || d.messageBoxIndex == messageBoxResizeImageSize)
          return !d.boxes.windowTextBox[0].empty() && !d.boxes.windowTextBox[1].empty();
        if (d.messageBoxIndex == messageBoxCaptureTerms) return c.settings.settingsTosCaptureSignedX;
        return true;
      }
      // The id test comes first, so my_stash_button_enabled is asked about My Stash buttons only.
      // Every other button left at this point gets false and stays off behind the dialog.
      return is_my_stash_button(id) && my_stash_button_enabled(c, d, id);
    }
    case Blocking::None: break;
  }
  return std::nullopt;
}

bool placement(Controller& c, const o_button& b, int view, bool& in_band) {
  // Only the four collapsible buttons move with the top panel; the rest take the common placement.
  // The result says whether the button belongs to the view being drawn, and in_band whether the
  // pointer is in the area where that button can be reached.
  if (!id_in(kCollapsible, button_id(b))) return common_button_placement(b, view, in_band);
  const int tab = c.projectState.tabIndex;
  const bool collapsed = c.ui[tab].collapseTopPanel;
  if (!collapsed) {
    // With the panel open these buttons sit in view 0, inside the top strip.
    in_band = pointer_in_top_strip();
    return view == 0;
  }
  // While a preview is open under a collapsed panel the collapsible buttons belong to no view, and
  // in_band is left as the caller set it.
  if (c.image[tab].imageTogglePreview) return false;
  // The band is reversed for a collapsed panel: the buttons are then in view 1, so the pointer has
  // to be outside the top strip.
  in_band = !pointer_in_top_strip();
  return view == 1;
}

void stamp_floating(Controller& c, ButtonId id) {
  const ImageTab& t = active(c);
  // Tool and buffer must agree: a magic wand buffer does not count as floating while the select
  // tool is chosen, and the other way round.
  const bool floating = (t.imageToolTypeIndex == kToolSelect && rt::buffer_exists(t.buffImageSelectMainStitch)) ||
                        (t.imageToolTypeIndex == kToolMagicWand && rt::buffer_exists(t.buffImageMagicWandBase));
  if (!floating || id_in(kKeepsFloating, id)) return;
  // Both draws run whichever tool holds the selection. The history entry has to come last, so that
  // it is taken with the stamp already in the image.
  image_draw_select_surfaces_to_main_surface(c.image[c.projectState.tabIndex], true);
  image_draw_magic_wand_surface_to_main_surface(c.image[c.projectState.tabIndex]);
  image_add_buffer_to_undo_redo_list(c.image[c.projectState.tabIndex]);
}

}  // namespace

// This table is also the source of the toolbar: toolbar_of copies row, id and label in this order,
// so moving or relabelling a row changes the toolbar too. Set Grid adds a function for its label,
// since its text follows the grid's state.
const CommandTable& image_commands() {
  using enum ButtonId;
  // Built on the first call and kept for the whole run, which lets the router and the toolbar
  // tables hold on to its address and labels.
  static const CommandTable t = with_dialog_commands(
      {
          {NewProject, 31, "New Project", plain_or_capture, [](Controller& c, B&) { toggle_new_project(c); }},
          {CaptureChart, 54, "Capture Chart", plain, [](Controller& c, B&) { open_capture(c); }},
          {SaveAll, 77, "Save All", plain, [](Controller& c, B&) { save_file(c, true, true); }},
          {Save, 100, "Save", plain, [](Controller& c, B&) { save_file(c, true, false); }},
          {Settings, 31, "Settings", plain, [](Controller&, B&) { toggle_settings(); }},
          {Help, 54, "Help", plain, [](Controller&, B&) { toggle_help_page(); }},
          {Rename, 77, "Rename", plain, [](Controller& c, B&) { image_toggle_rename(c); }},
          {ExportFile, 31, "Export File", plain, [](Controller& c, B&) { toggle_export_file(c); }},
          {ExportImage, 54, "Export Image", plain, [](Controller& c, B&) { image_toggle_export_png(active_image_records(c)); }},
          {ExportChart, 77, "Export Chart", plain_small_chart,
           [](Controller& c, B&) { image_toggle_export_chart(c.image[c.projectState.tabIndex], c.project[c.projectState.tabIndex], c.exports[c.projectState.tabIndex], c.catalogue, c.lib, c.ui); }},
          {Build, 100, "Build", plain_small_chart, [](Controller& c, B&) { image_toggle_build(c); }},
          {EditColours, 31, "Edit Colors", plain_small_chart,
           [](Controller& c, B&) { image_toggle_edit_colors(active_image_records(c), c.palette[c.projectState.tabIndex]); }},
          {BackgroundColour, 54, "Background Color", plain_small_chart,
           [](Controller& c, B&) { open_colour_picker(c.colorPicker, c.ui, c.image[c.projectState.tabIndex].imageToggleColorPickerDMC, 0, 3); }},
          {Brightness, 31, "Brightness", plain_small_chart,
           [](Controller& c, B&) { image_toggle_brightness(active_image_records(c)); }},
          {Sharpen, 54, "Sharpen", plain_small_chart, [](Controller& c, B&) { image_toggle_sharpen(active_image_records(c)); }},
          {Saturation, 77, "Saturation", plain_small_chart,
           [](Controller& c, B&) { image_toggle_saturation(active_image_records(c)); }},
          {ResizeCanvas, 31, "Resize Canvas", plain,
           [](Controller& c, B&) { image_toggle_resize_canvas(active_image_records(c)); }},
          {ResizeImage, 54, "Resize Image", plain, [](Controller& c, B&) { image_toggle_resize_image(active_image_records(c)); }},
          {Resample, 77, "Resample", plain, [](Controller& c, B&) { image_toggle_resample(active_image_records(c), c.projectState.tabIndex, c.lib, c.colourTable, c.catalogue); }},
          {Crop, 100, "Crop", plain, [](Controller& c, B&) { image_toggle_crop(active_image_records(c), false); }},
          {Preview, 31, "Preview", plain_small_chart, [](Controller& c, B&) { image_toggle_preview(active_image_records(c)); }},
          {ResetView, 54, "Reset View", view_command, [](Controller& c, B&) { image_reset_view(c.image[c.projectState.tabIndex], c.project[c.projectState.tabIndex], c.exports[c.projectState.tabIndex]); }},
          {ZoomIn, 77, "Zoom In", view_command,
           [](Controller& c, B&) { zoom_in_zoom_out(c, true, false, false); }},
          {ZoomOut, 100, "Zoom Out", view_command,
           [](Controller& c, B&) { zoom_in_zoom_out(c, false, false, false); }},
          {SetGrid, 31, "Set Grid", plain, [](Controller& c, B&) { toggle_grid(c); }, grid_state_label},
          {Rotate, 54, "Rotate", plain,
           [](Controller& c, B&) {
             ImageTab& tab = active(c);
             // large_chart is an argument, so it is worked out before the rotation runs and the
             // spinner follows the size the chart had before the turn.
             with_spinner(c, large_chart(tab), [&] { image_rotate(c.image[c.projectState.tabIndex], c.project[c.projectState.tabIndex], c.exports[c.projectState.tabIndex], tab.imageToggleRotate); });
           }},
          {Flip, 77, "Flip", plain,
           [](Controller& c, B&) {
             ImageTab& tab = active(c);
             with_spinner(c, large_chart(tab), [&] { image_flip(c.image[c.projectState.tabIndex], tab.imageToggleFlip); });
           }},
          {Undo, 31, "Undo", can_undo, [](Controller& c, B&) { undo_redo(c, false); }},
          {Redo, 54, "Redo", can_redo, [](Controller& c, B&) { undo_redo(c, true); }},
      },
      plain, plain);
  return t;
}

// The home screen asks this function too, so a row removed from the image table also disappears
// there.
bool image_draws(ButtonId id) { return has_command(image_commands(), id); }

double image_button_alpha(Controller& c, ButtonId id) {
  // The guard is worked out afresh on each call, so opening or closing a dialog takes effect the
  // next time the button asks.
  return command_alpha(c, image_commands(), guard(c, id), id, plain);
}

void main_button_image(Controller& c, o_button& b) {
  // A negative index means no active tab; the table's rules and the placement would otherwise
  // index the tab arrays with it.
  if (c.projectState.tabIndex < 0) return;
  // The router is shared by all calls, so it may hold only function pointers and the lasting
  // table. Anything that belongs to one controller must come through the argument c.
  static const ButtonRouter r{
      image_draws, image_draws, placement, &image_commands(), stamp_floating, image_button_alpha,
  };
  run_button_frame(c, b, r);
}

}  // namespace tavrin
