#pragma once
// The value-entry bodies: one or two single-line boxes with caret,
// selection, typing, Tab focus through the boxes and buttons, and Enter on
// a focused button.
namespace tavrin {

struct Controller;
class o_messageBox;

// Width in box 0 and height in box 1 (kinds 2, 38, 39, 40).
void show_message_box_set_two_numbers(o_messageBox& d, Controller& c, bool allowDecimal = false);
// The search box of My Stash: digits and the letters of "BLANC"; the caller
// sets textBoxInvalidIndex every frame.
void show_message_box_set_one_number(o_messageBox& d, Controller& c);
// A name (kind 43): letters, digits, "-", "_" and spaces that fit the box.
void show_message_box_set_one_string(o_messageBox& d, Controller& c);

}  // namespace tavrin
