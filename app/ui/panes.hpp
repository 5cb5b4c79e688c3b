#pragma once
// Pane and page toggles and the eased top panel. toggle_left_window_pane is
// declared in ui/layout.hpp.
namespace tavrin {

struct Controller;

// Shows the information page (view 3) / the settings page (view 4).
void toggle_help_page(Controller& c);
void toggle_settings(Controller& c);
// Opens the new-project chooser (dialog kind 27), "Open File" preselected;
// on an image tab a floating piece is put down first.
void toggle_new_project(Controller& c);
// One easing step of the top panel's height towards 124, or towards
// collapsed_height while the tab's panel is collapsed; the work area and the
// left pane follow.
void top_panel_ease(Controller& c, double collapsed_height);

inline constexpr const char* kNewProjectChooserText = "      Choose from one of the following:     #########";

}  // namespace tavrin
