/*
 * Turns a frame's keyboard input into edits of the Add Text string, then passes the result to the
 * pointer and drawing phases. The keyboard phase works on a copy in the call record and writes it
 * back at the end, so the later phases see the same text as the settings. Caret and anchor are
 * code-point positions from 0 to the length, and the selection is whatever lies between them. The
 * runtime's string calls count from 1, hence the added ones.
 */
#include "addtext/text_box.hpp"

#include <algorithm>

#include "addtext/add_text_state.hpp"
#include "addtext/add_text_text_box_helpers.hpp"
#include "rt/input.hpp"
#include "rt/strings.hpp"
#include "rt/window.hpp"

namespace tavrin {

namespace {

constexpr int kEnter = 13, kBackspace = 8, kDelete = 46, kLeft = 37, kRight = 39, kHome = 36, kEnd = 35;
constexpr int kShift = 16, kControl = 17, kA = 65, kC = 67, kV = 86, kX = 88;
constexpr double kBlinkCalls = 30;

// Line breaks and tabs count as control characters here, so breaks have to be let in by the
// callers.
bool control_code(uint32_t cp) { return cp < 32 || cp == 127; }

// Appends s[i, i + n) unless it is a control character; true when kept.
bool keep_char(const std::string& s, size_t i, size_t n, std::string& out) {
  const auto lead = static_cast<unsigned char>(s[i]);
  // Only single bytes are tested; a longer sequence cannot encode a code point below 128.
  if (n == 1 && control_code(lead)) return false;
  out.append(s, i, n);
  return true;
}

}  // namespace

std::string add_text_typed(const std::string& typed) {
  const std::string valid = rt::utf8_valid(typed);
  const auto off = rt::utf8_offsets(valid);
  std::string out;
  // The offsets hold one entry more than there are characters, so each neighbouring pair bounds
  // one character.
  for (size_t j = 0; j + 1 < off.size(); ++j) keep_char(valid, off[j], off[j + 1] - off[j], out);
  return out;
}

std::string add_text_pasted(const std::string& clipboard, int64_t keep) {
  std::string out;
  if (keep <= 0) return out;
  const std::string valid = rt::utf8_valid(clipboard);
  // Counts characters, not bytes, and dropped control characters use up nothing: "a\r\nb\tc" with
  // keep 4 gives "a\nbc".
  int64_t kept = 0;
  for (size_t i = 0; i < valid.size() && kept < keep;) {
    const char b = valid[i];
    if (b == '\r' || b == '\n') {
      // "\r\n" and a lone "\r" are one line break, as "\n" is.
      i += b == '\r' && i + 1 < valid.size() && valid[i + 1] == '\n' ? 2 : 1;
      out += '\n';
      ++kept;
      continue;
    }
    const auto lead = static_cast<unsigned char>(b);
    size_t n = 1;
    if (lead >= 0x80) {
      n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;  // well-formed after utf8_valid
      n = std::min(n, valid.size() - i);
    }
    if (keep_char(valid, i, n, out)) ++kept;
    i += n;
  }
  return out;
}

// The order matters: select all comes before copy and cut, copying before deletion, deletion
// before insertion, and caret keys last, on the edited text.
bool add_text_box_keys(AddTextState& s, MessageBoxState& d, AddTextBoxCall& k) {
  std::string& text = k.text;
  text = s.addTextString;
  bool edited = false;
  k.control = rt::keyboard_check(kControl);
  k.shift = rt::keyboard_check(kShift);
  const auto length = [&] { return static_cast<double>(rt::string_length(text)); };
  // Caret and anchor always lie within the text.
  d.addTextCaret = std::clamp(d.addTextCaret, 0.0, length());
  d.addTextAnchor = std::clamp(d.addTextAnchor, 0.0, length());
  double S = std::min(d.addTextAnchor, d.addTextCaret), E = std::max(d.addTextAnchor, d.addTextCaret);

  std::string pending;
  std::string& typed = rt::keyboard_string();
  // With Control held the typed characters are discarded, so a shortcut does not also insert its
  // letter.
  if (!k.control) pending = add_text_typed(typed);
  // This is a reference to the runtime's own buffer; left filled, it would insert the same
  // characters again next frame.
  typed.clear();
  if (rt::keyboard_check_pressed(kEnter)) pending += "\n";
  if (k.control && rt::keyboard_check_pressed(kV))
    pending += add_text_pasted(rt::clipboard_get_text(), kAddTextMaxChars);
  if (k.control && rt::keyboard_check_pressed(kA)) {
    d.addTextAnchor = 0;
    d.addTextCaret = length();
    S = 0;
    E = d.addTextCaret;
  }
  const bool cut = k.control && rt::keyboard_check_pressed(kX) && E > S;
  if (k.control && (rt::keyboard_check_pressed(kC) || cut) && E > S)
    rt::clipboard_set_text(rt::string_copy(text, static_cast<int64_t>(S) + 1, static_cast<int64_t>(E - S)));
  // Backspace, Delete, Left and Right each pass their own slot number, 0 to 3, to the shared
  // repeat timer.
  bool back = show_message_box_add_text_key_repeat(d.addTextKeyTimer, kBackspace, 0);
  bool del = show_message_box_add_text_key_repeat(d.addTextKeyTimer, kDelete, 1);
  if (E > S && (!pending.empty() || back || del || cut)) {
    text = rt::string_delete(text, static_cast<int64_t>(S) + 1, static_cast<int64_t>(E - S));
    d.addTextCaret = d.addTextAnchor = S;
    // Deleting the selection uses up the key press: Backspace on "hello" with 1 to 3 selected
    // leaves "hlo", and without this line the "h" would go too.
    back = del = false;
    edited = true;
  }
  if (!pending.empty()) {
    // Measured after the selection is gone, so replacing 10 characters of a full 300-character
    // text leaves room for 10.
    const auto room = std::max<int64_t>(0, kAddTextMaxChars - rt::string_length(text));
    pending = rt::string_copy(pending, 1, room);
    text = rt::string_insert(pending, text, static_cast<int64_t>(d.addTextCaret) + 1);
    d.addTextCaret += static_cast<double>(rt::string_length(pending));
    d.addTextAnchor = d.addTextCaret;
    edited = true;
  }
  if (back && d.addTextCaret > 0) {
    // The caret's value is also the 1-based number of the character before it: at caret 3 the
    // third character goes.
    text = rt::string_delete(text, static_cast<int64_t>(d.addTextCaret), 1);
    d.addTextCaret -= 1;
    d.addTextAnchor = d.addTextCaret;
    edited = true;
  }
  if (del && d.addTextCaret < length()) {
    text = rt::string_delete(text, static_cast<int64_t>(d.addTextCaret) + 1, 1);
    edited = true;
  }

  bool moved = false;
  // The edits above may have moved both ends, so the selection is worked out afresh.
  S = std::min(d.addTextAnchor, d.addTextCaret);
  E = std::max(d.addTextAnchor, d.addTextCaret);
  if (show_message_box_add_text_key_repeat(d.addTextKeyTimer, kLeft, 2)) {
    // Without Shift, an arrow key on a selection jumps to that end of it instead of stepping one
    // character.
    d.addTextCaret = !k.shift && E > S ? S : std::max(0.0, d.addTextCaret - 1);
    moved = true;
  }
  if (show_message_box_add_text_key_repeat(d.addTextKeyTimer, kRight, 3)) {
    d.addTextCaret = !k.shift && E > S ? E : std::min(length(), d.addTextCaret + 1);
    moved = true;
  }
  if (rt::keyboard_check_pressed(kHome)) {
    // The position of the last break before the caret is also the start of its line: in "ab\ncd"
    // from caret 5 it is 3. With no break it is 0, the start of the text.
    d.addTextCaret =
        static_cast<double>(rt::string_last_pos("\n", rt::string_copy(text, 1, static_cast<int64_t>(d.addTextCaret))));
    moved = true;
  }
  if (rt::keyboard_check_pressed(kEnd)) {
    const auto n = rt::string_length(text);
    auto p = static_cast<int64_t>(d.addTextCaret);
    while (p < n && rt::string_char_at(text, p + 1) != "\n") ++p;
    d.addTextCaret = static_cast<double>(p);
    moved = true;
  }
  if (moved && !k.shift) d.addTextAnchor = d.addTextCaret;
  s.addTextString = text;
  // Shows the caret at once and restarts its count, so it does not blink off while keys are in
  // use.
  if (edited || moved) {
    d.boxes.toggleCarrotBlink = true;
    d.boxes.carrotBlinkTimer = kBlinkCalls;
  }
  return edited;
}

bool show_message_box_add_text_text_box(AddTextState& s, MessageBoxState& d, double x, double y, double w,
                                        double h, bool pressed, bool down) {
  AddTextBoxCall k;
  const bool edited = add_text_box_keys(s, d, k);
  // Runs after the keys, so that clicks and scrolling are measured on the text this frame will
  // draw.
  add_text_box_mouse(d, k, x, y, w, h, pressed, down);
  add_text_box_draw(d, k, x, y, w, h);
  return edited;
}

}  // namespace tavrin
