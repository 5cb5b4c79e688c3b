// The three value-entry members as one frame step, told apart by a table of
// what differs between them.
#include "dialogs/value_entry.hpp"

#include <algorithm>

#include "dialogs/actions.hpp"
#include "dialogs/dialog_parts.hpp"
#include "image/image_state.hpp"
#include "lib/keys.hpp"
#include "lib/program_state.hpp"
#include "rt/game.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "ui/button.hpp"
#include "ui/button_ids.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"

namespace tavrin {

namespace {

// Runs one frame of a dialog with text boxes: run_member samples the input, draws the boxes, then
// handles the mouse, typing, editing and Tab, and returns an answer when Enter is pressed on a
// focused button. The three public functions differ only in the Member row they pass. Text, caret,
// selection and Tab position live in the dialog's box model and last between frames. Boxes are
// drawn before keys are handled, so a typed character appears in the next drawn frame.
enum class Typed { Digits, DigitsAndBlanc, Keys };

// The position fields share one cycle from 0 to positions - 1 and must not overlap. A box position
// of -1 never matches, since box_at is called only after tab_focus has made the index
// non-negative.
struct Member {
  int boxes;
  bool selectOnOpen;
  bool invalidMarking;
  bool checkSelection;  // drop a selection whose anchor is outside listX
  Typed typed;
  bool arrowRepeat;
  int positions;                // Tab positions in the cycle
  int firstBoxPos, secondBoxPos;  // positions of box 0 and box 1 (-1 none)
  int confirmPos, cancelPos;
  ButtonId confirmId;
};

// Tab goes from box 0 at position 3 to box 1 at 0, then Continue at 1 and Cancel at 2.
constexpr Member kTwoNumbers{2, true, false, false, Typed::Digits, false, 4, 3, 0, 1, 2, ButtonId::Continue};
constexpr Member kOneNumber{1, false, true, true, Typed::DigitsAndBlanc, false, 3, 2, -1, 0, 1, ButtonId::Okay};
// The only row with repeating arrows and free text; the other two move the caret once per press.
constexpr Member kOneString{1, false, false, false, Typed::Keys, true, 3, 2, -1, 0, 1, ButtonId::Continue};

// The bytes run blue, green, red, so 0x0000FF is red and 0xFFFF00 is cyan.
constexpr rt::Colour kWhite{0xFFFFFF}, kBlack{0}, kRed{0x0000FF}, kCyan{0xFFFF00};

// The input of this frame, sampled once.
struct Keys {
  bool pressed, held, released;
  int digit = -1;  // the lowest digit pressed, either row
  bool point, a, enter, backPressed, backHeld, backReleased, tab, shift, ctrl;
  bool left, right, leftHeld, rightHeld;
};

// Every step of the frame works from this one sample. The letter keys are the exception:
// type_character reads those itself.
Keys sample() {
  Keys k{};
  k.pressed = rt::mouse_check_button_pressed(1);
  k.held = rt::mouse_check_button(1);
  k.released = rt::mouse_check_button_released(1);
  // 48 to 57 are the digits of the main row and 96 to 105 those of the number pad, so 5 arrives as
  // 53 or 101.
  for (int i = 0; i <= 9 && k.digit < 0; ++i)
    if (rt::keyboard_check_pressed(48 + i) || rt::keyboard_check_pressed(96 + i)) k.digit = i;
  k.point = rt::keyboard_check_pressed(190) || rt::keyboard_check_pressed(110);
  k.a = rt::keyboard_check_pressed(65);
  k.enter = rt::keyboard_check_pressed(13);
  k.backPressed = rt::keyboard_check_pressed(8);
  k.backHeld = rt::keyboard_check(8);
  k.backReleased = rt::keyboard_check_released(8);
  k.tab = rt::keyboard_check_pressed(9);
  k.shift = rt::keyboard_check(16);
  k.ctrl = rt::keyboard_check(17);
  k.left = rt::keyboard_check_pressed(37);
  k.right = rt::keyboard_check_pressed(39);
  k.leftHeld = rt::keyboard_check(37);
  k.rightHeld = rt::keyboard_check(39);
  return k;
}

size_t at(int i) { return static_cast<size_t>(i); }

// The records the entry reads: the active tab's image record (null without
// a tab) and the catalogue.
struct Records {
  ImageTab* tab;
  const CatalogueState& catalogue;
};

// The live update of the box, on the active tab's image record.
void live_update(o_messageBox& d, const Records& r, int box) { dialog_live_update(d, r.tab, r.catalogue, box); }

// Focus rule of a press into a box by kind.
void focus_after_press(o_messageBox& d, const Records& r, int box) {
  TextBoxModel& m = d.boxes;
  if (d.messageBoxIndex == messageBoxCropSize) m.tabSelectedIndex = 3;
  if (d.messageBoxIndex == messageBoxColorPicker) {
    const bool dmc = r.tab != nullptr && r.tab->imageToggleColorPickerDMC;
    // -1 lies outside the Tab cycle, so the next forward Tab lands on position 0.
    m.tabSelectedIndex = dmc ? -1 : box == 0 ? 4 : box == 1 ? 0 : 1;
  }
}

bool button_dimmed(ButtonId id) {
  o_button* b = dialog_button(id);
  // A button that does not exist counts as not dimmed. 0.25 is exact in binary, so the comparison
  // is reliable.
  return b != nullptr && b->imageAlpha == 0.25;
}

// Deletes the character before the caret.
void delete_back(o_messageBox& d, const Records& r) {
  TextBoxModel& m = d.boxes;
  std::string& s = m.windowTextBox[at(m.carrotWindowIndex)];
  int& caret = m.carrotLocIndex[at(m.carrotWindowIndex)];
  // Caret 1 stands before the first character, where there is nothing to delete. The upper bound
  // keeps substr and erase inside the text.
  if (caret <= 1 || caret > static_cast<int>(s.size()) + 1) return;
  // The width has to be taken before the character is erased. With "1234" and caret 3, the "2"
  // goes and the caret becomes 2.
  m.carrotLocX -= rt::string_width(s.substr(at(caret - 2), 1));
  caret -= 1;
  s.erase(at(caret - 1), 1);
  live_update(d, r, m.carrotWindowIndex);
}

// One character left (-1) or right (+1), Shift extending the selection.
void move_caret(TextBoxModel& m, int dir, bool shift) {
  const std::string& s = m.windowTextBox[at(m.carrotWindowIndex)];
  int& caret = m.carrotLocIndex[at(m.carrotWindowIndex)];
  // At either end nothing changes, not even an existing selection.
  if (dir < 0 ? caret <= 1 : caret >= static_cast<int>(s.size()) + 1) return;
  if (shift && !m.highlighting) {
    m.highlighting = true;
    text_box_sort_listX(m);
    // The anchor is the caret's place before this step, as a zero-based index into listX; later
    // steps with Shift leave it alone.
    m.highlightIndex = caret - 1;
  } else if (!shift) {
    m.highlighting = false;
  }
  // With "abc" and caret 2, a step left passes "a" and a step right passes "b".
  const std::string ch = s.substr(at(dir < 0 ? caret - 2 : caret - 1), 1);
  m.carrotLocX += dir < 0 ? -rt::string_width(ch) : rt::string_width(ch);
  caret += dir;
  text_box_show_caret(m);
}

// An arrow that repeats while held: once on the press, again 31 frames
// later, then every second frame.
void repeat_arrow(TextBoxModel& m, int dir, bool pressed, double& timer, bool shift) {
  // A fresh press acts at once, whatever is left on the timer.
  if (!pressed && timer > 0) {
    timer -= 1;
    return;
  }
  const int caret = m.carrotLocIndex[at(m.carrotWindowIndex)];
  const int len = static_cast<int>(m.windowTextBox[at(m.carrotWindowIndex)].size());
  if (dir < 0 ? caret > 1 : caret < len + 1) {
    move_caret(m, dir, shift);
    timer = pressed ? 30 : 1;
  }
}

void type_character(o_messageBox& d, const Records& r, const Member& mb, const Keys& k, bool allowDecimal) {
  TextBoxModel& m = d.boxes;
  const std::string& text = m.windowTextBox[at(m.carrotWindowIndex)];
  const int limit = m.textBoxCharLimit[at(m.carrotWindowIndex)];
  if (mb.typed == Typed::Keys) {
    const std::string key = k.ctrl ? "" : get_valid_key_pressed();
    // Without a character limit the text must fit the box width with the new key included. A
    // selection lets the key through even when the box is full.
    const bool room = limit == -1 ? rt::string_width(text + key) < m.textBoxXLen[at(m.carrotWindowIndex)]
                                  : static_cast<int>(text.size()) < limit;
    if (!key.empty() && (room || m.highlighting)) text_box_add_alpha_numerical(m, key);
    return;
  }
  if (!(static_cast<int>(text.size()) < limit || m.highlighting)) return;
  std::string ch;
  if (k.digit >= 0) {
    ch = std::string(1, static_cast<char>('0' + k.digit));
  } else if (mb.typed == Typed::DigitsAndBlanc && !k.ctrl) {
    // These are the letters of "BLANC". Ctrl is excluded so that Ctrl+A selects the text without
    // also typing an A.
    for (int key : {66, 76, 65, 78, 67})
      if (rt::keyboard_check_pressed(key)) {
        ch = std::string(1, static_cast<char>(key));
        break;
      }
  } else if (allowDecimal && k.point && text.find('.') == std::string::npos) {
    ch = ".";
  }
  // Dependent values are recalculated only when the character was accepted.
  if (!ch.empty() && text_box_add_number(m, ch)) live_update(d, r, m.carrotWindowIndex);
}

void editing_keys(o_messageBox& d, const Records& r, const Member& mb, const Keys& k) {
  TextBoxModel& m = d.boxes;
  // One chain, so at most one editing action happens per frame, and Ctrl+A wins over the rest.
  if (k.ctrl && k.a) {
    text_box_highlight_all(m);
  } else if (mb.arrowRepeat && k.leftHeld) {
    repeat_arrow(m, -1, k.left, d.leftTimer, k.shift);
  } else if (mb.arrowRepeat && k.rightHeld) {
    repeat_arrow(m, 1, k.right, d.rightTimer, k.shift);
  } else if (!mb.arrowRepeat && k.left) {
    move_caret(m, -1, k.shift);
  } else if (!mb.arrowRepeat && k.right) {
    move_caret(m, 1, k.shift);
  } else if (k.backPressed) {
    if (m.highlighting) {
      text_box_delete_highlighted(m);
      m.highlighting = false;
      d.deleteTimer = 30;
    } else if (m.carrotLocIndex[at(m.carrotWindowIndex)] > 1) {
      delete_back(d, r);
      d.deleteTimer = 30;
    }
  } else if (k.backHeld) {
    // A held Backspace waits out the 30 frames set by the press, then deletes on every second
    // frame.
    if (d.deleteTimer > 0) {
      d.deleteTimer -= 1;
    } else if (m.carrotLocIndex[at(m.carrotWindowIndex)] > 1) {
      delete_back(d, r);
      d.deleteTimer = 1;
    }
  } else if (k.backReleased) {
    d.deleteTimer = 60;
  }
}

int box_at(const Member& mb, int pos) {
  if (pos == mb.firstBoxPos) return 0;
  if (pos == mb.secondBoxPos) return 1;
  return -1;
}

void tab_focus(o_messageBox& d, const Member& mb, bool shift) {
  TextBoxModel& m = d.boxes;
  m.highlighting = false;
  const int step = shift ? -1 : 1;
  auto advance = [&] {
    m.tabSelectedIndex += step;
    // Shift+Tab from position 0 gives -1, which becomes the last position; the remainder below
    // handles the other end.
    if (m.tabSelectedIndex < 0) m.tabSelectedIndex = mb.positions - 1;
    m.tabSelectedIndex %= mb.positions;
  };
  advance();
  // A dimmed confirm button is passed over in the direction of travel. One extra step is enough,
  // as it takes up a single position.
  if (m.tabSelectedIndex == mb.confirmPos && button_dimmed(mb.confirmId)) advance();
  const int box = box_at(mb, m.tabSelectedIndex);
  if (box >= 0)
    text_box_focus_end(m, box, m.textBoxX[at(box)] + 3, m.textBoxY[at(box)]);
  else
    m.carrotWindowIndex = -1;
}

DialogAnswer run_member(o_messageBox& d, const Records& r, const Member& mb, bool allowDecimal) {
  TextBoxModel& m = d.boxes;
  const Keys k = sample();
  // Happens once per dialog, after the start timer has ended and in a frame where the mouse button
  // is neither down nor just released.
  if (mb.selectOnOpen && d.textBoxHighlightOnOpen && d.createChildButtonsTimer == -1 && !k.held && !k.released) {
    d.textBoxHighlightOnOpen = false;
    if (text_box_click_into(m, 0, m.textBoxX[0] + 3, m.textBoxY[0], true, false)) focus_after_press(d, r, 0);
    text_box_highlight_all(m);
  }
  const int last = mb.boxes - 1;
  // Only a row with invalidMarking shows the mark; the colours are then reversed to white on red.
  auto invalid = [&](int i) { return mb.invalidMarking && d.textBoxInvalidIndex == i; };
  auto accent = [&](int i) { return invalid(i) ? kWhite : kRed; };
  for (int i = 0; i <= last; ++i) {
    const double x = m.textBoxX[at(i)], y = m.textBoxY[at(i)], x2 = x + m.textBoxXLen[at(i)];
    const rt::Colour fill = invalid(i) ? kRed : kWhite;
    rt::draw_roundrect_colour_ext(x, y, x2, y + 20, 6, 6, fill, fill, false);
    draw_roundrect_width_color(x, y, x2, y + 20, 6, 0, i == m.carrotWindowIndex ? accent(i) : kBlack);
  }
  // Removes a selection whose anchor no longer fits the list. Rows without this check keep it, and
  // the test below merely skips drawing it.
  if (m.highlighting && mb.checkSelection &&
      (m.highlightIndex < 0 || m.highlightIndex >= static_cast<int>(m.listX.size())))
    m.highlighting = false;
  if (m.highlighting && m.highlightIndex >= 0 && m.highlightIndex < static_cast<int>(m.listX.size())) {
    const double a = m.listX[at(m.highlightIndex)];
    const double y1 = mb.checkSelection ? m.textBoxY[at(std::max(0, m.carrotWindowIndex))] + 3 : m.carrotLocYInitial + 2;
    const double y2 = mb.checkSelection ? y1 + 15 : m.carrotLocYInitial + 19;
    // The caret may be on either side of the anchor, hence the smaller and larger of the two.
    rt::draw_rectangle_colour(std::min(a, m.carrotLocX), y1, std::max(a, m.carrotLocX), y2, kCyan, kCyan, kCyan,
                              kCyan, false);
  }
  // A second pass, so that the text lies on top of the selection colour.
  for (int i = 0; i <= last; ++i) {
    const rt::Colour t = invalid(i) ? kWhite : kBlack;
    rt::draw_text_colour(m.textBoxX[at(i)] + 4, m.textBoxY[at(i)] + 2, m.windowTextBox[at(i)], t, t, t, t, 1);
  }
  if (program().cursorInWindow == 1) {
    for (int i = 0; i <= last; ++i) {
      const double x = m.textBoxX[at(i)], y = m.textBoxY[at(i)];
      if (!rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), x, y, x + m.textBoxXLen[at(i)], y + 20)) continue;
      change_cursor(19);
      draw_roundrect_width_color(x, y, x + m.textBoxXLen[at(i)], y + 20, 6, 0, accent(i));
      if (text_box_click_into(m, i, x + 3, y, k.pressed, k.held)) focus_after_press(d, r, i);
    }
  }
  // The upper bound matters as well: the caret index must belong to a box of this row before the
  // keys are applied.
  if (m.carrotWindowIndex > -1 && m.carrotWindowIndex <= last) {
    // The caret blinks: the frames are counted while a box has it.
    rt::frame_keep_drawing();
    if (m.carrotBlinkTimer > 0) {
      m.carrotBlinkTimer -= 1;
    } else {
      m.toggleCarrotBlink = !m.toggleCarrotBlink;
      m.carrotBlinkTimer = 30;
    }
    // The blinking goes on during a selection, but the caret line is hidden.
    if (!m.highlighting && m.toggleCarrotBlink) {
      const rt::Colour caret = accent(m.carrotWindowIndex);
      rt::draw_line_colour(m.carrotLocX, m.carrotLocYInitial, m.carrotLocX, m.carrotLocYInitial + 19, caret, caret);
    }
    type_character(d, r, mb, k, allowDecimal);
    editing_keys(d, r, mb, k);
  }
  // Comes after typing and editing, so this frame's other keys still go to the box that had the
  // focus.
  if (k.tab) tab_focus(d, mb, k.shift);
  const bool onConfirm = m.tabSelectedIndex == mb.confirmPos, onCancel = m.tabSelectedIndex == mb.cancelPos;
  // With the focus on a box, Enter gives no answer.
  if (!onConfirm && !onCancel) return DialogAnswer::None;
  o_button* b = dialog_button(onConfirm ? mb.confirmId : ButtonId::Cancel);
  // The focused button may not exist yet; until it does, Enter has no effect.
  if (b == nullptr) return DialogAnswer::None;
  rt::draw_rectangle_colour(b->x, b->y, b->x + 83, b->y + 20, kRed, kRed, kRed, kRed, true);
  if (!k.enter) return DialogAnswer::None;
  return onConfirm ? DialogAnswer::Okay : DialogAnswer::Cancel;
}

}  // namespace

// The only one of the three that can accept a decimal point, as the caller decides; the other two
// pass false.
DialogAnswer show_message_box_set_two_numbers(o_messageBox& d, ImageTab* tab, const CatalogueState& catalogue,
                                              bool allowDecimal) {
  return run_member(d, {tab, catalogue}, kTwoNumbers, allowDecimal);
}

DialogAnswer show_message_box_set_one_number(o_messageBox& d, ImageTab* tab, const CatalogueState& catalogue) {
  return run_member(d, {tab, catalogue}, kOneNumber, false);
}

DialogAnswer show_message_box_set_one_string(o_messageBox& d, ImageTab* tab, const CatalogueState& catalogue) {
  return run_member(d, {tab, catalogue}, kOneString, false);
}

}  // namespace tavrin
