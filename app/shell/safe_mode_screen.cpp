// The safe-mode screen, drawn whole in one pass with its own fixed colours.
#include "shell/safe_mode_screen.hpp"

#include "rt/game.hpp"
#include "rt/graphics.hpp"
#include "rt/loop.hpp"
#include "ui/cursor.hpp"

namespace tavrin {

namespace {

// Draws the crash screen and runs its buttons in the same pass: safe_mode_button draws a button
// and at once reports whether it was pressed. main_control_safe_mode lays out the background, the
// update area, the message and the error log from the view's size. The wrapped log is kept in
// c.safeMode and made again only when the wrap width changes or it is not laid out yet. A press on
// Clear Error is remembered and acted on after everything is drawn.
const rt::Colour kBackground(0xEEFAFD), kButtonFill(0xCBDEE6), kHoverFill(0x484B4C), kText(0x2C3033);

// A rounded button centred at (bx, by); true when pressed this frame.
bool safe_mode_button(Controller&, double bx, double by, const std::string& label, bool pressed,
                      bool active = true) {
  const double p = 7;
  // The button grows with its label: a text 40 wide and 16 high gives half sizes of 30 and 15, so
  // a box of 60 by 30.
  const double hw = rt::string_width(label) * 0.5 + p + 3, hh = rt::string_height(label) * 0.5 + p;
  const double x1 = bx - hw, y1 = by - hh, x2 = bx + hw, y2 = by + hh;
  // An inactive button can never be hovered, so it keeps its normal colours and always returns
  // false.
  const bool hover = active && rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), x1, y1, x2, y2);
  rt::draw_set_colour(hover ? kHoverFill : kButtonFill);
  rt::draw_roundrect_ext(x1, y1, x2, y2, 25, 25, false);
  rt::draw_set_colour(hover ? kBackground : kText);
  rt::draw_text(bx, by, label);
  // Through the custom cursor, whose countdown brings the arrow back.
  if (hover) change_cursor(kCursorHand);
  return hover && pressed;
}

}  // namespace

std::vector<std::string> wrap_error_log(const std::string& text, double width,
                                        const std::function<double(const std::string&)>& string_width) {
  std::vector<std::string> lines;
  std::string current;
  bool truncated = false;
  // Wrapping goes by whole UTF-8 characters, not bytes, so a multi-byte character is never split.
  // It does not look for spaces, and a word may break anywhere.
  const std::vector<std::size_t> at = rt::utf8_offsets(text);
  for (std::size_t i = 0; i < at.size(); ++i) {
    const std::string ch = text.substr(at[i], (i + 1 < at.size() ? at[i + 1] : text.size()) - at[i]);
    if (string_width(current + ch) > width) {
      // One line is held back for the text in progress, so the result never has more than
      // kSafeModeMaxLines lines.
      if (lines.size() == kSafeModeMaxLines - 1) {
        truncated = true;
        break;
      }
      // The character that did not fit opens the next line: with room for five, "abcdefg" becomes
      // "abcde" and "fg".
      lines.push_back(current);
      current.clear();
    }
    current += ch;
  }
  if (truncated) {
    const int64_t n = rt::string_length(current);
    // The dots replace the last three characters, so "abcdefgh" ends as "abcde...". The max keeps
    // the count from going negative on a line shorter than three.
    current = rt::string_copy(current, 1, std::max<int64_t>(0, n - 3)) + "...";
  }
  // Always adds the line in progress, so even an empty text gives one line.
  lines.push_back(current);
  return lines;
}

