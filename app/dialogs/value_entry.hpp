#pragma once
// The value-entry bodies: one or two single-line boxes with caret,
// selection, typing, Tab focus through the boxes and buttons, and Enter on
// a focused button, which each reports as its answer (the dialog is still
// open then; the caller ends its body and has the answer carried out).
// They take the active tab's image record (null without a tab), which the
// live update of the size boxes and the picker's focus rule read, and the
// catalogue of the picker's thread-number box.
#include "dialogs/actions.hpp"

namespace tavrin {

struct CatalogueState;
struct ImageTab;
class o_messageBox;

// Width in box 0 and height in box 1 (kinds 2, 38, 39, 40).
DialogAnswer show_message_box_set_two_numbers(o_messageBox& d, ImageTab* tab, const CatalogueState& catalogue,
                                              bool allowDecimal = false);
// The search box of My Stash: digits and the letters of "BLANC"; the caller
// sets textBoxInvalidIndex every frame.
DialogAnswer show_message_box_set_one_number(o_messageBox& d, ImageTab* tab, const CatalogueState& catalogue);
// A name (kind 43): letters, digits, "-", "_" and spaces that fit the box.
DialogAnswer show_message_box_set_one_string(o_messageBox& d, ImageTab* tab, const CatalogueState& catalogue);

}  // namespace tavrin
