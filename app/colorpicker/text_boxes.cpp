// The picker's value boxes: red, green and blue in colour-field mode, the
// thread number in DMC mode. Drawing, the invalid mark, pointing and
// clicking into them, the caret, and the Tab stops through the boxes and
// the Okay and Cancel buttons.
#include <algorithm>

#include "colorpicker/picker_body.hpp"
#include "dialogs/message_box.hpp"
#include "rt/game.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"

namespace tavrin {

namespace {

// Colour values hold blue in the high byte and red in the low one, so 0x0000FF is red and 0xFFFF00
// is cyan.
constexpr rt::Colour kWhite{0xFFFFFF}, kBlack{0}, kRed{0x0000FF}, kCyan{0xFFFF00};

// A negative index would turn into a huge one, so callers rule out -1 first.
size_t at(int i) { return static_cast<size_t>(i); }

// The accent of a box: white on the invalid box's red, red elsewhere.
rt::Colour accent(const o_messageBox& d, int i) { return d.textBoxInvalidIndex == i ? kWhite : kRed; }

// The box of a Tab stop, -1 for a button stop.
int stop_box(bool dmc, int stop) {
  // DMC mode has three stops, with its box at stop 2. Colour mode has five: boxes 1, 2 and 0 at
  // stops 0, 1 and 4, and the buttons at 2 and 3.
  if (dmc) return stop == 2 ? 0 : -1;
  return stop == 4 ? 0 : stop == 0 ? 1 : stop == 1 ? 2 : -1;
}

}  // namespace

// DMC mode shows two boxes fewer: a loopLim of 2 gives three boxes, or one in DMC mode. The clamp
// keeps the box loops inside the arrays.
int picker_box_count(PickerFrame& f, const o_messageBox& d) {
  return std::clamp(d.boxes.loopLim + 1 - 2 * (picker_dmc(f) ? 1 : 0), 0, kTextBoxes);
}

// Paints in layers: box fills and outlines, then the selection, then the text, so that the cyan
// never hides the characters.
void picker_boxes_draw(PickerFrame& f, o_messageBox& d) {
  TextBoxModel& m = d.boxes;
  const int n = picker_box_count(f, d);
  for (int i = 0; i < n; ++i) {
    const double x = m.textBoxX[at(i)], y = m.textBoxY[at(i)], x2 = x + m.textBoxXLen[at(i)];
    const rt::Colour fill = d.textBoxInvalidIndex == i ? kRed : kWhite;
    rt::draw_roundrect_colour_ext(x, y, x2, y + 20, 6, 6, fill, fill, false);
    draw_roundrect_width_color(x, y, x2, y + 20, 6, 0, m.carrotWindowIndex == i ? accent(d, i) : kBlack);
  }
  // A selection whose anchor no longer lies in listX is dropped before the anchor is used as an
  // index below.
  if (m.highlighting && (m.highlightIndex < 0 || m.highlightIndex >= static_cast<int>(m.listX.size())))
    m.highlighting = false;
  const int k = m.carrotWindowIndex;
  if (m.highlighting && k >= 0 && k < kTextBoxes) {
    // The caret may stand on either side of the anchor, hence the min and max for the rectangle's
    // edges.
    const double a = m.listX[at(m.highlightIndex)];
    rt::draw_rectangle_colour(std::min(m.carrotLocX, a), m.textBoxY[at(k)] + 3, std::max(m.carrotLocX, a),
                              m.textBoxY[at(k)] + 18, kCyan, kCyan, kCyan, kCyan, false);
  }
  for (int i = 0; i < n; ++i) {
    const rt::Colour t = d.textBoxInvalidIndex == i ? kWhite : kBlack;
    rt::draw_text_colour(m.textBoxX[at(i)] + 4, m.textBoxY[at(i)] + 2, m.windowTextBox[at(i)], t, t, t, t, 1);
  }
  f.pickedByClick = false;
}

// Runs after picker_boxes_draw to keep the hover outline on top. Press and hold are handed to
// picker_click_into on every hovered frame, not only on a click.
void picker_boxes_pointer(PickerFrame& f, o_messageBox& d) {
  TextBoxModel& m = d.boxes;
  const int n = picker_box_count(f, d);
  for (int i = 0; i < n; ++i) {
    const double x = m.textBoxX[at(i)], y = m.textBoxY[at(i)], x2 = x + m.textBoxXLen[at(i)];
    if (!rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), x, y, x2, y + 20)) continue;
    change_cursor(19);
    draw_roundrect_width_color(x, y, x2, y + 20, 6, 0, accent(d, i));
    picker_click_into(f, d, i, x + 3, y, f.mousePressed, f.mouseHeld);
  }
}

void picker_caret(PickerFrame&, o_messageBox& d) {
  TextBoxModel& m = d.boxes;
  rt::frame_keep_drawing();  // the caret blinks
  // Each phase lasts 31 frames: 30 that count down and the one that toggles.
  if (m.carrotBlinkTimer > 0) {
    m.carrotBlinkTimer -= 1;
  } else {
    m.toggleCarrotBlink = !m.toggleCarrotBlink;
    m.carrotBlinkTimer = 30;
  }
  // The timer above keeps running during a selection; only the drawing is left out.
  if (m.highlighting || !m.toggleCarrotBlink) return;
  const rt::Colour caret = accent(d, m.carrotWindowIndex);
  rt::draw_line_colour(m.carrotLocX, m.carrotLocYInitial, m.carrotLocX, m.carrotLocYInitial + 19, caret, caret);
}

// Moves one stop per press and ends any selection. A button stop sets the caret index to -1, which
// makes picker_text_entry ignore typing.
void picker_tab_key(PickerFrame& f, o_messageBox& d) {
  if (!f.tabPressed) return;
  TextBoxModel& m = d.boxes;
  const bool dmc = picker_dmc(f);
  const int stops = dmc ? 3 : 5;
  m.highlighting = false;
  m.tabSelectedIndex += f.shiftHeld ? -1 : 1;
  // Shift+Tab from stop 0 goes to the last stop. This must precede the remainder, which would
  // leave -1 negative.
  if (m.tabSelectedIndex < 0) m.tabSelectedIndex = stops - 1;
  // Also brings a stop kept from colour mode into DMC's range: stop 4 plus one is 5, which becomes
  // 2.
  m.tabSelectedIndex %= stops;
  const int k = stop_box(dmc, m.tabSelectedIndex);
  if (k < 0)
    m.carrotWindowIndex = -1;
  else
    text_box_focus_end(m, k, m.textBoxX[at(k)] + 3, m.textBoxY[at(k)]);
}

}  // namespace tavrin
