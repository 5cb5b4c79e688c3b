#pragma once
// The New Project command.
namespace tavrin {

struct Controller;

// Opens the new-project chooser (dialog kind 27), "Open File" preselected;
// on an image tab a floating piece is put down first.
void toggle_new_project(Controller& c);

inline constexpr const char* kNewProjectChooserText = "      Choose from one of the following:     #########";

}  // namespace tavrin
