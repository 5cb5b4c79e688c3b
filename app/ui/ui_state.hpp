#pragma once
// Window layout and widgets: the project tab buttons, the dim overlay, the
// toast, the toolbar tables and the per-tab layout record.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/owned.hpp"
#include "lib/tab_table.hpp"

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

// Pill states per tab: row 0 image tabs, row 1 build tabs; number 0 of each
// row stays 0 for the single-action pills.
inline constexpr int kPillRows = 2;
inline constexpr int kPillNumbers = 8;

// The layout of one tab.
struct UiTab {
  bool collapseTopPanel = false;
  double leftWindowPaneX = 270;  // width of the left pane
  bool tabVisited = false;       // its view was fitted since the last reset
  std::array<std::array<double, kPillNumbers>, kPillRows> GMS2ButtonState{};
};

struct UiState {
  std::vector<TabButton> tabButtons;
  bool tabsLatched = false;
  bool toggleFadeToBlack = false;  // the window behind a dialog is dimmed
  double fadeToBlackAlpha = 0;
  std::string toastMessage;
  double toastTimer = -1;
  double toastMessageY = -20;
  Owned<rt::DsList> listImageButtonsCreate, listBuildButtonsCreate;  // toolbar tables
  bool windowMinSizeSet = false;  // the window's minimum size was given to it
  TabTable<UiTab> tabs;

  // The layout record of a tab slot.
  UiTab& operator[](int64_t slot) { return tabs[slot]; }
};

}  // namespace tavrin
