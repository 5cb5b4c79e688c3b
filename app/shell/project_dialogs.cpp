/*
 * Carries out the confirmed project dialogs: sizes for crop, resize, canvas and capture grid,
 * closing a tab, and starting or duplicating a project. Each action is registered under its dialog
 * kind and runs with the controller and the open box. The size entries share one path that parses
 * the two text boxes, closes the box and checks the limits before the active image tab is changed.
 * Values needed from a box are copied out before it is destroyed. Closing and duplicating also
 * keep tab records, slots and project files in step.
 */
#include "shell/openers.hpp"
#include "shell/project_dialogs.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "dialogs/actions.hpp"
#include "image/layer_buffers.hpp"
#include "image/tab/tools/tool_common.hpp"
#include "image/view_fit.hpp"
#include "project/open_file.hpp"
#include "shell/open_image_tab.hpp"
#include "shell/project_files.hpp"
#include "shell/save_export.hpp"
#include "shell/tab_activation.hpp"
#include "shell/tab_slot.hpp"
#include "rt/dialogs.hpp"
#include "rt/error.hpp"
#include "rt/files.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "shell/controller.hpp"
#include "ui/o_tab.hpp"
#include "ui/cursor.hpp"
#include "shell/layout.hpp"
#include "ui/layout.hpp"

