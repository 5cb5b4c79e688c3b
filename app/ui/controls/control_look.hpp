#pragma once
// What the Add Text dialog's controls share: the colour roles of the
// dialog's scheme, the pointer test of the work area and the dimmed alpha.
// The controls are immediate-mode; they keep no state of their own.
#include <string>

#include "lib/program_state.hpp"
#include "rt/gfx_colour.hpp"
#include "ui/colour_schemes.hpp"

namespace tavrin {

// Alpha of a disabled control.
inline constexpr double kControlDisabledAlpha = 0.4;

// Colour role r of the scheme lightMode (0 or 1).
inline rt::Colour control_role(const ColourSchemeState& schemes, int lightMode, int r) {
  return rt::Colour(static_cast<uint32_t>(schemes.colorPalette[lightMode != 0 ? 1 : 0][static_cast<size_t>(r)]));
}

// The controls react to the pointer only over the work area.
inline bool control_pointer_live() { return program().cursorInWindow == 1; }

// The press latch of the push and option buttons: a press over the button
// takes the latch; a release over it is a click while the latch still names
// it. The dialog empties the latch once the left button is up.
inline bool control_latch_click(bool hovered, bool pressed, bool released, std::string& latch, const std::string& id) {
  if (hovered && pressed) latch = id;
  return hovered && released && latch == id;
}

}  // namespace tavrin
