#pragma once
// What a double click in the Add Text box selects: the run of spaces or of
// other characters around a position, never crossing a line break.
#include <array>
#include <string>

namespace tavrin {

// [start, end] of the run around the character after position (the one
// before it at the end of a line or of the text); [position, position] on an
// empty line or an empty text. position lies from 0 to the text's length.
std::array<double, 2> show_message_box_add_text_word_bounds(const std::string& text, double position);

}  // namespace tavrin
