#pragma once
// Pane and page toggles and the eased top panel. toggle_left_window_pane is
// declared in ui/layout.hpp.
namespace tavrin {

struct UiState;

// Shows the information page (view 3) / the settings page (view 4).
void toggle_help_page();
void toggle_settings();
// One easing step of the top panel's height towards 124, or towards
// collapsed_height while the panel of the tab slot is collapsed; the work
// area and the left pane follow.
void top_panel_ease(UiState& ui, int slot, double collapsed_height);

}  // namespace tavrin
