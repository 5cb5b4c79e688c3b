// The events of the application controller.
#include "shell/controller.hpp"

#include "palette/lookup_tables.hpp"
#include "shell/crash_log.hpp"
#include "shell/startup_files.hpp"

namespace tavrin {

Controller::Controller(RuntimeServices& rt_services, SubsystemServices& subsystems, std::string data_folder)
    : run_(rt_services), sub_(subsystems), data_folder_(std::move(data_folder)) {}

void Controller::create() {
  run_.ext_claim_single_instance();
  run_.game_set_speed(60);
  run_.randomize();
  run_.window_set_caption("Tavrin");

  create_save_area_folders();
  program() = ProgramState{};
  static_cast<SafeModeState&>(*this) = SafeModeState{};
  debugVal = -1;
  program().control = this;
  program().windowWidth = run_.window_get_width();
  program().windowHeight = run_.window_get_height();

  if (rt::file_exists(kCrashLogFile)) {
    run_.show_message(kSafeModeNotice);
    program().tavrin_safe_mode = true;
    safeModeErrorLog = read_crash_log_text();
    run_.view_set_visible(1, false);
    run_.view_set_visible(2, false);
    sub_.start_manifest_download();
    alarm0 = run_.game_get_speed() * 10;
    sub_.adjust_screen_size_for_clarity();
    return;
  }

  run_.loading_wheel_start();
  for (const char* sub : {"Updater/Version", "Updater/Zip"}) {
    const std::string folder = data_folder_ + sub;
    rt::directory_destroy(folder);
    rt::directory_create(folder);
  }
  write_release_notes_if_missing(
      rt::path_join(rt::environment_get_variable("LOCALAPPDATA"), "Tavrin Updater", "Release Notes"),
      program().tavrin_version);

  static_cast<ScreenState&>(*this) = ScreenState{};
  targetFileTypeIndex = 0;
  targetFileName.clear();
  devString.clear();
  create_containers(*this);
  listTabs = rt::ds_list_create();
  sub_.set_image_buttons_config();
  sub_.set_build_buttons_config();
  sub_.toggle_left_window_pane(false);
  set_colour_palette(*this);
  fill_colour_field(*this);
  build_dmc_catalogue(*this, data_folder_ + kSwatchSheetFile);
  write_dmc_data_files(*this, data_folder_);
  load_lookup_tables(*this, *this, data_folder_);

  myStashVersion = 0;
  colorPickerUseMyStash = false;
  static_cast<AddTextDefaults&>(*this) = AddTextDefaults{};
  sub_.add_text_set_fonts();
  imageEditColorsPressedRow = imageEditColorsPressedRemove = -1;

  load_settings(*this, mapMyStash);
  run_.window_set_colour(palette_colour(*this, *this, 1));
  settingsDisplayReleaseNotes = settingsTosCaptureSignedX = estimateGridImageDebug = false;
  mirror_global_button_states(*this, *this);

  program().tabAnchor = 218;
  tabIndex = -1;
  delete_debug_files();

  restore_projects("Files/Edit/", 1);
  restore_projects("Files/Build/", 2);
  for (int64_t i = 0; i < rt::ds_list_size(listTabs); ++i) {
    rt::DsMap rec = rt::as_map(rt::ds_list_find_value(listTabs, i));
    tabButtons.push_back({program().tabAnchor + kTabButtonWidth * static_cast<double>(i), 1,
                          static_cast<double>(i), rt::as_string(rt::ds_map_find_value(rec, "name")), "",
                          rt::as_number(rt::ds_map_find_value(rec, "type"))});
    sub_.reset_slider_positions(static_cast<int>(i));
  }
  if (!rt::ds_list_empty(listTabs)) {
    int64_t chosen = 0;
    if (!settingsTabNameLastViewed.empty() && settingsTabTypeLastViewed != -1)
      for (int64_t i = 0; i < rt::ds_list_size(listTabs); ++i) {
        rt::DsMap rec = rt::as_map(rt::ds_list_find_value(listTabs, i));
        if (rt::as_string(rt::ds_map_find_value(rec, "name")) == settingsTabNameLastViewed &&
            rt::eq(rt::as_number(rt::ds_map_find_value(rec, "type")), settingsTabTypeLastViewed)) {
          chosen = i;
          break;
        }
      }
    rt::DsMap rec = rt::as_map(rt::ds_list_find_value(listTabs, chosen));
    targetFileTypeIndex = rt::as_number(rt::ds_map_find_value(rec, "type"));
    targetFileName = rt::as_string(rt::ds_map_find_value(rec, "name"));
    tabIndex = static_cast<int>(chosen);
    sub_.set_view_to_tab();
  } else {
    sub_.set_ui_buttons(0);
  }
  alarm2 = 10;
  run_.loading_wheel_stop();
  sub_.start_manifest_download();
  alarm0 = run_.game_get_speed() * 10;
}

void Controller::restore_projects(const std::string& folder, double type) {
  if (tabIndex >= kLastRestoredSlot) return;
  std::vector<std::string> names;
  for (std::string n = rt::file_find_first(rt::game_save_id() + folder + "*.tavr"); !n.empty(); n = rt::file_find_next())
    names.push_back(n);
  rt::file_find_close();
  for (const std::string& n : names) {
    const std::string path = rt::game_save_id() + folder + n;
    bool loaded = type == 1 ? sub_.image_load_file(path) : sub_.build_load_file(path);
    if (!loaded) continue;
    tabIndex += 1;
    rt::DsMap rec = rt::ds_map_create();
    rt::ds_map_set(rec, "type", type);
    rt::ds_map_set(rec, "name", n.substr(0, n.find('.')));
    if (type == 1)
      sub_.image_import_file_from_tavr(static_cast<int>(tabIndex));
    else
      sub_.build_import_file_from_tavr(static_cast<int>(tabIndex));
    rt::ds_list_add_map(listTabs, rec);
    if (tabIndex >= kLastRestoredSlot) break;
  }
}

void Controller::begin_step() {
  if (program().tavrin_safe_mode) return;
  if (buildJumpView) {
    run_.view_set_ext(buildViewTargetX, buildViewTargetY);
    buildJumpView = false;
  }
}

void Controller::alarm(int index) {
  if (index == 2) sub_.adjust_screen_size_for_clarity();
}

void Controller::draw() {
  if (program().tavrin_updating) sub_.update_hand_off();
  const double my = run_.window_mouse_get_y(), mx = run_.window_mouse_get_x();
  if (!(my > run_.view_port_height(0)))
    program().cursorInWindow = 0;
  else if (mx > run_.view_port_width(2) * (run_.view_visible(2) ? 1 : 0))
    program().cursorInWindow = 1;
  else
    program().cursorInWindow = 2;
  program().windowMinimized = run_.is_window_minimized();
  if (program().windowMinimized) return;

  if (program().tavrin_safe_mode)
    sub_.main_control_safe_mode();
  else if (rt::eq(targetFileTypeIndex, 0))
    sub_.main_control_none();
  else if (rt::eq(targetFileTypeIndex, 1))
    sub_.main_control_image();
  else if (rt::eq(targetFileTypeIndex, 2))
    sub_.main_control_build();

  if (program().cursorTimer > 0) {
    program().cursorTimer -= 1;
  } else if (program().cursorTimer == 0) {
    run_.change_cursor(0);
    program().cursorTimer = -1;
  }

  if (run_.window_get_width() != program().windowWidth ||
      run_.window_get_height() != program().windowHeight) {
    run_.loading_wheel_start();
    if (!program().tavrin_safe_mode)
      for (const TabButton& b : tabButtons)
        if (b.tabIndex >= 0 && static_cast<std::size_t>(b.tabIndex) < tabVisited.size())
          tabVisited[static_cast<std::size_t>(b.tabIndex)] = false;
    sub_.adjust_screen_size_for_clarity();
    program().windowWidth = run_.window_get_width();
    program().windowHeight = run_.window_get_height();
    run_.loading_wheel_stop();
  }
}

void Controller::game_end() {
  if (program().tavrin_safe_mode) return;
  if (settingsToggleSaveOnClose) sub_.save_file(false, true);
}

bool Controller::name_in_use(const std::string& name, bool skip_current) const {
  for (int64_t i = 0; i < rt::ds_list_size(listTabs); ++i) {
    const std::string n = rt::as_string(rt::ds_map_find_value(rt::as_map(rt::ds_list_find_value(listTabs, i)), "name"));
    if (skip_current && n == targetFileName) continue;
    if (n == name) return true;
  }
  return false;
}

void Controller::rename_current_tab(const std::string& answer) {
  if (answer.empty()) return;
  if (name_in_use(answer, true)) {
    sub_.show_message_box(kNameInUseText, 24);
    return;
  }
  for (TabButton& b : tabButtons)
    if (rt::eq(b.tabIndex, tabIndex)) {
      if (b.targetPrevFileName.empty()) b.targetPrevFileName = b.targetFileName;
      b.targetFileName = answer;
    }
  for (int64_t i = 0; i < rt::ds_list_size(listTabs); ++i) {
    rt::DsMap rec = rt::as_map(rt::ds_list_find_value(listTabs, i));
    if (rt::as_string(rt::ds_map_find_value(rec, "name")) == targetFileName) {
      rt::ds_map_set(rec, "name", answer);
      break;
    }
  }
  targetFileName = answer;
}

void Controller::create_new_project(const std::string& answer) {
  if (answer.empty()) return;
  if (name_in_use(answer, false)) {
    sub_.show_message_box(kNameInUseText, 24);
    return;
  }
  // Take the slot only once the canvas exists, so a failure leaks no slot.
  const bool reuse = !rt::ds_list_empty(listTabIndicesFree);
  const double slot = reuse ? rt::as_number(rt::ds_list_find_value(listTabIndicesFree, 0))
                            : static_cast<double>(rt::ds_list_size(listTabs));
  if (!sub_.image_import_blank_canvas(static_cast<int>(slot), 200, 200)) rt::raise("the blank canvas could not be made");
  if (reuse) rt::ds_list_delete(listTabIndicesFree, 0);
  tabIndex = static_cast<int>(slot);
  sub_.reset_slider_positions(static_cast<int>(slot));
  targetFileName = answer;
  targetFileTypeIndex = 1;
  rt::DsMap rec = rt::ds_map_create();
  rt::ds_map_set(rec, "name", answer);
  rt::ds_map_set(rec, "type", 1);
  rt::ds_list_add_map(listTabs, rec);
  double before = 0;
  for (const TabButton& b : tabButtons)
    if (b.x < program().tabAnchor) before += 1;
  for (TabButton& b : tabButtons) b.x += kTabButtonWidth * before + kTabButtonWidth;
  tabButtons.push_back({program().tabAnchor, 1, slot, answer, "", 1});
  sub_.save_file(false, false);
  sub_.set_view_to_tab();
}

void Controller::async_dialog(bool status, const std::string& result) {
  try {
    sub_.destroy_message_boxes();
    const std::string answer = status && !result.empty() ? result : "";
    const bool naming = rt::eq(asyncDialogueTypeIndex, 1) || rt::eq(asyncDialogueTypeIndex, 2);
    if (naming && !answer.empty() && !project_name_problem(answer).empty()) {
      sub_.show_message_box(project_name_problem(answer) + "###", 24);
      toggleFadeToBlack = false;
    } else if (rt::eq(asyncDialogueTypeIndex, 1)) {
      rename_current_tab(answer);
      toggleFadeToBlack = false;
    } else if (rt::eq(asyncDialogueTypeIndex, 2)) {
      create_new_project(answer);
      toggleFadeToBlack = false;
    }
  } catch (const rt::Error&) {
    sub_.show_message_box("Invalid Entry###", 6);
  }
  toggleAsyncDialogue = false;
}

double Controller::unhandled_exception_handler(rt::DsMap summary) {
  sub_.destroy_message_boxes();
  // The log is written before the notice, so closing the program while the
  // notice is open still leaves it for the next start.
  if (!summary.is_none()) write_crash_log(summary);
  run_.show_message(rt::string_hash_to_newline(std::string(kCrashNotice) + kSupportEmail + " to report this issue."));
  return 0;
}

void Controller::safe_mode_clear_error() {
  rt::directory_destroy(rt::game_save_id() + "Error");
  rt::directory_create(rt::game_save_id() + "Error");
  run_.show_message("The error has been cleared and Tavrin will now close.");
  run_.game_end();
}

void Controller::safe_mode_try_again() {
  sub_.start_manifest_download();
  alarm0 = run_.game_get_speed() * 10;
}

void Controller::safe_mode_copy() {
  run_.clipboard_set_text(safeModeErrorLog);
  safeModeCopiedTimer = 2 * run_.game_get_speed();
}

void Controller::safe_mode_update() {
  if (program().tavrin_updating) return;
  program().tavrin_updating = true;
  sub_.start_update_download();
}

bool Controller::save_settings(bool writePlainCopy) {
  return tavrin::save_settings(*this, targetFileName, targetFileTypeIndex, mapMyStash, writePlainCopy);
}

}  // namespace tavrin