namespace tavrin {

namespace {

constexpr const char* kDuplicateFailedText = "Failed to duplicate project##The copy could not be saved.###";

// The two numbers of a size entry, or nothing while a box holds no number
// (the dialog then stays open).
std::optional<std::array<double, 2>> two_numbers(const o_messageBox& d) {
  // rt::real throws on text that is not a number; catching it here turns half-typed input into an
  // empty result.
  try {
    return std::array<double, 2>{rt::real(d.boxes.windowTextBox[0]), rt::real(d.boxes.windowTextBox[1])};
  } catch (const rt::Error&) {
    return std::nullopt;
  }
}

// Kinds 2, 38 and 39 take at least 1 of each.
std::optional<std::array<double, 2>> sizes(const o_messageBox& d) {
  auto n = two_numbers(d);
  // Raises small entries instead of refusing them: 0 by 40 becomes 1 by 40.
  if (n) n = std::array<double, 2>{std::max(1.0, (*n)[0]), std::max(1.0, (*n)[1])};
  return n;
}

// The slot is not checked, so a tab must be active when this is called.
ImageTab& active_image(Controller& c) { return c.image[c.projectState.tabIndex]; }

// Reads the sizes and closes the dialog; a size above the limits opens the
// notice instead and gives nothing.
std::optional<std::array<double, 2>> sizes_within(Controller& c, o_messageBox& d, double maxW, double maxH,
                                                  const char* tooLarge, DialogKind notice) {
  // An empty result has two meanings: unreadable input with the dialog still open, or a size over
  // the limit with the dialog closed and the notice shown. Callers simply return in both cases.
  const auto n = sizes(d);
  if (!n) return n;
  message_box_destroy(c.ui);
  // A size equal to the limit is accepted. The numbers are already copied, so the closed box is no
  // longer needed.
  if ((*n)[0] > maxW || (*n)[1] > maxH) {
    show_message_box(c.ui, tooLarge, notice);
    return std::nullopt;
  }
  return n;
}

void crop_size(Controller& c, o_messageBox& d) {
  ImageTab& t = active_image(c);
  const auto n = sizes_within(c, d, t.imageMainStitchWidth, t.imageMainStitchHeight,
                              "Cropped image cannot exceed original image width or height.###", messageBoxCropTooLarge);
  if (!n) return;
  const double w = (*n)[0], h = (*n)[1];
  t.imageCropStartX = t.imageCropStartY = 0;
  // The end is inclusive: a width of 100 from start 0 ends at 99.
  t.imageCropEndX = static_cast<int>(w - 1);
  t.imageCropEndY = static_cast<int>(h - 1);
  t.imageCropDim = "w: " + rt::string(w) + ", h: " + rt::string(h);
  t.imageCropFixedX = t.imageCropFixedY = -1;
  t.imageCropState = CropState::Sizing;
  // The veil is redrawn last because the rectangle and the state must be in place first.
  image_crop_redraw_veil(t);
}

// What both resize entries do once their size is taken.
void refit_resize_preview(Controller& c, ImageTab& t) {
  // The first working surface is released and the view reset, so the new size must already be
  // stored in the tab when this runs.
  t.imageSetInitialZoomVal = true;
  t.surfImageIntermediateStitch[0].reset();
  image_reset_view(c.image[c.projectState.tabIndex], c.project[c.projectState.tabIndex], c.exports[c.projectState.tabIndex]);
}

void resize_image_size(Controller& c, o_messageBox& d) {
  ImageTab& t = active_image(c);
  const auto n = sizes_within(c, d, t.imageMainStitchWidth, t.imageMainStitchHeight,
                              "Resized image cannot exceed original image width or height.###", messageBoxResizeTooLarge);
  if (!n) return;
  const double w = (*n)[0], h = (*n)[1];
  t.imageResizeImageStitchWidth = static_cast<int>(w);
  t.imageResizeImageStitchHeight = static_cast<int>(h);
  const double r = w / t.imageMainStitchWidth;
  // The slider follows the width alone. 50 out of 200 gives r 0.25, a knob position of 50 on the
  // 200 pixel track and a value of 25.
  t.imageSliderCircleRelativeX = std::floor(200 * r);
  // A width under half a per cent would put the knob's value at 0.
  t.imageSliderVal = std::clamp(rt::round(r / 0.01), 1.0, 100.0);
  refit_resize_preview(c, t);
}

void resize_canvas_size(Controller& c, o_messageBox& d) {
  const auto n = sizes_within(c, d, kMaxSubLayerStitches, kMaxSubLayerStitches,
                              "Canvas image cannot exceed 500 x 500 px!###", messageBoxCanvasTooLarge);
  if (!n) return;
  const double w = (*n)[0], h = (*n)[1];
  ImageTab& t = active_image(c);
  t.imageResizeCanvasStitchWidth = static_cast<int>(w);
  t.imageResizeCanvasStitchHeight = static_cast<int>(h);
  // The longer side sets the slider. With a limit of 500, a canvas of 250 by 100 gives r 0.5, knob
  // position 100 and value 50.
  const double r = std::max(w, h) / kMaxSubLayerStitches;
  t.imageSliderCircleRelativeX = rt::round(r * 200);
  t.imageSliderVal = std::clamp(rt::round(r * 100), 1.0, 100.0);
  refit_resize_preview(c, t);
}

void grid_cell_size(Controller& c, o_messageBox& d) {
  // Reads the raw numbers, not the ones raised to 1, and refuses anything under 2 with a notice
  // after closing the dialog.
  const auto n = two_numbers(d);
  if (!n) return;
  message_box_destroy(c.ui);
  const double a = (*n)[0], b = (*n)[1];
  if (a < 2 || b < 2) {
    show_message_box(c.ui, "Width and height must be no less than 2.###", messageBoxCellTooSmall);
    return;
  }
  ImageTab& t = active_image(c);
  // Only the knob position is rounded down: a cell of 20 puts it at 58, while the value stored
  // below keeps what was typed.
  t.imageCaptureGridCellSliderCircleRelativeX[0] = std::floor(a * 2.9166666666666665);
  t.imageCaptureGridCellSliderCircleRelativeX[1] = std::floor(b * 2.9166666666666665);
  t.imageCaptureGridCellValue[0] = a;
  t.imageCaptureGridCellValue[1] = b;
}

void delete_project_file(int kind, const std::string& name) {
  // An empty name is skipped, so no path is built from it.
  if (!name.empty()) rt::file_delete(project_file_path(kind, name));
}

// The tab whose bounds the closing tab's would overlap 20 pixels to the side
// (dir -1 left, +1 right).
const o_tab* neighbour(const o_tab& t, int dir) {
  // The tab itself is excluded, since it would lie within its own shifted bounds. The vertical
  // test keeps to the same row, and the first match found wins.
  const o_tab* found = nullptr;
  rt::with<o_tab>([&](const o_tab& b) {
    if (found == nullptr && &b != &t && std::abs(b.x - (t.x + 20 * dir)) < kTabButtonWidth && std::abs(b.y - t.y) < 1)
      found = &b;
  });
  return found;
}

void new_project_chooser(Controller& c, o_messageBox&) {
  // The choice is copied before the box closes, and each entry is tested against the size before
  // it is read.
  const std::vector<bool> choice = c.dialogs.duplicateOrNewProjectRadioButton;
  message_box_destroy(c.ui);
  if (choice.size() > 0 && choice[0]) {
    open_file(c);
  } else if (choice.size() > 1 && choice[1]) {
    change_cursor(0);
    // The prompt answers later, so the kind of question is stored here for whoever receives the
    // answer.
    c.dialogs.asyncDialogueTypeIndex = kPromptNewProject;
    rt::get_string_async("Project Title", "");
    c.dialogs.toggleAsyncDialogue = true;
    c.ui.toggleFadeToBlack = true;
  } else if (choice.size() > 2 && choice[2] && c.projectState.targetFileTypeIndex == kTabImage) {
    duplicate_project(c);
  }
}

}  // namespace

// Runs once the user has agreed to close a tab. The order matters: record, slot and files go while
// the tab object still exists, because its name, kind, slot and position are read from it
// throughout.
void delete_tab_confirmed(Controller& c) {
  message_box_destroy(c.ui);
  ProjectState& p = c.projectState;
  o_tab* tab = c.dialogs.targetTabToDelete >= 0 ? tab_for_slot(c.dialogs.targetTabToDelete) : nullptr;
  // The target is cleared before the early return too, so a tab that no longer exists is not tried
  // again.
  c.dialogs.targetTabToDelete = -4;
  if (tab == nullptr) return;
  const o_tab& t = *tab;
  const int kind = static_cast<int>(t.tabFileTypeIndex);
  // Only the record of this tab goes, not another tab of the same name.
  for (int64_t i = 0; i < rt::ds_list_size(p.listTabs); ++i) {
    rt::DsMap rec = rt::as_map(rt::ds_list_find_value(p.listTabs, i));
    if (rt::as_string(rt::ds_map_find_value(rec, "name")) == t.tabFileName &&
        rt::as_number(rt::ds_map_find_value(rec, "type")) == kind) {
      rt::ds_list_delete(p.listTabs, i);
      break;
    }
  }
  const int s = static_cast<int>(t.tabSlot);
  rt::ds_list_add(p.listTabIndicesFree, s);
  // Taken before the slot is released, to tell below whether the closed tab was the active one.
  const int prev = p.tabIndex;
  release_tab_slot(c, s);
  // Only image and build tabs have their files removed, under the present and the previous name.
  if (kind == kTabImage || kind == kTabBuild) {
    delete_project_file(kind, t.tabFileName);
    delete_project_file(kind, t.tabPrevFileName);
  }
  if (prev == s) {
    // The left neighbour is preferred, then the right. The search needs the closing tab's
    // position, so it comes before instance_destroy.
    const o_tab* next = neighbour(t, -1);
    if (!next) next = neighbour(t, 1);
    if (next) {
      p.targetFileName = next->tabFileName;
      p.targetFileTypeIndex = next->tabFileTypeIndex;
      p.tabIndex = static_cast<int>(next->tabSlot);
    } else {
      p.targetFileName = "";
      p.targetFileTypeIndex = kTabNone;
      p.tabIndex = -1;
    }
    // The active name, kind and slot already point to the neighbour, or to nothing, before the tab
    // goes and the view is set.
    rt::instance_destroy(tab);
    if (next) {
      set_view_to_tab(c);
    } else {
      toggle_left_window_pane(false);
      set_ui_buttons(c.ui, kTabNone);
    }
    adjust_screen_size_for_clarity(c);
    return;
  }
  // A tab in the background closes without touching the active tab or the view.
  rt::instance_destroy(tab);
}

// Copies the active image by saving it under a new unique name and loading that file back, so a
// tab opens only for a copy that could be read. The caller must have checked that an image tab is
// active.
void duplicate_project(Controller& c) {
  ProjectState& p = c.projectState;
  ImageTab& source = c.image[p.tabIndex];
  const LayerBuffers layers = image_get_current_buffers(source);
  const std::string name = unique_project_name(c, p.targetFileName, kTabImage);
  const std::string path = project_file_path(kTabImage, name);
  // Without a main layer nothing is written, and the empty result leads to the failure message.
  const bool saved = !layers[kLayerMain].is_none() && image_save_file(path, image_save_request(source, c.ui[p.tabIndex], layers));
  std::optional<ImageFileContents> contents = saved ? image_load_file(path) : std::nullopt;
  if (!contents) {
    // A file that was saved but could not be loaded is removed, so a failed copy leaves no stray
    // project behind.
    if (saved) rt::file_delete(path);
    show_message_box(c.ui, kDuplicateFailedText, messageBoxSaveFailed);
    return;
  }
  // The loaded contents are moved into the new tab inside the callback, so they are spent after
  // this call.
  register_new_tab(
      c, kTabImage, name,
      [&] {
        image_import_file_from_tavr(c, std::move(*contents));
        return true;
      },
      false);
  set_view_to_tab(c);
}

void register_project_dialog_actions() {
  register_confirm_handler(messageBoxCropSize, crop_size);
  register_confirm_handler(messageBoxResizeImageSize, resize_image_size);
  register_confirm_handler(messageBoxResizeCanvasSize, resize_canvas_size);
  register_confirm_handler(messageBoxGridCellSize, grid_cell_size);
  // The wrapper drops the box argument, as delete_tab_confirmed finds its tab through
  // targetTabToDelete.
  register_confirm_handler(messageBoxDeleteTab, [](Controller& c, o_messageBox&) { delete_tab_confirmed(c); });
  register_confirm_handler(messageBoxNewProjectChooser, new_project_chooser);
}

}  // namespace tavrin
