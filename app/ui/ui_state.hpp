#pragma once
// Window layout and widgets: the dim overlay, the toast, the toolbar tables
// and the per-tab layout record.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/owned.hpp"
#include "lib/tab_table.hpp"

namespace tavrin {

// Width of a project tab (o_tab), the step between two tabs of the strip.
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
  double transitionAlpha = 0;  // fade of the tab's contents, 0 on activation
  bool toggleGrid = false;     // grid lines shown
  // Remembered places of the slider handles by handle ID (0 vertical, 1
  // horizontal); -1 none.
  std::array<double, 2> sliderX{-1, -1}, sliderY{-1, -1};
  // The colour list's offsets the handles set: x 0 to -135 (build tabs), y 0
  // or less; the tab controllers add them to the rows they draw.
  double buildStitchInfoX = 0, buildStitchInfoY = 0;
};

struct UiState {
  bool tabsLatched = false;
  bool toggleFadeToBlack = false;  // the window behind a dialog is dimmed
  double fadeToBlackAlpha = 0;
  std::string toastMessage;
  double toastTimer = -1;
  double toastMessageY = -20;
  uint64_t toastFrame = UINT64_MAX;  // the frame whose toast pass counted down
  Owned<rt::DsList> listImageButtonsCreate, listBuildButtonsCreate;  // toolbar tables
  bool windowMinSizeSet = false;  // the window's minimum size was given to it
  TabTable<UiTab> tabs;

  // The layout record of a tab slot.
  UiTab& operator[](int64_t slot) { return tabs[slot]; }
};

}  // namespace tavrin
