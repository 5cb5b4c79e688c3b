#pragma once
// The toast line: one short notice at a time that slides in at the top of
// the work area and lapses after its time in drawing passes.
#include <string>

namespace tavrin {

struct ColourSchemeState;
struct SettingsState;
struct UiState;

// Shows the message for the time in drawing passes of the views that show
// toasts; a toast already on screen keeps its place.
void display_toast_message(UiState& u, const std::string& message, double time);
// The toast pass, the last thing every screen draws in each of its passes:
// draws and counts down the toast in the work area and on the information page.
void draw_toast_message(UiState& u, const ColourSchemeState& schemes, const SettingsState& settings);

}  // namespace tavrin
