#pragma once
// Pill buttons: a filled rounded rectangle around a one-line label showing a
// state. They draw and answer whether the pointer is over them (and they are
// enabled); the caller acts on its own click.
#include <string>

namespace tavrin {

struct ColourSchemeState;
struct SettingsState;
struct UiState;
struct UiTab;

// Pills draw in the scheme the settings select.
// A per-tab pill: the state GMS2ButtonState[row][number] of the active tab's
// layout record; "N/A" when there is none (null).
bool draw_gms2_toggle_button(const ColourSchemeState& schemes, const SettingsState& settings, const UiTab* tab,
                             double row, double number, double x, double y, const std::string& off,
                             const std::string& on, double margin, bool disabled);
// The layout record of the slot for a per-tab pill; null without a tab.
const UiTab* pill_tab(UiState& ui, int slot);
// A program-wide pill of two states.
bool draw_gms2_toggle_global_button(const ColourSchemeState& schemes, const SettingsState& settings, double number, double x, double y, const std::string& off,
                                    const std::string& on, double margin, bool disabled);
// A program-wide pill of three states; "N/A" when disabled with the N/A flag.
bool draw_gms2_cycle_3_global_button(const ColourSchemeState& schemes, const SettingsState& settings, double number, double x, double y, const std::string& label0,
                                     const std::string& label1, const std::string& label2, double margin, bool na,
                                     bool disabled);

}  // namespace tavrin
