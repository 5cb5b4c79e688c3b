// Window, cursor and clipboard calls, forwarded to the game's backend.
#include "rt/window.hpp"

#include <cstdio>

#include "rt/debug.hpp"
#include "rt/strings.hpp"
#include "internal.hpp"

namespace rt {
namespace {

// Answers window, cursor and clipboard calls by passing them to detail::backend(), which is looked
// up and tested for null on each call. Without a backend, getters give zero, empty or false and
// most setters do nothing. WindowState is the one shared record: it holds the colour, which is
// never forwarded, the last cursor asked for, and a clipboard that stands in until a backend
// exists. The detail helpers format handles and fill pixel buffers.
struct WindowState {
  uint32_t colour = 0;
  int cursor = cr_default;
  std::string clipboard;  // used when no game is open
};

WindowState& window_state() {
  static WindowState s;
  return s;
}

}  // namespace

namespace detail {

// The buffer holds sixteen hex digits and the terminator; 255 becomes "00000000000000FF".
std::string handle_text(uint64_t id) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(id));
  return buf;
}

// Red sits in the low byte: 0x484B4C fills each pixel with 4C, 4B, 48, and alpha keeps the 255
// from assign. A negative width or height counts as zero and leaves the buffer empty.
void fill_rgba(std::vector<uint8_t>& rgba, int w, int h, uint32_t colour) {
  rgba.assign(static_cast<size_t>(w > 0 ? w : 0) * static_cast<size_t>(h > 0 ? h : 0) * 4, 255);
  for (size_t p = 0; p < rgba.size(); p += 4) {
    rgba[p] = static_cast<uint8_t>(colour & 0xFF);
    rgba[p + 1] = static_cast<uint8_t>((colour >> 8) & 0xFF);
    rgba[p + 2] = static_cast<uint8_t>((colour >> 16) & 0xFF);
  }
}

void debug_out(const std::string& text) { show_debug_message(text); }

}  // namespace detail

int window_get_width() {
  int w = 0, h = 0;
  if (detail::backend()) detail::backend()->size(w, h);
  return w;
}

int window_get_height() {
  int w = 0, h = 0;
  if (detail::backend()) detail::backend()->size(w, h);
  return h;
}

void window_set_size(int w, int h) {
  if (detail::backend() && w > 0 && h > 0) detail::backend()->set_size(w, h);
}
void window_set_min_width(int w) {
  if (detail::backend()) detail::backend()->set_min_size(w, -1);
}
void window_set_min_height(int h) {
  if (detail::backend()) detail::backend()->set_min_size(-1, h);
}
void window_set_caption(const std::string& caption) {
  if (detail::backend()) detail::backend()->set_caption(caption);
}
std::string window_get_caption() { return detail::backend() ? detail::backend()->caption() : ""; }
// The mask drops the top byte, so 0x12345678 is kept as 0x345678.
void window_set_colour(uint32_t colour) { window_state().colour = colour & 0xFFFFFFu; }
uint32_t window_get_colour() { return window_state().colour; }
std::string window_handle() { return detail::handle_text(detail::backend() ? detail::backend()->native_handle() : 0); }
bool window_get_fullscreen() { return detail::backend() && detail::backend()->fullscreen(); }
bool window_has_focus() { return detail::backend() && detail::backend()->focus(); }
bool window_is_minimized() { return detail::backend() && detail::backend()->minimized(); }

// The cursor is stored even without a backend, because window_get_cursor() answers from the stored
// value.
void window_set_cursor(int cursor) {
  window_state().cursor = cursor;
  if (detail::backend()) detail::backend()->set_cursor(cursor);
}
int window_get_cursor() { return window_state().cursor; }

bool clipboard_has_text() {
  return detail::backend() ? detail::backend()->clipboard_has_text() : !window_state().clipboard.empty();
}
std::string clipboard_get_text() {
  // Other programs may put any bytes there; callers get well-formed UTF-8.
  return utf8_valid(detail::backend() ? detail::backend()->clipboard_get_text() : window_state().clipboard);
}
void clipboard_set_text(const std::string& text) {
  if (detail::backend()) {
    detail::backend()->clipboard_set_text(text);
  } else {
    window_state().clipboard = text;
  }
}

}  // namespace rt
