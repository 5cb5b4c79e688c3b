// The events of the application controller.
#include "shell/controller.hpp"

#include "addtext/add_text_fonts.hpp"
#include "addtext/add_text_state.hpp"
#include "shell/build/main_control_build.hpp"
#include "dialogs/message_box.hpp"
#include "image/edit/image_tools.hpp"
#include "shell/main_control_image.hpp"
#include "lib/debug_log.hpp"
#include "lib/spinner.hpp"
#include "lib/views.hpp"
#include "palette/lookup_tables.hpp"
#include "project/open_file.hpp"
#include "shell/openers.hpp"
#include "shell/project_dialogs.hpp"
#include "shell/project_files.hpp"
#include "rt/game.hpp"
#include "rt/graphics.hpp"
#include "rt/loop.hpp"
#include "rt/window.hpp"
#include "shell/add_text_placement.hpp"
#include "shell/capture_actions.hpp"
#include "shell/crash_log.hpp"
#include "shell/dialog_actions.hpp"
#include "shell/home_screen.hpp"
#include "shell/safe_mode_screen.hpp"
#include "shell/startup_files.hpp"
#include "shell/tab_activation.hpp"
#include "shell/update_check.hpp"
#include "ui/cursor.hpp"
#include "ui/effects.hpp"
#include "shell/routes/toolbar_tables.hpp"
#include "shell/layout.hpp"
#include "ui/layout.hpp"
#include "ui/o_tab.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Read once, in Controller::create().
bool g_claim = true;
// Whether the library has been told the main window since start-up.
bool g_window_told = false;

}  // namespace

// Has an effect only when called before create(), which makes the claim as its first step.
void set_claim_single_instance(bool claim) { g_claim = claim; }

// File and folder names are appended to data_folder as they are, so it must end with a separator.
Controller::Controller(std::string data_folder) : data_folder_(std::move(data_folder)) {}

