#pragma once
// Window layout, toolbars and the tab strip.
#include <string>

namespace tavrin {

struct Controller;
struct UiState;

// Shows or hides the left pane (view 2) and fits the work area beside it.
void toggle_left_window_pane(bool shown);
// Makes the toolbar of the tab kind.
void set_ui_buttons(const UiState& u, int kind);
// Forgets the remembered handle places of the tab slot.
void reset_slider_positions(UiState& ui, int slot);
// Re-places the scroll handles for the current views and zeroes the list
// offsets of the tab slot.
void reset_slider_buttons(UiState& ui, int slot);

// The smallest window the layout allows.
inline constexpr int kMinWindowWidth = 1200;
inline constexpr int kMinWindowHeight = 640;

// Top panel heights: open, collapsed on a build tab, collapsed otherwise; the
// left pane's width with no tab.
inline constexpr double kTopPanelOpen = 124;
inline constexpr double kTopPanelCollapsedBuild = 58;
inline constexpr double kTopPanelCollapsed = 30;
inline constexpr double kLeftPaneNoTab = 212;

// The font the command buttons draw their labels in; the toolbar measures
// the labels in it.
inline constexpr const char* kCommandButtonFont = "fnt_command_button";

// The toolbar's column positions for the tab kind at window width w (the
// layout pass's toolbar step): every command button gets its column's x,
// its placeholder label and its label shift.
void place_toolbar_buttons(Controller& c, double w);

}  // namespace tavrin
