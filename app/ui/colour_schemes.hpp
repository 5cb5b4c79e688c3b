#pragma once
// The two colour schemes of the interface and the global pill-button states
// mirrored from the settings.
#include <array>

#include "rt/math.hpp"
#include "shell/settings_state.hpp"

namespace tavrin {

inline constexpr int kColourRoles = 23;
using ColourScheme = std::array<double, kColourRoles>;  // colour values 0xBBGGRR by role

struct ColourSchemeState {
  std::array<ColourScheme, 2> colorPalette{};  // [0] "Cream", [1] "Teal"
  std::array<double, 7> GMS2GlobalButtonState{};
};

// Fills both schemes.
void set_colour_palette(ColourSchemeState& c);
// Copies the sort key, sort order, colour scheme, save on close and the
// checkered background into states 2 to 6; states 0 and 1 are 0.
void mirror_global_button_states(ColourSchemeState& c, const SettingsState& s);
// The colour of a role in the scheme the settings select.
double palette_colour(const ColourSchemeState& c, const SettingsState& s, int role);
// Sets the window colour and the room's background colour.
void window_set_colour(double colour);

}  // namespace tavrin