// Starts the program in one of two ways. Folders, dialog handlers and program state are set up for
// both; a crash log then leads to safe mode and an early return, before settings, palette or
// projects are loaded. Otherwise the records are reset, the tables built, the settings read and
// the saved projects reopened as tabs.
void Controller::create() {
  // The library function may not be there, so it is tested before the call.
  if (g_claim && ext_claim_single_instance.bound()) ext_claim_single_instance();
  rt::game_set_speed(60);
  rt::randomize();
  rt::window_set_caption("Tavrin");

  create_save_area_folders();
  register_project_dialog_actions();
  register_capture_dialog_actions();
  register_add_text_placement();
  register_shell_dialog_actions();
  // Clears the whole program state, so it must stay above the lines that store the controller, the
  // window size and the safe mode flag.
  program() = ProgramState{};
  g_window_told = false;
  safeMode = SafeModeState{};
  lib.debugVal = -1;
  program().control = this;
  program().windowWidth = rt::window_get_width();
  program().windowHeight = rt::window_get_height();

  if (rt::file_exists(kCrashLogFile)) {
    rt::show_message(kSafeModeNotice);
    program().tavrin_safe_mode = true;
    safeMode.safeModeErrorLog = read_crash_log_text();
    rt::view_set_visible(kViewWorkArea, false);
    rt::view_set_visible(kViewLeftPane, false);
    // With the speed of 60 set above, the alarm runs after 600 frames, about ten seconds, and then
    // checks what the download brought. No alarm is set when the download could not be started.
    if (start_manifest_download(*this)) alarm0 = rt::game_get_speed() * 10;
    adjust_screen_size_for_clarity(*this);
    return;
  }

  // The spinner's look: 8 spokes 6 wide and 40 long, outline 1, 150 degrees
  // a second, inner radius 50.
  if (ext_overlay_spinner_configure.bound()) ext_overlay_spinner_configure(8, 6, 40, 1, 150, 50);
  // Stopped by hand near the end of create(); a new early return between the two would leave the
  // wheel turning.
  loading_wheel_start(lib);
  // Destroying and creating each folder empties it, so no download of an earlier run is left in
  // it.
  for (const char* sub : {"Updater/Version", "Updater/Zip"}) {
    const std::string folder = data_folder_ + sub;
    rt::directory_destroy(folder);
    rt::directory_create(folder);
  }
  write_release_notes_if_missing(
      rt::path_join(rt::environment_get_variable("LOCALAPPDATA"), "Tavrin Updater", "Release Notes"),
      program().tavrin_version);

  // The records are replaced before their lists and maps are created; the other way round, the new
  // handles would be lost.
  home = HomeState{};
  ui = UiState{};
  dialogs = DialogState{};
  imageState = ImageState{};
  buildState = BuildState{};
  projectState = ProjectState{};
  lib.devString.clear();
  // Containers that live for the whole run.
  ui.listImageButtonsCreate = rt::ds_list_create();
  ui.listBuildButtonsCreate = rt::ds_list_create();
  home.listExtractPdfImages = rt::ds_list_create();
  projectState.listTabIndicesFree = rt::ds_list_create();
  colorPicker.mapMyStash = rt::ds_map_create();
  projectState.listTabs = rt::ds_list_create();
  set_image_buttons_config(*this);
  set_build_buttons_config(*this);
  register_effect_objects();
  toggle_left_window_pane(false);
  set_colour_palette(schemes);
  fill_colour_field(colorPicker);
  // The catalogue comes first, because the data files and the lookup tables are made from it.
  build_dmc_catalogue(catalogue, data_folder_ + kSwatchSheetFile);
  write_dmc_data_files(catalogue, data_folder_);
  load_lookup_tables(colourTable, catalogue, data_folder_);

  colorPicker.myStashVersion = 0;
  colorPicker.colorPickerUseMyStash = false;
  addText = AddTextState{};
  add_text_set_fonts(addText);

  // Fills the stash map too, so the map must have been created by now.
  load_settings(settings, colorPicker.mapMyStash);
  window_set_colour(palette_colour(schemes, settings, 1));
  // Cleared after loading, so these three start switched off whatever the settings file holds.
  settings.settingsDisplayReleaseNotes = settings.settingsTosCaptureSignedX = settings.estimateGridImageDebug = false;
  mirror_global_button_states(schemes, settings);

  program().tabAnchor = 218;
  // The restore adds one before it uses the slot, so the first project that opens gets slot 0.
  projectState.tabIndex = -1;
  delete_debug_files();

  // Image projects take the lower slots and build projects follow. Both draw on the same limit, so
  // many images leave fewer slots for builds.
  restore_projects("Files/Edit/", kTabImage);
  restore_projects("Files/Build/", kTabBuild);
  ProjectState& p = projectState;
  for (int64_t i = 0; i < rt::ds_list_size(p.listTabs); ++i) {
    rt::DsMap rec = rt::as_map(rt::ds_list_find_value(p.listTabs, i));
    // The place in the list is also the tab's slot. Tab 2 stands at 218 plus twice the button
    // width.
    tab_create(program().tabAnchor + kTabButtonWidth * static_cast<double>(i), static_cast<double>(i),
               rt::as_string(rt::ds_map_find_value(rec, "name")), rt::as_number(rt::ds_map_find_value(rec, "type")));
    reset_slider_positions(ui, static_cast<int>(i));
  }
  if (!rt::ds_list_empty(p.listTabs)) {
    // The first tab is shown when no last viewed tab was saved or it is no longer among the
    // restored ones.
    int64_t chosen = 0;
    if (!settings.settingsTabNameLastViewed.empty() && settings.settingsTabTypeLastViewed != -1)
      for (int64_t i = 0; i < rt::ds_list_size(p.listTabs); ++i) {
        rt::DsMap rec = rt::as_map(rt::ds_list_find_value(p.listTabs, i));
        // Name and type must both match, since an image and a build project can have the same name
        // in their separate folders.
        if (rt::as_string(rt::ds_map_find_value(rec, "name")) == settings.settingsTabNameLastViewed &&
            rt::eq(rt::as_number(rt::ds_map_find_value(rec, "type")), settings.settingsTabTypeLastViewed)) {
          chosen = i;
          break;
        }
      }
    rt::DsMap rec = rt::as_map(rt::ds_list_find_value(p.listTabs, chosen));
    p.targetFileTypeIndex = rt::as_number(rt::ds_map_find_value(rec, "type"));
    p.targetFileName = rt::as_string(rt::ds_map_find_value(rec, "name"));
    // Until here tabIndex held the last restored slot. It must name the chosen one before the view
    // is set, which works on the active tab.
    p.tabIndex = static_cast<int>(chosen);
    set_view_to_tab(*this);
  } else {
    set_ui_buttons(ui, kTabNone);
  }
  // Ten frames later alarm 2 fits the layout to the window once more.
  alarm2 = 10;
  loading_wheel_stop();
  if (start_manifest_download(*this)) alarm0 = rt::game_get_speed() * 10;
}

