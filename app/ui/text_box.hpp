#pragma once
// The single-line text boxes of a dialog: one model for all boxes of the
// dialog (texts, one caret, one selection, the glyph boundaries of the box
// with the caret) and the operations that edit it. Positions are in the room
// coordinates of the view the dialog is drawn in; widths are those of the
// current font.
#include <array>
#include <string>
#include <vector>

namespace tavrin {

inline constexpr int kTextBoxes = 6;

struct TextBoxModel {
  std::array<std::string, kTextBoxes> windowTextBox{};
  std::array<int, kTextBoxes> carrotLocIndex{1, 1, 1, 1, 1, 1};  // caret per box, 1 = before the first character
  int carrotWindowIndex = -1;  // the box with the caret, -1 none
  double carrotLocX = -1;
  double carrotLocXInitial = -1, carrotLocYInitial = -1;  // where the focused box's text starts
  double carrotBlinkTimer = 0;
  bool toggleCarrotBlink = false;
  std::vector<double> listX;  // boundary k: x after the first k characters of the focused box
  bool highlighting = false;
  int highlightIndex = 0;  // fixed end of the selection as a listX entry
  double textBoxDoubleClickTime = 300;  // milliseconds
  double textBoxLastClickTime = -1000;
  int textBoxLastClickIndex = -1;
  bool textBoxDoubleClickHeld = false;
  int tabSelectedIndex = -1;  // focus position of the body's Tab cycle
  // Geometry and limits, made by the set-up of the dialog's kind.
  std::array<double, kTextBoxes> textBoxX{}, textBoxY{}, textBoxXLen{};
  std::array<int, kTextBoxes> textBoxCharLimit{-1, -1, -1, -1, -1, -1};  // -1 no limit
  int loopLim = 0;  // boxes 0 to loopLim are in use
};

// Rebuilds listX for the focused box: the running sum of the widths of its
// characters, each measured alone, from carrotLocXInitial.
void text_box_sort_listX(TextBoxModel& m);
// Selects the focused box's whole text, caret at the end.
void text_box_highlight_all(TextBoxModel& m);
// Removes the selection's characters and puts the caret at its start;
// leaves `highlighting` to the caller.
void text_box_delete_highlighted(TextBoxModel& m);
// Inserts a character at the caret, replacing a selection.
void text_box_add_alpha_numerical(TextBoxModel& m, const std::string& ch);
// Inserts a digit at the caret unless a leading zero forbids it; true when
// inserted.
bool text_box_add_number(TextBoxModel& m, const std::string& ch);
// The pointer over `box`, whose text starts at (x, y): a press focuses it
// and places the caret (a second press within the double-click time selects
// all), a drag after a single press selects. True when the press focused it.
bool text_box_click_into(TextBoxModel& m, int box, double x, double y, bool pressed, bool held);
// Shows the caret at once (a click, a caret move, a focus change).
void text_box_show_caret(TextBoxModel& m);
// Focuses the box with its text starting at (x, y) and the caret after the
// last character.
void text_box_focus_end(TextBoxModel& m, int box, double x, double y);

// The number a box holds: its leading digits (and one point), 0 for a text
// without any; never throws.
double text_box_number(const std::string& text);

}  // namespace tavrin
