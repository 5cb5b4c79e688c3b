#pragma once
// The application controller o_control: its state, composed of the groups
// of each subsystem, and its events. The frame loop's object forwards its
// events here; window, dialogs and unbuilt subsystems are reached through
// the services.
#include <string>
#include <vector>

#include "lib/control_state.hpp"
#include "palette/catalogue.hpp"
#include "shell/colour_schemes.hpp"
#include "shell/program_state.hpp"
#include "shell/services.hpp"
#include "shell/settings.hpp"

namespace tavrin {

// A project tab's button on the tab strip.
struct TabButton {
  double x = 0, y = 1;
  double tabIndex = -1;
  std::string targetFileName, targetPrevFileName;
  double targetFileTypeIndex = 0;
};

// Width of a tab button, the step between two buttons of the strip.
inline constexpr double kTabButtonWidth = 212;
// Highest slot start-up restores.
inline constexpr int kLastRestoredSlot = 32;

struct Controller : Control,
                    SafeModeState,
                    ScreenState,
                    ContainerState,
                    LabelTables,
                    ColourFieldState,
                    AddTextDefaults,
                    SettingsState,
                    ColourSchemeState,
                    CatalogueState {
  Controller(RuntimeServices& rt_services, SubsystemServices& subsystems, std::string data_folder);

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
  // The unhandled-error handler: the error summary {"message", "stack", "line"}.
  double unhandled_exception_handler(rt::DsMap summary);

  // Safe-mode screen actions.
  void safe_mode_clear_error();
  void safe_mode_try_again();
  void safe_mode_copy();
  void safe_mode_update();

  // Saves the settings from the current state.
  bool save_settings(bool writePlainCopy);

  std::vector<TabButton> tabButtons;
  std::vector<bool> tabVisited;  // by slot
  double alarm0 = -1, alarm2 = -1;

 private:
  void restore_projects(const std::string& folder, double type);
  void rename_current_tab(const std::string& answer);
  void create_new_project(const std::string& answer);
  bool name_in_use(const std::string& name, bool skip_current) const;

  RuntimeServices& run_;
  SubsystemServices& sub_;
  std::string data_folder_;  // the install folder: the program's data files
};

// Game data of the version label: its font and the shader of its first pass.
inline constexpr const char* kVersionFont = "fnt_version";
inline constexpr const char* kVersionShader = "sh_version_label";
// The corner ornament of the home and safe-mode screens: frame 0 in the
// accent colour, frame 1 a darker shade of it.
inline constexpr const char* kCornerOrnamentSprite = "spr_corner_ornament";
// Dialog kind of the chart-capture terms.
inline constexpr int kCaptureTermsDialog = 49;

inline constexpr const char* kNameInUseText = "       Failed to rename file##File name is currently in use.###";
inline constexpr const char* kSafeModeNotice = "Tavrin closed unexpectedly and will enter Safe Mode.";
inline constexpr const char* kCrashNotice =
    "Oops! Something went wrong!##We're sorry about that! Tavrin encountered an unexpected error.##Please email ";
// The support address named in the crash notices (a setting of the build).
inline constexpr const char* kSupportEmail = "support@tavrin.app";

}  // namespace tavrin
