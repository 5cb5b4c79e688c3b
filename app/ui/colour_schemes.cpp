// The interface colours: seven base colours per scheme, assigned to 23 roles.
#include "ui/colour_schemes.hpp"

#include "rt/game.hpp"
#include "rt/window.hpp"

namespace tavrin {

namespace {

// Each constant is 0xBBGGRR, blue first: beige 0xCBDEE6 is red 0xE6, green 0xDE and blue 0xCB.
constexpr double cream = 0xEEFAFD, beige = 0xCBDEE6, grey = 0x909799, dark_grey = 0x484B4C, near_black = 0x2C3033;
constexpr double dark_teal = 0x332D0D, teal = 0x4C4414, white = 0xFFFFFF, black = 0x000000;

// A colour's position in the list is its role number, so both schemes must keep the same order:
// role 3 is near_black here and white in kTeal. A list with fewer than 23 entries would still
// compile and leave its last roles at 0, which is black.
constexpr ColourScheme kCream = {cream,     beige, beige,      near_black, cream,      dark_grey, white, grey,
                                 cream,     white, cream,      near_black, cream,      near_black, dark_grey,
                                 dark_grey, dark_grey, beige,  grey,       dark_grey,  black,      cream, cream};
constexpr ColourScheme kTeal = {dark_teal, teal,  white,     white, dark_teal, white, black, dark_teal,
                                dark_teal, white, white,     black, white,     black, teal,  white,
                                white,     teal,  dark_teal, white, white,     teal,  dark_teal};

}  // namespace

// Before this runs both schemes hold only zeros, so any role looked up reads as black.
void set_colour_palette(ColourSchemeState& c) { c.colorPalette = {kCream, kTeal}; }

// The states are a snapshot: a setting changed later shows here only after another call. The sort
// key and the colour scheme go in as they are, the flags as 1 or 0.
void mirror_global_button_states(ColourSchemeState& c, const SettingsState& s) {
  c.GMS2GlobalButtonState = {0,
                             0,
                             s.settingsCycleSortByIndexColorsStitchCount,
                             s.settingsToggleSortByAscendingDescending ? 1.0 : 0.0,
                             s.settingsToggleLightMode,
                             s.settingsToggleSaveOnClose ? 1.0 : 0.0,
                             s.settingsToggleCheckerBoardBackground ? 1.0 : 0.0};
}

// A role outside 0 to 22, negative ones included, throws std::out_of_range from at().
double palette_colour(const ColourSchemeState& c, const SettingsState& s, int role) {
  return c.colorPalette[rt::truth(s.settingsToggleLightMode) ? 1 : 0].at(static_cast<std::size_t>(role));
}

void window_set_colour(double colour) {
  rt::window_set_colour(static_cast<uint32_t>(colour));
  rt::room_set_background_colour(static_cast<uint32_t>(colour));
}

}  // namespace tavrin