void main_control_safe_mode(Controller& c) {
  const bool pressed = rt::mouse_check_button_pressed(rt::mb_left);
  // Counts down in drawn frames; asking for further frames lets "Copied" turn back into "Copy"
  // without any input.
  if (c.safeMode.safeModeCopiedTimer > 0) {
    c.safeMode.safeModeCopiedTimer -= 1;
    rt::frame_keep_drawing();
  }
  double vx = 0, vy = 0, vw = rt::window_get_width(), vh = rt::window_get_height();
  // Positions are relative to view 0's camera when it is visible, and otherwise to the window with
  // its origin at 0.
  if (rt::view_get_visible(0)) {
    rt::Camera cam = rt::view_get_camera(0);
    vx = rt::camera_get_view_x(cam), vy = rt::camera_get_view_y(cam);
    vw = rt::camera_get_view_width(cam), vh = rt::camera_get_view_height(cam);
  }
  const double cx = vx + vw * 0.5;
  rt::draw_set_halign(rt::fa_center);
  rt::draw_set_valign(rt::fa_middle);
  rt::draw_set_colour(kBackground);
  rt::draw_rectangle(vx, vy, vx + vw, vy + vh, false);
  const rt::Sprite ornament = rt::sprite_find(kCornerOrnamentSprite);
  const rt::Colour white(0xFFFFFF);
  // Filtering is on only for the ornaments, which are drawn at a quarter of their size.
  rt::gpu_set_texfilter(true);
  rt::draw_sprite_ext(ornament, 0, vx + 15, vy + 15, 0.25, 0.25, 0, white, 1);
  rt::draw_sprite_ext(ornament, 0, vx + vw - 15, vy + vh - 15, 0.25, 0.25, 180, white, 1);
  rt::gpu_set_texfilter(false);

  if (c.safeMode.safeModeUpdateAvailable) {
    // During a download the button is inactive, so a second press cannot start the update again.
    if (safe_mode_button(c, cx, vy + 30, program().tavrin_updating ? "Downloading..." : "Update", pressed,
                         !program().tavrin_updating)) {
      c.safe_mode_update();
    }
    rt::draw_set_colour(kText);
    rt::draw_text(cx, vy + 70, "Version " + program().tavrin_download_version + " available!");
  } else {
    rt::draw_set_colour(kText);
    rt::draw_text(cx, vy + 30, c.alarm0 > -1 ? "Searching for update..." : "Update not available");
    // Try Again is drawn only when alarm0 is exactly -1; above that the search is still waiting.
    if (c.alarm0 == -1 && safe_mode_button(c, cx, vy + 75, "Try Again", pressed)) c.safe_mode_try_again();
  }
  bool clear = safe_mode_button(c, vx + vw - 63, vy + 30, "Clear Error", pressed);

  rt::draw_set_colour(kText);
  rt::draw_text(cx, vy + vh * 0.5,
                rt::string_hash_to_newline(
                    "#Tavrin experienced a crash and closed unexpectedly.##You are in Safe Mode -- but don't worry, "
                    "your files are safe! :)##Tavrin will automatically search for updates.##Please send the error "
                    "log below to " +
                    std::string(kSupportEmail)));

  const double w = std::min(vw * 0.5, 600.0);
  // The width is half the view, at most 600: a view of 1000 gives 500, one of 1600 gives 600. Code
  // that replaces the log must reset safeModeErrorLaidOut, or the old lines stay on screen.
  if (!c.safeMode.safeModeErrorLaidOut || c.safeMode.safeModeErrorWrapWidth != w) {
    c.safeMode.safeModeErrorWrapWidth = w;
    c.safeMode.safeModeErrorLines = wrap_error_log(c.safeMode.safeModeErrorLog.empty() ? "No error details available." : c.safeMode.safeModeErrorLog,
                                          w, [](const std::string& s) { return rt::string_width(s); });
    c.safeMode.safeModeErrorLaidOut = true;
  }
  const double lh = rt::string_height("A");
  // The log is anchored to the bottom: in a view 600 high at vy 0, four lines of 16 start at 506
  // and the heading stands at 480.
  const double y0 = vy + vh - 30 - static_cast<double>(c.safeMode.safeModeErrorLines.size()) * lh;
  rt::draw_set_halign(rt::fa_left);
  rt::draw_set_valign(rt::fa_top);
  rt::draw_text(vx + 30, y0 - lh - 10, "Error log:");
  double widest = 0;
  for (std::size_t i = 0; i < c.safeMode.safeModeErrorLines.size(); ++i) {
    rt::draw_text(vx + 30, y0 + static_cast<double>(i) * lh, c.safeMode.safeModeErrorLines[i]);
    widest = std::max(widest, rt::string_width(c.safeMode.safeModeErrorLines[i]));
  }
  rt::draw_set_halign(rt::fa_center);
  rt::draw_set_valign(rt::fa_middle);
  // Tests the log itself, not the wrapped lines, since the placeholder text fills a line too and
  // is not worth copying.
  if (!c.safeMode.safeModeErrorLog.empty()) {
    const std::string label = c.safeMode.safeModeCopiedTimer > 0 ? "Copied" : "Copy";
    // The 10 repeats the side padding of safe_mode_button, 7 + 3, which puts the button's left
    // edge 20 to the right of the widest line. Change both together.
    const double half = rt::string_width(label) * 0.5 + 10;
    if (safe_mode_button(c, vx + 30 + widest + 20 + half, y0 + 18, label, pressed)) c.safe_mode_copy();
  }
  rt::draw_set_halign(rt::fa_left);
  rt::draw_set_valign(rt::fa_top);
  // Comes last, after the alignment is set back to left and top, so the whole pass is drawn from
  // the state before the clearing.
  if (clear) c.safe_mode_clear_error();
}

}  // namespace tavrin
