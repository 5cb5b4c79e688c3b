/*
 * Maps the pointer to caret positions, scrolls the text to keep the caret in view, and draws the
 * box. Both phases split the text into lines the same way and take the line height from "M", so
 * they need the same font in force to agree on where a character lies. The mouse phase must run
 * first, since drawing uses the scroll offsets it leaves. Anchor, caret, scroll and blink state
 * live on the dialog and last between frames.
 */
#include "addtext/text_box_view.hpp"

#include <algorithm>

#include "addtext/add_text_render.hpp"
#include "addtext/add_text_text_box_helpers.hpp"
#include "addtext/word_bounds.hpp"
#include "lib/program_state.hpp"
#include "rt/game.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "rt/time.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"

namespace tavrin {

namespace {

constexpr int kTextBeam = 19;
// Applied on both sides: a box of 230 by 74 leaves a text area of 222 by 68.
constexpr double kMarginX = 4, kMarginY = 3;
constexpr double kBlinkCalls = 30;
// The block that stands for a selected line break.
constexpr double kBreakWidth = 4;
const rt::Colour kWhite(16777215), kBlack(0), kRed(255), kSelection(16776960);

// Unlike std::clamp, this is defined when lo exceeds hi and then returns hi, which the scrolling
// relies on for an area lower than a line.
double clamp(double v, double lo, double hi) { return std::min(hi, std::max(v, lo)); }

// The caret's line and x: from the text in front of it.
void caret_place(const MessageBoxState& d, const std::string& text, double& line, double& x) {
  const std::vector<std::string> front =
      add_text_box_lines(rt::string_copy(text, 1, static_cast<int64_t>(d.addTextCaret)));
  line = static_cast<double>(front.size() - 1);
  x = rt::string_width(front.back());
}

}  // namespace

std::vector<std::string> add_text_box_lines(const std::string& text) {
  std::vector<std::string> lines = rt::string_split(text, "\n");
  // At least one line is guaranteed, so callers may take the last one unchecked.
  if (lines.empty()) lines.emplace_back();
  return lines;
}

void add_text_box_mouse(Controller&, MessageBoxState& d, const AddTextBoxCall& k, double x, double y, double w,
                        double h, bool pressed, bool down) {
  const double H = rt::string_height("M");
  const std::vector<std::string> lines = add_text_box_lines(k.text);
  const double W = w - 2 * kMarginX, V = h - 2 * kMarginY;
  const double mx = rt::mouse_x(), my = rt::mouse_y();
  // Takes off the box's corner and margin and adds the scroll, turning window coordinates into
  // text coordinates.
  const auto index_under_pointer = [&] {
    return show_message_box_add_text_text_box_index(lines, mx - (x + kMarginX) + d.addTextScrollX,
                                                    my - (y + kMarginY) + d.addTextScrollY, H);
  };
  const bool hover = program().cursorInWindow == 1 && rt::point_in_rectangle(mx, my, x, y, x + w, y + h);
  if (hover) change_cursor(kTextBeam);
  TextBoxModel& m = d.boxes;
  if (hover && pressed) {
    const double p = index_under_pointer();
    const auto now = static_cast<double>(rt::current_time());
    if (now - m.textBoxLastClickTime < m.textBoxDoubleClickTime) {
      const auto bounds = show_message_box_add_text_word_bounds(k.text, p);
      d.addTextAnchor = bounds[0];
      d.addTextCaret = bounds[1];
      // The button is still down, so a drag left on would pull the caret from the word's end to
      // the pointer just below.
      d.addTextDragging = false;
      // Puts the last click far in the past, so that a third quick press counts as a single click
      // and not as another double one.
      m.textBoxLastClickTime = -1000;
    } else {
      d.addTextCaret = p;
      // With Shift the anchor stays, so the click extends the selection.
      if (!k.shift) d.addTextAnchor = p;
      d.addTextDragging = true;
      m.textBoxLastClickTime = now;
    }
  }
  if (!down) d.addTextDragging = false;
  // Hover is not required here, so a drag begun in the box goes on selecting outside it until the
  // button is up.
  if (d.addTextDragging) d.addTextCaret = index_under_pointer();

  // Scrolling: the least move that keeps the caret's x 2 pixels inside the
  // right edge and its line inside the area (its top when the area is lower
  // than a line).
  double L = 0, C = 0;
  caret_place(d, k.text, L, C);
  // With W 222 and the caret at 300, the offset must lie from 80 to 300: an offset of 0 becomes
  // 80, which puts the caret at 220.
  d.addTextScrollX = clamp(d.addTextScrollX, std::max(0.0, C - W + 2), C);
  d.addTextScrollY = clamp(d.addTextScrollY, std::max(0.0, (L + 1) * H - V), L * H);
}

void add_text_box_draw(MessageBoxState& d, const AddTextBoxCall& k, double x, double y, double w, double h) {
  const double H = rt::string_height("M");
  const std::vector<std::string> lines = add_text_box_lines(k.text);
  const double W = w - 2 * kMarginX, V = h - 2 * kMarginY;
  const double S = std::min(d.addTextAnchor, d.addTextCaret), E = std::max(d.addTextAnchor, d.addTextCaret);
  const double sx = d.addTextScrollX, sy = d.addTextScrollY;
  TextBoxModel& m = d.boxes;

  rt::draw_roundrect_colour_ext(x, y, x + w, y + h, 6, 6, kWhite, kWhite, false);
  const int iw = static_cast<int>(W), ih = static_cast<int>(V);
  // Sizes below one pixel skip the surface and everything drawn on it, but the blink and the frame
  // go on.
  const bool area = iw >= 1 && ih >= 1;
  if (area) {
    add_text_fit_surface(d.addTextTextSurf, iw, ih);
    rt::surface_set_target(d.addTextTextSurf);
    // Cleared to full transparency, so the white box drawn before shows through around the text.
    rt::draw_clear_alpha(kWhite, 0);
    // The index in the whole text of the current line's first character, to compare with S and E.
    double pos = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const double lineEnd = pos + static_cast<double>(rt::string_length(lines[i]));
      const double a = std::max(S, pos), b = std::min(E, lineEnd);
      // The second case covers a line whose break is selected though none of its characters are:
      // in "ab\n\ncd" with 1 to 4 selected, the empty line has a and b both 3 and still gets the
      // 4-pixel block.
      if (E > S && (b > a || (S <= lineEnd && E > lineEnd))) {
        const double x1 = rt::string_width(rt::string_copy(lines[i], 1, static_cast<int64_t>(a - pos))) - sx;
        const double x2 = rt::string_width(rt::string_copy(lines[i], 1, static_cast<int64_t>(b - pos))) - sx +
                          (E > lineEnd ? kBreakWidth : 0);
        const double top = static_cast<double>(i) * H - sy;
        rt::draw_rectangle_colour(x1, top, x2 - 1, top + H - 1, kSelection, kSelection, kSelection, kSelection,
                                  false);
      }
      // The extra one counts the line break, which the split removed.
      pos = lineEnd + 1;
    }
    // A second pass, so that no selection block covers any text.
    for (size_t i = 0; i < lines.size(); ++i)
      rt::draw_text_colour(-sx, static_cast<double>(i) * H - sy, lines[i], kBlack, kBlack, kBlack, kBlack, 1);
  }
  rt::frame_keep_drawing();  // the caret blinks
  // Thirty draws count down and the next one flips the caret, so an undisturbed caret changes
  // every 31 draws.
  if (m.carrotBlinkTimer > 0) {
    m.carrotBlinkTimer -= 1;
  } else {
    m.toggleCarrotBlink = !m.toggleCarrotBlink;
    m.carrotBlinkTimer = kBlinkCalls;
  }
  if (area) {
    // A selection hides the caret, which still marks the end that moves.
    if (m.toggleCarrotBlink && E == S) {
      double L = 0, C = 0;
      caret_place(d, k.text, L, C);
      rt::draw_line_colour(C - sx, L * H - sy, C - sx, (L + 1) * H - sy, kRed, kRed);
    }
    // Drawing must return to the previous target before the surface itself can be drawn into the
    // box.
    rt::surface_reset_target();
    rt::draw_surface(d.addTextTextSurf, x + kMarginX, y + kMarginY);
  }
  draw_roundrect_width_color(x, y, x + w, y + h, 6, 0, kRed);
}

}  // namespace tavrin
