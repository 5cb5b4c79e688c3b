#pragma once
// The Add Text dialog's horizontal slider: a track of whole values from
// minimum to maximum with a round knob that a press on it grabs and the
// pointer's x then drags, until the left button is let go.
#include <string>

namespace tavrin {

struct ColourSchemeState;

// One frame of the slider named id, its track from (x, y + 1) over width
// pixels and its knob centred at y; latchedSlider is the dialog's record of
// the slider being dragged. Returns the value after this frame (the value
// passed in unless dragged).
double show_message_box_add_text_slider(const ColourSchemeState& schemes, int lightMode, std::string& latchedSlider,
                                        const std::string& id, double x, double y, double width, double value,
                                        double minimum, double maximum, bool pressed, bool held,
                                        bool enabled = true);

}  // namespace tavrin
