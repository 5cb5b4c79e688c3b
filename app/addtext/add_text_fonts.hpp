#pragma once
// The Add Text font catalogue: building it, the catalogue in force and the
// paths of its files.
#include <string>

#include "addtext/add_text_state.hpp"

namespace tavrin {

// Builds the font catalogue of the Add Text dialog.
void add_text_set_fonts(AddTextState& s);

// The line fonts are in force: back stitches on in the "Lines only" mode.
bool add_text_lines_mode(const AddTextState& s);

// The font file of the selected row of the catalogue in force ("" for the
// built-in face, or a row outside the catalogue).
std::string add_text_selected_font_file(const AddTextState& s);

// The path of a catalogue file in the install folder's fonts/ ("" stays "").
std::string add_text_font_path(const std::string& file);

}  // namespace tavrin
