#pragma once
// The Add Text dialog's multi-line text box, one call per frame: the
// keyboard phase (typing, line breaks, Backspace and Delete with repeat,
// cut, copy, paste, select all, caret keys), then the pointer and scrolling,
// then drawing. The text is UTF-8; positions count code points.
#include <cstdint>
#include <string>

#include "addtext/text_box_view.hpp"

namespace tavrin {

struct AddTextState;

// Typing and pasting never make the text longer than this many characters.
inline constexpr int64_t kAddTextMaxChars = 300;

// Typed characters as the box inserts them: well-formed UTF-8 without
// control characters (code points below 32, and 127).
std::string add_text_typed(const std::string& typed);
// Clipboard text as the box inserts it: "\r\n" and then "\r" made line
// breaks, other control characters dropped, and no more than keep
// characters kept, so that a huge clipboard costs only what is kept.
std::string add_text_pasted(const std::string& clipboard, int64_t keep);

// The keyboard phase: edits the working text, caret and anchor, writes the
// text back to the settings. True when it changed the text (also when an
// insertion found no room left).
bool add_text_box_keys(AddTextState& s, MessageBoxState& d, AddTextBoxCall& k);

// One frame of the box at (x, y), w by h pixels; pressed and down are the
// left button's flags of the frame. True when the keys changed the text.
bool show_message_box_add_text_text_box(AddTextState& s, MessageBoxState& d, double x, double y, double w,
                                        double h, bool pressed, bool down);

}  // namespace tavrin
