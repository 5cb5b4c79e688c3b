// The per-frame input snapshot and the SDL key mapping.
#include "rt/input.hpp"

#include <SDL2/SDL_keycode.h>

#include <algorithm>
#include <array>

#include "internal.hpp"

namespace rt {
namespace {

// Turns the events of a frame into state that game code can query until the next frame.
// input_begin_frame clears the one-frame flags and passes the events in order to apply, which
// updates the single InputState through set_key and its helpers. The keyboard and mouse queries
// then read that state, so they give the same answers throughout a frame unless keyboard_clear or
// an edit through keyboard_string changes it. vk_from_sdl_keycode stands apart: it maps SDL key
// codes to the numbers that index the key arrays.
constexpr size_t kKeys = 256;
// Buttons use indexes 1 to 3; index 0 stays false because apply rejects codes below 1.
constexpr size_t kButtons = 4;
// Counted in UTF-8 characters, not bytes.
constexpr size_t kMaxTyped = 1024;

struct InputState {
  std::array<bool, kKeys> held{}, pressed{}, released{};
  std::vector<int> held_order;  // keys held, oldest first
  std::vector<int> pressed_list;
  // Unlike the pressed flags, lastkey and lastchar are kept from frame to frame until a new key or
  // text replaces them.
  int lastkey = 0;
  std::string lastchar;
  std::string typed;
  std::array<bool, kButtons> mheld{}, mpressed{}, mreleased{};
  bool wheel_up = false, wheel_down = false;
  double mx = 0, my = 0;
};

InputState& state() {
  static InputState s;
  return s;
}

bool valid_key(int k) { return k >= 0 && k < static_cast<int>(kKeys); }

// Removes the last UTF-8 character of s.
void pop_utf8(std::string& s) {
  // Continuation bytes have the form 10xxxxxx, so bytes are dropped up to and including the lead
  // byte. For "é" (C3 A9), A9 goes first and the loop goes on, then C3 goes and it stops.
  while (!s.empty()) {
    unsigned char c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

// Counts the bytes that are not continuation bytes, which is one per character.
size_t utf8_length(const std::string& s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Records a press or release only when the held state changes, so a second down without an up adds
// nothing. A key that goes down and up within one frame ends with both pressed and released set
// and held false, so a quick tap is not lost.
void set_key(int k, bool down) {
  InputState& s = state();
  if (!valid_key(k)) return;
  size_t i = static_cast<size_t>(k);
  if (down && !s.held[i]) {
    s.pressed[i] = true;
    s.pressed_list.push_back(k);
    s.lastkey = k;
    s.held_order.push_back(k);
  } else if (!down && s.held[i]) {
    s.released[i] = true;
    std::erase(s.held_order, k);
  }
  s.held[i] = down;
}

// The side-less Shift, Control and Alt follow their left and right keys.
void update_generic(int key) {
  static constexpr int sides[][3] = {{vk_shift, vk_lshift, vk_rshift},
                                     {vk_control, vk_lcontrol, vk_rcontrol},
                                     {vk_alt, vk_lalt, vk_ralt}};
  InputState& s = state();
  for (const auto& g : sides) {
    if (key != g[1] && key != g[2]) continue;
    // The generic key is down while either side is down. With both Shifts held, releasing the left
    // one leaves vk_shift held and gives no release. The side key must have gone through set_key
    // first, since its held flag is read here.
    set_key(g[0], s.held[static_cast<size_t>(g[1])] || s.held[static_cast<size_t>(g[2])]);
  }
}

void apply(const detail::InputEvent& e) {
  using T = detail::InputEvent::Type;
  InputState& s = state();
  switch (e.type) {
    case T::KeyDown:
      // This stands outside the repeat check so that holding Backspace keeps deleting text, while
      // the key itself counts as pressed once.
      if (e.code == vk_backspace) pop_utf8(s.typed);
      if (!e.repeat) {
        set_key(e.code, true);
        update_generic(e.code);
      }
      break;
    case T::KeyUp:
      set_key(e.code, false);
      update_generic(e.code);
      break;
    case T::Text: {
      for (size_t i = 0; i < e.text.size();) {
        size_t n = 1;
        unsigned char c = static_cast<unsigned char>(e.text[i]);
        // The lead byte gives the character's length: 0xF0 and up is 4 bytes, 0xE0 is 3, 0xC0 is
        // 2, and others are 1. For C3 A9 the first byte gives 2, so both bytes are taken together.
        // substr stops at the end of a text that is cut short.
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        std::string ch = e.text.substr(i, n);
        i += n;
        s.lastchar = ch;
        // Once the typed text is full, further characters are dropped, but lastchar still follows
        // them.
        if (utf8_length(s.typed) < kMaxTyped) s.typed += ch;
      }
      break;
    }
    case T::MouseMove:
      s.mx = e.x, s.my = e.y;
      break;
    case T::ButtonDown:
    case T::ButtonUp: {
      if (e.code < 1 || e.code >= static_cast<int>(kButtons)) break;
      size_t b = static_cast<size_t>(e.code);
      bool down = e.type == T::ButtonDown;
      // The edge flags compare with the old held state, so mheld is updated after them.
      if (down && !s.mheld[b]) s.mpressed[b] = true;
      if (!down && s.mheld[b]) s.mreleased[b] = true;
      s.mheld[b] = down;
      break;
    }
    case T::Wheel:
      // Several wheel steps in one frame count as one, and both directions can be set in the same
      // frame.
      if (e.code > 0) s.wheel_up = true;
      if (e.code < 0) s.wheel_down = true;
      break;
    case T::Quit:
      break;
  }
}

bool any_of(const std::array<bool, kKeys>& a) {
  // Starts at 2, so entries 0 and 1 never count as a key being down.
  for (size_t i = 2; i < kKeys; ++i) {
    if (a[i]) return true;
  }
  return false;
}

// vk_anykey and vk_nokey are tested before the array is indexed, because they ask about the whole
// array and not one entry. A key outside 0 to 255 gives false.
bool key_in(const std::array<bool, kKeys>& a, int key) {
  if (key == vk_anykey) return any_of(a);
  if (key == vk_nokey) return !any_of(a);
  return valid_key(key) && a[static_cast<size_t>(key)];
}

bool button_in(const std::array<bool, kButtons>& a, int button) {
  if (button == mb_any) return a[1] || a[2] || a[3];
  if (button == mb_none) return !(a[1] || a[2] || a[3]);
  return button >= 1 && button < static_cast<int>(kButtons) && a[static_cast<size_t>(button)];
}

}  // namespace

namespace detail {

void input_reset() { state() = InputState{}; }

// Held keys, held buttons, the pointer position and the typed text carry over. Only what describes
// a single frame is cleared, and this must come before the events are applied.
void input_begin_frame(const std::vector<InputEvent>& events) {
  InputState& s = state();
  s.pressed.fill(false);
  s.released.fill(false);
  s.pressed_list.clear();
  s.mpressed.fill(false);
  s.mreleased.fill(false);
  s.wheel_up = s.wheel_down = false;
  for (const InputEvent& e : events) apply(e);
}

const std::vector<int>& input_keys_pressed_this_frame() { return state().pressed_list; }

bool input_any_held() {
  const InputState& s = state();
  return !s.held_order.empty() || any_of(s.held) || s.mheld[1] || s.mheld[2] || s.mheld[3];
}

}  // namespace detail

bool keyboard_check(int key) { return key_in(state().held, key); }
bool keyboard_check_pressed(int key) {
  return key == vk_nokey ? !any_of(state().pressed) : key_in(state().pressed, key);
}
bool keyboard_check_released(int key) {
  return key == vk_nokey ? !any_of(state().released) : key_in(state().released, key);
}
// Gives the newest key still held. With A then B held it is B, and after B is released it falls
// back to A.
int keyboard_key() { return state().held_order.empty() ? 0 : state().held_order.back(); }
int keyboard_lastkey() { return state().lastkey; }
std::string keyboard_lastchar() { return state().lastchar; }
// The reference lets the caller edit or clear the typed text directly. The length limit is checked
// only when new text arrives.
std::string& keyboard_string() { return state().typed; }

// The key then reads as up even while it is physically held: repeats are ignored by apply, and the
// later key-up records no release. It has to go down anew to count again. The last key and the
// typed text stay.
void keyboard_clear(int key) {
  InputState& s = state();
  if (!valid_key(key)) return;
  size_t i = static_cast<size_t>(key);
  s.held[i] = s.pressed[i] = s.released[i] = false;
  std::erase(s.held_order, key);
}

bool mouse_check_button(int button) { return button_in(state().mheld, button); }
bool mouse_check_button_pressed(int button) { return button_in(state().mpressed, button); }
bool mouse_check_button_released(int button) { return button_in(state().mreleased, button); }
bool mouse_wheel_up() { return state().wheel_up; }
bool mouse_wheel_down() { return state().wheel_down; }

double mouse_x() {
  double rx = 0, ry = 0;
  // Converted at each call from the stored window position, so the result uses the mapping that
  // room_point applies at that moment.
  detail::room_point(state().mx, state().my, rx, ry);
  return rx;
}

double mouse_y() {
  double rx = 0, ry = 0;
  detail::room_point(state().mx, state().my, rx, ry);
  return ry;
}

double window_mouse_get_x() { return state().mx; }
double window_mouse_get_y() { return state().my; }
// Only device 0 has a position; other devices give 0. The window coordinates are returned
// unscaled.
double device_mouse_x_to_gui(int device) { return device == 0 ? state().mx : 0; }
double device_mouse_y_to_gui(int device) { return device == 0 ? state().my : 0; }

int vk_from_sdl_keycode(int k) {
  // SDL uses the lower-case character codes for letters, while the key arrays use upper case:
  // SDLK_c gives 'A' + 2, which is 'C'.
  if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
  if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
  if (k >= SDLK_F1 && k <= SDLK_F12) return vk_f1 + (k - SDLK_F1);
  // SDL places keypad 0 after keypad 9, so it is not in this range and has its own case below.
  // Keypad 3 gives vk_numpad0 + 1 + 2.
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return vk_numpad0 + 1 + (k - SDLK_KP_1);
  switch (k) {
    case SDLK_BACKSPACE: return vk_backspace;
    case SDLK_TAB: return vk_tab;
    case SDLK_RETURN: return vk_enter;
    case SDLK_KP_ENTER: return vk_enter;
    case SDLK_ESCAPE: return vk_escape;
    case SDLK_SPACE: return vk_space;
    case SDLK_PAUSE: return vk_pause;
    case SDLK_CAPSLOCK: return vk_capslock;
    case SDLK_PAGEUP: return vk_pageup;
    case SDLK_PAGEDOWN: return vk_pagedown;
    case SDLK_END: return vk_end;
    case SDLK_HOME: return vk_home;
    case SDLK_LEFT: return vk_left;
    case SDLK_UP: return vk_up;
    case SDLK_RIGHT: return vk_right;
    case SDLK_DOWN: return vk_down;
    case SDLK_PRINTSCREEN: return vk_printscreen;
    case SDLK_INSERT: return vk_insert;
    case SDLK_DELETE: return vk_delete;
    case SDLK_KP_0: return vk_numpad0;
    case SDLK_KP_MULTIPLY: return vk_multiply;
    case SDLK_KP_PLUS: return vk_add;
    case SDLK_KP_MINUS: return vk_subtract;
    case SDLK_KP_PERIOD: return vk_decimal;
    case SDLK_KP_DIVIDE: return vk_divide;
    case SDLK_NUMLOCKCLEAR: return vk_numlock;
    case SDLK_SCROLLLOCK: return vk_scrolllock;
    case SDLK_LSHIFT: return vk_lshift;
    case SDLK_RSHIFT: return vk_rshift;
    case SDLK_LCTRL: return vk_lcontrol;
    case SDLK_RCTRL: return vk_rcontrol;
    case SDLK_LALT: return vk_lalt;
    case SDLK_RALT: return vk_ralt;
    case SDLK_SEMICOLON: return 186;
    case SDLK_EQUALS: return 187;
    case SDLK_COMMA: return 188;
    case SDLK_MINUS: return 189;
    case SDLK_PERIOD: return 190;
    case SDLK_SLASH: return 191;
    case SDLK_BACKQUOTE: return 192;
    case SDLK_LEFTBRACKET: return 219;
    case SDLK_BACKSLASH: return 220;
    case SDLK_RIGHTBRACKET: return 221;
    case SDLK_QUOTE: return 222;
    // Keys without a mapping share 0, an entry that any_of skips.
    default: return 0;
  }
}

}  // namespace rt
