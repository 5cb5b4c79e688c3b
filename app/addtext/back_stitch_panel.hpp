#pragma once
// The status row's panel switch and "Reset View", and the "Back Stitches"
// panel of the Add Text dialog: back stitches on or off, their style, "Back
// stitches only", their colour; and the switch into and out of the line
// fonts' mode, which forces back stitches only at letter height 9 and gives
// the earlier values back when left.
#include "addtext/dialog.hpp"

namespace tavrin {

struct AddTextState;
struct ColourSchemeState;

// Letter height while the line fonts are in force.
inline constexpr double kAddTextLinesHeight = 9;

// The status-row buttons, and the panel when it is the one shown at the start
// of the frame. False when its "Change Color" was pressed: the body then
// hands the back-stitch colour to the picker and ends at once.
bool add_text_back_stitch_panel(AddTextState& s, const ColourSchemeState& schemes, o_messageBox& d,
                                const AddTextFrame& f);

// Enters or leaves the line fonts' mode when the settings' mode differs from
// the one recorded on the dialog.
void add_text_lines_switch(AddTextState& s, o_messageBox& d);

}  // namespace tavrin
