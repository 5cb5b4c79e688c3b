#pragma once
// The panels' column of radio choices: each label right-aligned left of its
// mark, the marks 28 pixels apart; a release within 9 pixels of a mark
// chooses it.
#include <string>
#include <vector>

#include "image/tab/frame_input.hpp"

namespace tavrin {

struct SettingsState;

// Draws the choices with the first mark centred at (x, y). A release on an
// enabled choice not yet chosen clears the others and chooses it; returns
// its index, else -1. Sets in.widgetHovered over an enabled mark.
int panel_radio_column(const SettingsState& settings, FrameInput& in, const std::vector<std::string>& labels,
                       bool* chosen, size_t count, double x, double y, bool enabled);

}  // namespace tavrin
