#pragma once
// The Add Text box's pointer, scrolling and drawing: the text beam over the
// box, clicks, Shift+click, double click on a word and drag selection; the
// scroll offsets that keep the caret in view; the white box, the text area
// drawn through its own surface (selection, lines, blinking caret) and the
// red frame.
#include <string>
#include <vector>

#include "dialogs/message_box.hpp"

namespace tavrin {

// The working values of one call of the box, shared by its phases.
struct AddTextBoxCall {
  std::string text;  // the text as the keyboard phase left it
  bool control = false, shift = false;
};

// The text's lines (split at "\n", empty pieces kept; one empty line for an
// empty text).
std::vector<std::string> add_text_box_lines(const std::string& text);

// The mouse phase and the scrolling to the caret of the box at (x, y), w by
// h pixels; moves caret and anchor, never the text.
void add_text_box_mouse(MessageBoxState& d, const AddTextBoxCall& k, double x, double y, double w, double h,
                        bool pressed, bool down);
// The drawing phase, with the caret blink.
void add_text_box_draw(MessageBoxState& d, const AddTextBoxCall& k, double x, double y, double w, double h);

}  // namespace tavrin
