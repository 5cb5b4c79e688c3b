#pragma once
// The settings page of view 4: drawn by whichever screen is showing while
// view 4 is drawn; every change takes effect and is saved at once.
namespace tavrin {

struct Controller;

// Draws the page and handles its clicks (on release of the left button).
void draw_settings(Controller& c);

inline constexpr const char* kCloseButtonSprite = "spr_close_button";
inline constexpr const char* kHeadingFont = "fnt_heading";
inline constexpr const char* kTextFont = "fnt_text";

}  // namespace tavrin