// Reopens the projects of one folder, giving each the next free slot and a record in listTabs. It
// stops at kLastRestoredSlot; files beyond that stay on disk unopened.
void Controller::restore_projects(const std::string& folder, double type) {
  ProjectState& p = projectState;
  if (p.tabIndex >= kLastRestoredSlot) return;
  std::vector<std::string> names;
  // The names are gathered and the search closed before any file is loaded, as the find functions
  // share a single search.
  for (std::string n = rt::file_find_first(rt::game_save_id() + folder + "*.tavr"); !n.empty(); n = rt::file_find_next())
    names.push_back(n);
  rt::file_find_close();
  for (const std::string& n : names) {
    const std::string path = rt::game_save_id() + folder + n;
    // A file that does not open is left alone, under its name.
    std::optional<ImageFileContents> image;
    std::optional<BuildFileContents> build;
    if (type == kTabImage)
      image = image_load_file(path);
    else
      build = build_load_file(path);
    // Tested before the slot is counted up, so a file that does not open leaves no gap between
    // slots and list places.
    if (!image && !build) continue;
    // The importers write to the active slot, so it is advanced before they run. The record added
    // below then gets the same number as its place in the list.
    p.tabIndex += 1;
    rt::DsMap rec = rt::ds_map_create();
    rt::ds_map_set(rec, "type", type);
    // The name loses its five-character ending: "rose.tavr" has 9 characters, 9 - 5 = 4, which
    // leaves "rose".
    rt::ds_map_set(rec, "name", n.substr(0, n.size() - std::string(".tavr").size()));
    if (image)
      image_import_file_from_tavr(*this, std::move(*image));
    else
      build_import_file_from_tavr(*this, std::move(*build));
    rt::ds_list_add_map(p.listTabs, rec);
    if (p.tabIndex >= kLastRestoredSlot) break;
  }
}

void Controller::begin_step() {
  // Safe mode opens no projects, so there is no job or view to follow.
  if (program().tavrin_safe_mode) return;
  // A resampling job is followed once per frame whatever tab is shown; its
  // result goes to the tab that started it. Begin Step runs in a frame at
  // rest too, so the screen is drawn again only when the job ends.
  image_poll_resample(imageState, projectState, image);
  // A jump asked for during an earlier frame is made here, before anything is drawn, and the flag
  // is cleared so that it happens once.
  if (buildState.buildJumpView) {
    view_set_ext(project[projectState.tabIndex], buildState.buildViewTargetX, buildState.buildViewTargetY);
    buildState.buildJumpView = false;
  }
}

// Alarm 0 is armed when a manifest download starts, alarm 2 at the end of a normal start.
void Controller::alarm(int index) {
  if (index == 0) update_check(*this);
  if (index == 2) adjust_screen_size_for_clarity(*this);
}

void Controller::async_http(double id, double status) { update_download_ended(*this, id, status); }

namespace {

// Asks the library about the window once: asking names the main window to
// it (the window and its handle stay for the whole run), and a query every
// frame would cost an X round trip each.
void tell_library_main_window() {
  if (g_window_told) return;
  g_window_told = true;
  (void)is_window_minimized();
}

}  // namespace

