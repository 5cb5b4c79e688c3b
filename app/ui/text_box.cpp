// The dialog text-box model's editing operations.
#include "ui/text_box.hpp"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>

#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/time.hpp"

namespace tavrin {

namespace {

// Edits the text of the focused dialog box and keeps its caret, selection and glyph boundaries in
// step. Three numberings meet here: the caret counts from 1, while string offsets and listX
// entries count from 0, so caret c sits at offset c - 1 and at listX[c - 1]. A press in
// text_box_click_into sets the focus and text start, then rebuilds listX, on which later drags
// rely. focused_text and focused_caret index unchecked, so the focus must be valid before they are
// used.
bool focused(const TextBoxModel& m) { return m.carrotWindowIndex >= 0 && m.carrotWindowIndex < kTextBoxes; }

std::string& focused_text(TextBoxModel& m) { return m.windowTextBox[static_cast<size_t>(m.carrotWindowIndex)]; }
int& focused_caret(TextBoxModel& m) { return m.carrotLocIndex[static_cast<size_t>(m.carrotWindowIndex)]; }

}  // namespace

void text_box_sort_listX(TextBoxModel& m) {
  m.listX.clear();
  double x = m.carrotLocXInitial;
  // Pushed before the focus test so that listX is never empty afterwards and back() is valid. A
  // text of n characters gives n + 1 entries.
  m.listX.push_back(x);
  if (!focused(m)) return;
  for (char ch : focused_text(m)) {
    x += rt::string_width(std::string(1, ch));
    m.listX.push_back(x);
  }
}

void text_box_highlight_all(TextBoxModel& m) {
  if (!focused(m)) return;
  m.highlighting = true;
  m.highlightIndex = 0;
  text_box_sort_listX(m);
  m.carrotLocX = m.listX.back();
  focused_caret(m) = static_cast<int>(focused_text(m).size()) + 1;
}

void text_box_delete_highlighted(TextBoxModel& m) {
  if (!focused(m)) return;
  std::string& s = focused_text(m);
  int len = static_cast<int>(s.size());
  // highlightIndex counts from 0 and the caret from 1, hence the + 1. For "abcd" with
  // highlightIndex 1 and caret 4, a is 2 and c is 4, so 2 characters go from offset 1, leaving
  // "ad" with the caret at 2. The clamps keep erase within the text.
  int a = std::clamp(m.highlightIndex + 1, 1, len + 1);
  int c = std::clamp(focused_caret(m), 1, len + 1);
  int start = std::min(a, c);
  int n = std::abs(a - c);
  s.erase(static_cast<size_t>(start - 1), static_cast<size_t>(n));
  if (s.empty()) {
    m.carrotLocX = m.carrotLocXInitial;
    focused_caret(m) = 1;
  } else {
    text_box_sort_listX(m);
    m.carrotLocX = m.listX[static_cast<size_t>(start - 1)];
    focused_caret(m) = start;
  }
}

void text_box_add_alpha_numerical(TextBoxModel& m, const std::string& ch) {
  if (!focused(m)) return;
  if (m.highlighting) {
    text_box_delete_highlighted(m);
    m.highlighting = false;
  }
  std::string& s = focused_text(m);
  int& c = focused_caret(m);
  c = std::clamp(c, 1, static_cast<int>(s.size()) + 1);
  s.insert(static_cast<size_t>(c - 1), ch);
  m.carrotLocX += rt::string_width(ch);
  c += 1;
}

bool text_box_add_number(TextBoxModel& m, const std::string& ch) {
  if (!focused(m)) return false;
  const std::string& s = focused_text(m);
  bool leading_zero = !s.empty() && s[0] == '0';
  if (ch == "0" && (s.empty() || leading_zero)) return false;
  // With "0.5" a digit is refused after the zero but accepted in front of it: 7 at caret 1 gives
  // "70.5".
  if (leading_zero && focused_caret(m) > 1) return false;
  text_box_add_alpha_numerical(m, ch);
  return true;
}

void text_box_show_caret(TextBoxModel& m) {
  m.toggleCarrotBlink = true;
  m.carrotBlinkTimer = 30;
}

void text_box_focus_end(TextBoxModel& m, int box, double x, double y) {
  m.carrotLocXInitial = x;
  m.carrotLocYInitial = y;
  // Focus and text start must be set before the sort, which reads both.
  m.carrotWindowIndex = box;
  text_box_sort_listX(m);
  m.carrotLocX = m.listX.back();
  focused_caret(m) = static_cast<int>(focused_text(m).size()) + 1;
  text_box_show_caret(m);
}

bool text_box_click_into(TextBoxModel& m, int box, double x, double y, bool pressed, bool held) {
  if (box < 0 || box >= kTextBoxes) return false;
  double mx = rt::mouse_x();
  if (pressed) {
    m.highlighting = false;
    m.carrotLocXInitial = x;
    m.carrotLocYInitial = y;
    m.carrotWindowIndex = box;
    const std::string& s = m.windowTextBox[static_cast<size_t>(box)];
    int& caret = m.carrotLocIndex[static_cast<size_t>(box)];
    if (s.empty()) {
      m.carrotLocX = x;
      caret = 1;
    } else {
      text_box_sort_listX(m);
      // The boundary at or left of the pointer: a press on a character's
      // right half still goes before it; one at or before the start goes to
      // the start, one at or past the end to the end.
      size_t k = 0;
      while (k + 1 < m.listX.size() && !(mx < m.listX[k + 1])) ++k;
      m.carrotLocX = m.listX[k];
      caret = static_cast<int>(k) + 1;
    }
    text_box_show_caret(m);
    if (rt::mouse_check_button_pressed(1)) {
      double now = static_cast<double>(rt::current_time());
      if (now - m.textBoxLastClickTime <= m.textBoxDoubleClickTime && m.textBoxLastClickIndex == box) {
        text_box_highlight_all(m);
        m.textBoxDoubleClickHeld = true;
        // Sets the last click far back, so a third quick press counts as a new single click and
        // not as another double click.
        m.textBoxLastClickTime = -1000;
      } else {
        m.textBoxDoubleClickHeld = false;
        m.textBoxLastClickTime = now;
        m.textBoxLastClickIndex = box;
      }
    }
    return true;
  }
  // Dragging moves highlightIndex, while the caret stays where the press put it. With boundaries
  // 10, 18 and 26, a press at 20 puts the caret at 18; dragging to 12 sets highlightIndex to 0 and
  // selects the first character. After a double click the drag is ignored, so the whole text stays
  // selected.
  if (held && !m.textBoxDoubleClickHeld && focused(m) && !focused_text(m).empty() && !m.listX.empty()) {
    if (mx > m.listX.back()) {
      m.highlighting = false;
      if (m.carrotLocX != m.listX.back()) {
        m.highlightIndex = static_cast<int>(m.listX.size()) - 1;
        m.highlighting = true;
      }
    } else {
      for (size_t k = 0; k + 1 < m.listX.size(); ++k) {
        if (m.listX[k] < mx && mx < m.listX[k + 1]) {
          if (m.listX[k] != m.carrotLocX) {
            m.highlightIndex = static_cast<int>(k);
            m.highlighting = true;
          }
          break;
        }
      }
    }
  }
  return false;
}

double text_box_number(const std::string& text) {
  size_t i = 0;
  bool point = false;
  // Stops at a second point, a sign or a letter: "12.5.3" gives 12.5, "1e5" gives 1 and "-4" gives
  // 0.
  while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || (text[i] == '.' && !point))) {
    point = point || text[i] == '.';
    ++i;
  }
  if (i == 0) return 0;
  return std::strtod(text.substr(0, i).c_str(), nullptr);
}

}  // namespace tavrin
