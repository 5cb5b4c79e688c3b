#pragma once
// The home screen, shown while no tab is active: the top panel, the work area
// (welcome line, release notes or the PDF page browser), the information page
// and the settings page, then the dim overlay and the toast.
#include <string>

namespace tavrin {

struct Controller;

// The input of one home-screen call, taken at its start, and the two flags
// the page browser sets for the rest of the call.
struct HomeInput {
  bool held = false, pressed = false, released = false;  // left button
  bool wheelUp = false, wheelDown = false;
  bool middlePressed = false, middleHeld = false;
  bool hover = false;      // the pointer is over an active control of the browser
  bool overPanel = false;  // the pointer is over the browser's control panel
};

// Draws the part of the home screen that belongs to the view being drawn.
void main_control_none(Controller& c);

// The dim overlay step every screen controller ends with: moves the dim one
// step (0.046875) toward 0.75 while a dialog asks for it, else toward 0, then
// covers views 0 to 2 with black at that strength.
void draw_dim_overlay(Controller& c);

// Where the release notes are read from: the updater folder's
// "Release Notes/release_notes.txt".
std::string release_notes_path();

// Game data of the home screen.
inline constexpr const char* kInfoButtonSprite = "spr_info_button";  // one frame per colour scheme
inline constexpr double kPlaceholderTabFrame = 5;

inline constexpr const char* kWelcomeLine =
    "Start a new project or open any file to get started!#(.tavr, .png, .jpg, .jpeg OR .pdf)";
inline constexpr const char* kInfoPageText =
    "Thank you for using Tavrin!##This program designed to allow you to import an image or chart, edit and then "
    "build it!##When you're ready, get started by opening a .tavr, .png, .jpg, .jpeg, or .pdf.#";

}  // namespace tavrin
