// Typing into the picker's focused box: digits and the letters of thread
// numbers, select-all, the caret keys with Shift selecting, Backspace with
// its repeat, and the typed values applied to the picked colour at once.
// Only key codes are read: text that arrives as characters (any keyboard
// layout's text, an input method, a paste) never reaches the boxes.
#include <algorithm>
#include <cstdlib>

#include "colorpicker/picker_body.hpp"
#include "dialogs/dialog_parts.hpp"
#include "palette/catalogue.hpp"
#include "rt/gfx_text.hpp"

namespace tavrin {

namespace {

size_t at(int i) { return static_cast<size_t>(i); }

// The characters the selection covers (0 without a selection).
int selected_length(const TextBoxModel& m, int k) {
  if (!m.highlighting) return 0;
  const int len = static_cast<int>(m.windowTextBox[at(k)].size());
  const int a = std::clamp(m.highlightIndex + 1, 1, len + 1);
  const int p = std::clamp(m.carrotLocIndex[at(k)], 1, len + 1);
  return std::abs(a - p);
}

// The character a key of this frame types: the first of 0-9, then in DMC
// mode without Ctrl B, L, A, N, C; empty for none.
std::string typed_character(const PickerFrame& f, bool dmcLetters) {
  for (int k = 0; k < 10; ++k)
    if (f.digitPressed[at(k)]) return std::string(1, static_cast<char>('0' + k));
  if (!dmcLetters) return "";
  const std::pair<bool, char> letters[] = {
      {f.keyBPressed, 'B'}, {f.keyLPressed, 'L'}, {f.keyAPressed, 'A'}, {f.keyNPressed, 'N'}, {f.keyCPressed, 'C'}};
  for (const auto& [pressed, letter] : letters)
    if (pressed) return std::string(1, letter);
  return "";
}

// One character left (-1) or right (+1); Shift keeps or starts a selection
// anchored at the caret's old place, no Shift drops it.
void move_caret(TextBoxModel& m, int k, int dir, bool shift) {
  const std::string& t = m.windowTextBox[at(k)];
  int& caret = m.carrotLocIndex[at(k)];
  if (dir < 0 ? caret <= 1 : caret >= static_cast<int>(t.size()) + 1) return;
  const std::string ch = t.substr(at(dir < 0 ? caret - 2 : caret - 1), 1);
  if (shift) {
    if (!m.highlighting) {
      m.highlighting = true;
      text_box_sort_listX(m);
      m.highlightIndex = caret - 1;
    }
  } else {
    m.highlighting = false;
  }
  m.carrotLocX += dir * rt::string_width(ch);
  caret += dir;
  text_box_show_caret(m);
}

// Deletes the character before the caret; false when there is none.
bool delete_before_caret(TextBoxModel& m, int k) {
  std::string& t = m.windowTextBox[at(k)];
  int& caret = m.carrotLocIndex[at(k)];
  if (caret <= 1) return false;
  m.carrotLocX -= rt::string_width(t.substr(at(caret - 2), 1));
  caret -= 1;
  t.erase(at(caret - 1), 1);
  return true;
}

// The edit keys, the first that holds: Ctrl+A, Left, Right, Backspace
// pressed, held, released. True when the text changed.
bool edit_keys(PickerFrame& f, o_messageBox& d, int k) {
  TextBoxModel& m = d.boxes;
  if (f.ctrlHeld && f.keyAPressed) {
    text_box_highlight_all(m);
  } else if (f.leftPressed) {
    move_caret(m, k, -1, f.shiftHeld);
  } else if (f.rightPressed) {
    move_caret(m, k, 1, f.shiftHeld);
  } else if (f.backspacePressed) {
    if (m.highlighting) {
      text_box_delete_highlighted(m);
      m.highlighting = false;
      d.deleteTimer = 30;
      return true;
    }
    if (delete_before_caret(m, k)) {
      d.deleteTimer = 30;
      return true;
    }
  } else if (f.backspaceHeld) {
    // Repeats ignore a selection: single characters, every second frame.
    if (d.deleteTimer > 0) {
      d.deleteTimer -= 1;
    } else if (delete_before_caret(m, k)) {
      d.deleteTimer = 1;
      return true;
    }
  } else if (f.backspaceReleased) {
    d.deleteTimer = 60;
  }
  return false;
}

}  // namespace

void picker_text_entry(const CatalogueState& catalogue, PickerFrame& f, o_messageBox& d) {
  TextBoxModel& m = d.boxes;
  const int k = m.carrotWindowIndex;
  if (k < 0 || k >= kTextBoxes) return;
  // A caret left outside its text (its box rewritten) stands at the end.
  const int len = static_cast<int>(m.windowTextBox[at(k)].size());
  m.carrotLocIndex[at(k)] = std::clamp(m.carrotLocIndex[at(k)], 1, len + 1);
  const bool dmc = picker_dmc(f);
  // Room counts the text without the selection it replaces, so a full box
  // takes a key only over a selection of at least one character.
  const bool canType = len - selected_length(m, k) < m.textBoxCharLimit[at(k)];
  if (canType) {
    const std::string ch = typed_character(f, dmc && !f.ctrlHeld);
    if (!ch.empty() && text_box_add_number(m, ch)) dialog_live_update(d, f.image, catalogue, k);
  }
  if (!edit_keys(f, d, k)) return;
  if (!dmc) {
    // An emptied colour box reads 0, the caret in front of it.
    for (size_t j = 0; j < 3; ++j)
      if (m.windowTextBox[j].empty()) {
        m.windowTextBox[j].assign(1, '0');
        m.carrotLocX = m.carrotLocXInitial;
        m.carrotLocIndex[at(k)] = 1;
      }
  }
  dialog_live_update(d, f.image, catalogue, k);
}

}  // namespace tavrin
