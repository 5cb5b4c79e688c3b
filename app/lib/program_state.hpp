#pragma once
// The program-wide state, readable from every object, and the script
// library's own controller state.
#include <string>

namespace tavrin {

struct Controller;

// The script library's controller state: debug numbering and the developer
// access code typed so far.
struct LibraryState {
  double debugVal = -1;  // number of the last debug block written
  std::string devString;  // digits typed so far for the developer access code
};

// Program-wide values.
struct ProgramState {
  std::string tavrin_version = "2.2.5";
  bool tavrin_is_production = TAVRIN_IS_PRODUCTION != 0;
  bool tavrin_updating = false;
  bool tavrin_safe_mode = false;
  // The update the last version manifest offered: its package address,
  // version and notes.
  std::string tavrin_download_url, tavrin_download_version, tavrin_download_release_notes;
  double windowWidth = 0;
  double windowHeight = 0;
  bool windowMinimized = false;
  double cursorInWindow = 0;  // 0 top panel, 1 work area, 2 left pane
  double cursorTimer = 0;
  // The grab cursor's picture (0 the open hand, 1 the closed hand while
  // dragging), set by whichever view is being grabbed.
  double cursorHandFrame = 0;
  double debugX = 0;
  double debugY = 0;
  double debugZ = 1;
  double tabAnchor = 218;  // x of the tab strip's first button
  // The controller o_control, for objects that read it (set when the
  // controller is created; null before).
  Controller* control = nullptr;
};
ProgramState& program();

}  // namespace tavrin
