// Link text, vertical text and toggle hover frames.
#include "ui/text_helpers.hpp"

#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/http.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "lib/program_state.hpp"
#include "ui/cursor.hpp"

namespace tavrin {

namespace {

// Draws clickable links and vertical text, and picks hover frames for toggle sprites. The link
// opener is one shared function, empty at first; set_url_opener replaces it, and draw_text_url
// falls back to rt::url_open while it is empty. draw_text_vert steps through its text by UTF-8
// character using char_length.
std::function<bool(const std::string&)>& opener() {
  static std::function<bool(const std::string&)> f;
  return f;
}

// Byte length of the UTF-8 character starting at s[i].
size_t char_length(const std::string& s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte's high bits give the length: 0xE2 shifted right by 4 is 0xE, so 3 bytes. A stray
  // continuation byte counts as 1, so the caller's loop still moves forward, and a character cut
  // off by the end of the text is shortened to what remains.
  size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  return i + n <= s.size() ? n : s.size() - i;
}

}  // namespace

void set_url_opener(std::function<bool(const std::string&)> f) { opener() = std::move(f); }

void draw_text_url(double x, double y, const std::string& text, const std::string& url,
                   rt::Colour colour) {
  const bool pressed = rt::mouse_check_button_pressed(1);
  const double w = rt::string_width(text), h = rt::string_height(text);
  if (rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), x, y, x + w, y + h)) {
    colour = rt::Colour(0xFF0000);
    change_cursor(kCursorHand);
    program().cursorTimer = 5;
    if (pressed) {
      if (opener())
        opener()(url);
      else
        rt::url_open(url);
    }
  }
  rt::draw_text_colour(x, y, text, colour, colour, colour, colour, 1);
  rt::draw_line_colour(x, y + h - 1, x + w, y + h - 1, colour, colour);
}

int get_button_last_image_index(rt::Sprite sprite, bool state, double lightMode) {
  const int n = rt::sprite_get_number(sprite);
  const int normal = static_cast<int>(rt::round(lightMode)) * 2 + (state ? 1 : 0);
  // Only the state's parity is left after the remainder: with 4 frames, false gives frame 3 and
  // true gives frame 2.
  return n - 1 - normal % 2;
}

void draw_text_vert(double x, double y, const std::string& text, double spacing, rt::Colour colour, double alpha) {
  const double line = rt::string_height(rt::string_hash_to_newline(text)) - 3;
  int i = 1;
  for (size_t at = 0; at < text.size(); ++i) {
    const size_t n = char_length(text, at);
    const std::string ch = rt::string_hash_to_newline(text.substr(at, n));
    // i starts at 1, so with y 100, spacing 4 and a line step of 16 the characters land at 120,
    // 136 and so on.
    rt::draw_text_colour(x, y + spacing + i * line, ch, colour, colour, colour, colour, alpha);
    at += n;
  }
}

}  // namespace tavrin