// Runs once for each drawn view: finds the part of the window under the pointer, hands over to the
// controller of the active tab's kind, then sees to the cursor and to a changed window size.
void Controller::draw() {
  if (program().tavrin_updating) update_hand_off(*this);
  const double my = rt::window_mouse_get_y(), mx = rt::window_mouse_get_x();
  // The height is tested first, so the top panel wins over both panes. A pointer exactly on a
  // border belongs to the top panel or the left pane, because both tests are strict.
  if (!(my > view_get(14, kViewTopPanel)))
    program().cursorInWindow = kViewTopPanel;
  else if (mx > view_get(13, kViewLeftPane) * view_get(10, kViewLeftPane))
    program().cursorInWindow = kViewWorkArea;
  else
    program().cursorInWindow = kViewLeftPane;
  // The runtime follows the window's minimised state from its events; the
  // library is asked once, which tells it the main window that a second copy
  // of the program brings forward.
  tell_library_main_window();
  program().windowMinimized = rt::window_is_minimized();
  // Nothing below runs while minimised. A size change is still noticed afterwards, because the
  // stored size has not been touched.
  if (program().windowMinimized) return;

  const double kind = projectState.targetFileTypeIndex;
  // Safe mode is tested before the tab kind, as create() returned before it reset the project
  // state.
  if (program().tavrin_safe_mode)
    main_control_safe_mode(*this);
  else if (rt::eq(kind, kTabNone))
    main_control_none(*this);
  else if (rt::eq(kind, kTabImage))
    main_control_image(*this);
  else if (rt::eq(kind, kTabBuild))
    main_control_build(*this);

  // The hold is re-armed every pass the pointer stays where it was, and runs
  // out within two frames of its last arming: before a still screen stops
  // drawing, which takes three frames that drew the same picture.
  if (program().cursorTimer > 0) {
    // Above 0 the timer counts down, at 0 the cursor is reset, and -1 means idle. From 2 it goes
    // to 1, then 0, and the third pass resets the cursor.
    program().cursorTimer -= 1;
  } else if (program().cursorTimer == 0) {
    change_cursor(0);
    program().cursorTimer = -1;
  }

  if (rt::window_get_width() != program().windowWidth || rt::window_get_height() != program().windowHeight) {
    loading_wheel_start(lib);
    if (!program().tavrin_safe_mode)
      rt::with<o_tab>([&](o_tab& b) {
        // Every tab is marked as not visited, so that its view is set up again for the new size
        // when shown. A button with a negative slot has no record to mark.
        if (b.tabSlot >= 0) ui[static_cast<int64_t>(b.tabSlot)].tabVisited = false;
      });
    adjust_screen_size_for_clarity(*this);
    // Read again after the layout, so a size that the layout itself has set is not taken for
    // another change.
    program().windowWidth = rt::window_get_width();
    program().windowHeight = rt::window_get_height();
    loading_wheel_stop();
  }
}

void Controller::game_end() {
  // Done before the safe mode test, so the picture is let go on both ways out.
  image_forget_resample_picture(imageState);
  if (program().tavrin_safe_mode) return;
  // No dialog can be seen any more: a failed save tells in the runtime's
  // message box.
  projectState.programEnding = true;
  if (settings.settingsToggleSaveOnClose) save_file(*this, false, true);
}

// Compares names exactly, upper and lower case included, over tabs of both kinds. With tabs "rose"
// and "fern" and "rose" active, skip_current lets "rose" through but still reports "fern".
bool Controller::name_in_use(const std::string& name, bool skip_current) const {
  const ProjectState& p = projectState;
  for (int64_t i = 0; i < rt::ds_list_size(p.listTabs); ++i) {
    const std::string n = rt::as_string(rt::ds_map_find_value(rt::as_map(rt::ds_list_find_value(p.listTabs, i)), "name"));
    if (skip_current && n == p.targetFileName) continue;
    if (n == name) return true;
  }
  return false;
}

// Changes the name in the tab button, the list record and the project state. An empty answer, as
// after Cancel, or a name held by another tab changes nothing.
void Controller::rename_current_tab(const std::string& answer) {
  if (answer.empty()) return;
  if (name_in_use(answer, true)) {
    show_message_box(ui, kNameInUseText, messageBoxRenameClash);
    return;
  }
  ProjectState& p = projectState;
  rt::with<o_tab>([&](o_tab& b) {
    if (!rt::eq(b.tabSlot, p.tabIndex)) return;
    // Keeps the first name over several renames: from A to B to C, the previous name stays A while
    // the current one becomes C.
    if (b.tabPrevFileName.empty()) b.tabPrevFileName = b.tabFileName;
    b.tabFileName = answer;
  });
  for (int64_t i = 0; i < rt::ds_list_size(p.listTabs); ++i) {
    rt::DsMap rec = rt::as_map(rt::ds_list_find_value(p.listTabs, i));
    // The record is found by the old name, so targetFileName may change only after this loop.
    if (rt::as_string(rt::ds_map_find_value(rec, "name")) == p.targetFileName) {
      rt::ds_map_set(rec, "name", answer);
      break;
    }
  }
  p.targetFileName = answer;
}

