#pragma once
// The panels' pill buttons: drawn every frame, and a click only when the
// left button went down and up on the same pill.
#include <string>

#include "image/tab/frame_input.hpp"

namespace tavrin {

struct ColourSchemeState;
struct SettingsState;
struct UiTab;

struct PillResult {
  bool hovered = false;  // the pointer is over the enabled pill
  bool clicked = false;  // and the button was pressed and released on it
};

// A pill of row 0, column 0 and padding 10 with one label; sets
// in.widgetHovered while hovered.
PillResult panel_pill(const ColourSchemeState& schemes, const SettingsState& settings, const UiTab* tab, FrameInput& in,
                       double x, double y, const std::string& label, bool disabled);

}  // namespace tavrin
