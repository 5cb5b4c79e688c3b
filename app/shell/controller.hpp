#pragma once
// The application controller o_control: the state of every subsystem, each
// group owned by its subsystem's folder, and the controller's events. The
// frame loop's object forwards its events here.
#include <string>

#include "addtext/add_text_state.hpp"
#include "build/build_state.hpp"
#include "capture/capture_state.hpp"
#include "colorpicker/colour_picker_state.hpp"
#include "dialogs/dialog_state.hpp"
#include "export/export_state.hpp"
#include "ext/os.hpp"
#include "image/image_records.hpp"
#include "image/image_state.hpp"
#include "lib/program_state.hpp"
#include "lib/tab_table.hpp"
#include "palette/catalogue.hpp"
#include "palette/colour_table_state.hpp"
#include "palette/palette_tab.hpp"
#include "project/project_state.hpp"
#include "lib/owned.hpp"
#include "rt/core.hpp"
#include "rt/extension.hpp"
#include "ui/colour_schemes.hpp"
#include "shell/settings.hpp"
#include "shell/shell_state.hpp"
#include "ui/ui_state.hpp"

namespace tavrin {

// Highest slot start-up restores.
inline constexpr int kLastRestoredSlot = 32;

struct Controller {
  // data_folder: the install folder holding the program's data files, ending
  // with "/".
  explicit Controller(std::string data_folder = "");

  // Events.
  void create();
  void begin_step();
  void alarm(int index);
  void draw();
  // The version label in the window's bottom-right corner.
  void draw_gui();
  void game_end();
  // A prompt's answer: status true when confirmed, result the typed text.
  void async_dialog(bool status, const std::string& result);
  // A download ended: its request id and status (0 done, negative failed).
  void async_http(double id, double status);
  // The unhandled-error handler: the error summary {"message", "stack", "line"}.
  double unhandled_exception_handler(rt::DsMap summary);

  // Safe-mode screen actions.
  void safe_mode_clear_error();
  void safe_mode_try_again();
  void safe_mode_copy();
  void safe_mode_update();

  // Saves the settings from the current state.
  bool save_settings(bool writePlainCopy);
  // The install folder the controller was made for, ending with "/".
  const std::string& data_folder() const { return data_folder_; }

  // Controller-wide state of each subsystem.
  SettingsState settings;
  ColourSchemeState schemes;
  CatalogueState catalogue;
  ColourTableState colourTable;
  LibraryState lib;
  SafeModeState safeMode;
  UpdateState update;
  HomeState home;
  ProjectState projectState;
  UiState ui;
  DialogState dialogs;
  ImageState imageState;
  BuildState buildState;
  CaptureState captureState;
  ExportState exportState;
  ColourPickerState colorPicker;
  AddTextState addText;
  // Per-tab records by slot.
  TabTable<ProjectTab> project;
  TabTable<ImageTab> image;
  TabTable<BuildTab> build;
  TabTable<CaptureTab> capture;
  TabTable<ExportTab> exports;
  TabTable<PaletteTab> palette;

  Owned<rt::Surface> surfVersion;  // the rendered version label
  double alarm0 = -1, alarm2 = -1;

 private:
  void restore_projects(const std::string& folder, double type);
  void rename_current_tab(const std::string& answer);
  void create_new_project(const std::string& answer);
  bool name_in_use(const std::string& name, bool skip_current) const;

  std::string data_folder_;
};

// The records of the image tab shown (projectState.tabIndex), for the image
// tab's operations.
ImageRecords active_image_records(Controller& c);

// open_colour_picker (colorpicker/open_picker.hpp) with the shown image
// tab's picker mode, for the image tab's callers that still hold the
// controller.
void show_message_box_create_color_picker(Controller& c, int index, int source);

// Whether start-up claims the single running copy (off for headless runs).
void set_claim_single_instance(bool claim);

// Game data of the version label: its font and the shader of its first pass.
inline constexpr const char* kVersionFont = "fnt_version";
inline constexpr const char* kVersionShader = "sh_version_label";
// The corner ornament of the home and safe-mode screens: frame 0 in the
// accent colour, frame 1 a darker shade of it.
inline constexpr const char* kCornerOrnamentSprite = "spr_corner_ornament";

inline constexpr const char* kNameInUseText = "       Failed to rename file##File name is currently in use.###";
inline constexpr const char* kSafeModeNotice = "Tavrin closed unexpectedly and will enter Safe Mode.";
inline constexpr const char* kCrashNotice =
    "Oops! Something went wrong!##We're sorry about that! Tavrin encountered an unexpected error.##Please email ";
// The support address named in the crash notices (a setting of the build).
inline constexpr const char* kSupportEmail = "support@tavrin.app";

}  // namespace tavrin
