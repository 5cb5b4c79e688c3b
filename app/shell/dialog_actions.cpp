// The confirmed actions of the capture terms, the update offer, the project
// rename and the program end; Cancel, which reopens Add Text after a colour
// picker or My Stash opened from it.
#include "shell/dialog_actions.hpp"

#include "addtext/dialog.hpp"
#include "dialogs/actions.hpp"
#include "lib/names.hpp"
#include "lib/program_state.hpp"
#include "lib/spinner.hpp"
#include "shell/project_files.hpp"
#include "project/tab_kinds.hpp"
#include "rt/ds.hpp"
#include "rt/files.hpp"
#include "rt/game.hpp"
#include "shell/controller.hpp"
#include "shell/startup_files.hpp"
#include "shell/update_check.hpp"
#include "ui/layout.hpp"
#include "ui/o_tab.hpp"
#include "ui/toast.hpp"

namespace tavrin {

namespace {

void accept_capture_terms(Controller& c, o_messageBox&) {
  message_box_destroy(c.ui);
  if (c.settings.settingsTosCaptureSignedUtc.empty()) {
    c.settings.settingsTosCaptureSignedUtc = get_timestamp_iso_8601();
    c.save_settings(false);
    display_toast_message(c.ui, "Terms of Service to capture signed", 240);
  }
  toggle_left_window_pane(c.projectState.targetFileTypeIndex == kTabBuild);
}

void accept_update(Controller& c, o_messageBox&) {
  loading_wheel_start(c.lib);
  message_box_destroy(c.ui);
  // Nothing is downloaded unless every tab was saved: the update replaces
  // the program that holds them.
  if (!save_file(c, false, true)) {
    loading_wheel_stop();
    show_message_box(c.ui, "Failed to save files##Update cancelled.###", messageBoxSaveFailed);
    return;
  }
  program().tavrin_updating = true;
  c.ui.toggleFadeToBlack = true;
  start_update_download(c);
}

std::string project_file(double type, const std::string& name) {
  return rt::path_join(rt::game_save_id(), type == kTabBuild ? "Files/Build" : "Files/Edit", name + ".tavr");
}

void rename_project(Controller& c, o_messageBox& d) {
  const std::string typed = d.boxes.windowTextBox[0];
  message_box_destroy(c.ui);
  ProjectState& p = c.projectState;
  if (typed.empty() || !project_name_problem(typed).empty()) {
    show_message_box(c.ui, "Invalid Entry###", messageBoxInvalidEntry);
    return;
  }
  const std::string n = get_updated_file_name_if_duplicate_detected(p.listTabs, typed);
  const std::string from = project_file(p.targetFileTypeIndex, p.targetFileName);
  const std::string to = project_file(p.targetFileTypeIndex, n);
  // A file of that name that no tab holds is never replaced.
  if (rt::file_exists(to) || (rt::file_exists(from) && !rt::file_rename(from, to))) {
    show_message_box(c.ui, kNameInUseText, messageBoxRenameClash);
    return;
  }
  rt::with<o_tab>([&](o_tab& b) {
    if (b.tabFileName == p.targetFileName) b.tabFileName = n;
  });
  for (int64_t i = 0; i < rt::ds_list_size(p.listTabs); ++i) {
    rt::DsMap rec = rt::as_map(rt::ds_list_find_value(p.listTabs, i));
    if (rt::as_string(rt::ds_map_find_value(rec, "name")) == p.targetFileName) rt::ds_map_set(rec, "name", n);
  }
  p.targetFileName = n;
}

void end_program(Controller& c, o_messageBox&) {
  message_box_destroy(c.ui);
  rt::game_end();
}

void close_only(Controller& c, o_messageBox&) { message_box_destroy(c.ui); }

void reopen_add_text_dialog(Controller& c) { show_message_box_create_add_text(c.ui, c.addText); }

void cancel(Controller& c) {
  o_messageBox* d = message_box_current();
  bool reopen = false;
  if (d != nullptr) {
    if (d->messageBoxIndex == messageBoxCaptureTerms) c.settings.settingsTosCaptureSignedX = false;
    const int source = c.colorPicker.imageColorPickerColorSource;
    reopen = (source == 5 || source == 6) &&
             (d->messageBoxIndex == messageBoxColorPicker ||
              (d->messageBoxIndex == messageBoxMyStash && d->myStashFromColorPicker));
  }
  c.dialogs.targetTabToDelete = -4;
  message_box_destroy(c.ui);
  if (reopen) reopen_add_text(c);
}

}  // namespace

void register_shell_dialog_actions() {
  register_confirm_handler(messageBoxCaptureTerms, accept_capture_terms);
  register_confirm_handler(messageBoxUpdateAvailable, accept_update);
  register_confirm_handler(messageBoxRenameProject, rename_project);
  register_confirm_handler(messageBoxEndProgram, end_program);
  register_dialog_answers(close_only, cancel);
  register_add_text_opener(reopen_add_text_dialog);
}

namespace {

// Okay and Cancel work on every dialog from the program's start, before the
// controller is created (a notice at start-up) and without its start-up.
const bool g_registered = (register_shell_dialog_actions(), true);

}  // namespace

}  // namespace tavrin
