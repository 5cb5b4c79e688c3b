#pragma once
// The "Format Text" panel of the Add Text dialog (letter height, stroke,
// letter and line spacing sliders with their read-outs, alignment, bold and
// italic) and the text-colour row drawn under either panel.
#include <string>

#include "addtext/dialog.hpp"

namespace tavrin {

struct AddTextState;
struct ColourSchemeState;

// The stroke name of a weight from -2 to 2 ("" outside).
std::string add_text_stroke_name(double weight);

// The panel's controls; every change marks the render stale.
void add_text_format_panel(AddTextState& s, const ColourSchemeState& schemes, o_messageBox& d,
                           const AddTextFrame& f);
// The text-colour swatch and its "Change Color". False when the button was
// pressed: the body then hands the text colour to the picker and ends at once.
bool add_text_colour_row(const AddTextState& s, const ColourSchemeState& schemes, o_messageBox& d,
                         const AddTextFrame& f);

}  // namespace tavrin