// Opens a 200 by 200 blank image tab under the given name. A canvas that cannot be made raises an
// error, which async_dialog catches and reports.
void Controller::create_new_project(const std::string& answer) {
  if (answer.empty()) return;
  // A project file of that name that no tab holds is never replaced.
  if (name_in_use(answer, false) || rt::file_exists(project_file_path(kTabImage, answer))) {
    show_message_box(ui, kNameInUseText, messageBoxRenameClash);
    return;
  }
  // The slot is taken only once the canvas exists, so a failure leaks none.
  if (!register_new_tab(*this, kTabImage, answer,
                        [&] { return image_import_blank_canvas(*this, projectState.tabIndex, 200, 200); }))
    rt::raise("the blank canvas could not be made");
}

// Receives the answer to a text prompt and passes it on by the kind stored when the prompt was
// opened. An unsuitable name is refused here, before either command sees it.
void Controller::async_dialog(bool status, const std::string& result) {
  const double prompt = dialogs.asyncDialogueTypeIndex;
  try {
    message_box_destroy(ui);
    // A cancelled prompt and an empty entry both become an empty answer, which the two commands
    // ignore.
    const std::string answer = status && !result.empty() ? result : "";
    const bool naming = rt::eq(prompt, kPromptRenameTab) || rt::eq(prompt, kPromptNewProject);
    if (naming && !answer.empty() && !project_name_problem(answer).empty()) {
      show_message_box(ui, project_name_problem(answer) + "###", messageBoxRenameClash);
      ui.toggleFadeToBlack = false;
    } else if (rt::eq(prompt, kPromptRenameTab)) {
      rename_current_tab(answer);
      ui.toggleFadeToBlack = false;
    } else if (rt::eq(prompt, kPromptNewProject)) {
      create_new_project(answer);
      ui.toggleFadeToBlack = false;
    }
  } catch (const rt::Error&) {
    show_message_box(ui, "Invalid Entry###", messageBoxInvalidEntry);
  }
  // Stands after the catch, so the prompt counts as closed after a caught error too.
  dialogs.toggleAsyncDialogue = false;
}

// Last stop for an error nobody caught: logs it, writes the crash log that sends the next start
// into safe mode, and tells the user. Without a summary there is nothing to log and only the
// notice is shown.
double Controller::unhandled_exception_handler(rt::DsMap summary) {
  message_box_destroy(ui);
  if (!summary.is_none()) {
    // Turns an entry of any type into text, so it can be joined to the labels below.
    auto entry = [&](const char* key) { return rt::string(rt::ds_map_find_value(summary, key)); };
    debug(lib, {"FATAL ERROR", "1.) " + entry("message"), "2.) " + entry("stack"), "3.) " + entry("line")});
    debug(lib, {rt::json_encode(summary)});
    // The log is written before the notice, so closing the program while
    // the notice is open still leaves it for the next start.
    write_crash_log(summary);
  }
  rt::show_message(rt::string_hash_to_newline(std::string(kCrashNotice) + kSupportEmail + " to report this issue."));
  return 0;
}

// Empties the error folder by removing and recreating it, then ends the program, since a normal
// start is made only in create().
void Controller::safe_mode_clear_error() {
  rt::directory_destroy(rt::game_save_id() + "Error");
  rt::directory_create(rt::game_save_id() + "Error");
  rt::show_message("The error has been cleared and Tavrin will now close.");
  rt::game_end();
}

void Controller::safe_mode_try_again() {
  if (start_manifest_download(*this)) alarm0 = rt::game_get_speed() * 10;
}

void Controller::safe_mode_copy() {
  rt::clipboard_set_text(safeMode.safeModeErrorLog);
  // 120 frames at the speed of 60, so two seconds.
  safeMode.safeModeCopiedTimer = 2 * rt::game_get_speed();
}

void Controller::safe_mode_update() {
  // The flag is set before the download starts, so a second press does not start another. While it
  // is set, draw() calls the hand-over on each pass.
  if (program().tavrin_updating) return;
  program().tavrin_updating = true;
  start_update_download(*this);
}

bool Controller::save_settings(bool writePlainCopy) {
  // The namespace is needed: inside the class the plain name finds this method, not the free
  // function.
  return tavrin::save_settings(settings, projectState.targetFileName, projectState.targetFileTypeIndex,
                               colorPicker.mapMyStash, writePlainCopy);
}

}  // namespace tavrin
