#pragma once
// Window layout and widgets: the project tab buttons, the dim overlay, the
// toast, the toolbar tables.
#include <string>
#include <vector>

#include "lib/owned.hpp"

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

struct UiState {
  std::vector<TabButton> tabButtons;
  std::vector<bool> tabVisited;  // by slot: laid out for the current window size
  bool tabsLatched = false;
  bool toggleFadeToBlack = false;  // the window behind a dialog is dimmed
  double fadeToBlackAlpha = 0;
  std::string toastMessage;
  double toastTimer = -1;
  double toastMessageY = -20;
  Owned<rt::DsList> listImageButtonsCreate, listBuildButtonsCreate;  // toolbar tables
};

}  // namespace tavrin
