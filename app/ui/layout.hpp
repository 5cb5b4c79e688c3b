#pragma once
// Window layout, toolbars and the tab strip. Until the layout is built these
// change nothing visible.
namespace tavrin {

struct Controller;

// Fill the toolbar tables of the image and build tabs.
void set_image_buttons_config(Controller& c);
void set_build_buttons_config(Controller& c);
void toggle_left_window_pane(Controller& c, bool shown);
// Lays the window's views out for its current size and records the size.
void adjust_screen_size_for_clarity(Controller& c);
// Shows the active tab: its views, toolbar and tab strip.
void set_view_to_tab(Controller& c);
// Makes the toolbar of the tab kind.
void set_ui_buttons(Controller& c, int kind);
void reset_slider_positions(Controller& c, int slot);

}  // namespace tavrin
