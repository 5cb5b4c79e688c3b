#pragma once
// Keyboard and mouse, read from a snapshot taken at the start of each frame:
// every event of the frame sees the same state, so a key that went down is
// "pressed" in every view pass of that frame. Keys are Windows virtual-key
// numbers.
#include <string>

namespace rt {

inline constexpr int vk_nokey = 0;
inline constexpr int vk_anykey = 1;
inline constexpr int vk_backspace = 8;
inline constexpr int vk_tab = 9;
inline constexpr int vk_enter = 13;
inline constexpr int vk_return = 13;
inline constexpr int vk_shift = 16;
inline constexpr int vk_control = 17;
inline constexpr int vk_alt = 18;
inline constexpr int vk_pause = 19;
inline constexpr int vk_capslock = 20;
inline constexpr int vk_escape = 27;
inline constexpr int vk_space = 32;
inline constexpr int vk_pageup = 33;
inline constexpr int vk_pagedown = 34;
inline constexpr int vk_end = 35;
inline constexpr int vk_home = 36;
inline constexpr int vk_left = 37;
inline constexpr int vk_up = 38;
inline constexpr int vk_right = 39;
inline constexpr int vk_down = 40;
inline constexpr int vk_printscreen = 44;
inline constexpr int vk_insert = 45;
inline constexpr int vk_delete = 46;
inline constexpr int vk_numpad0 = 96;
inline constexpr int vk_multiply = 106;
inline constexpr int vk_add = 107;
inline constexpr int vk_subtract = 109;
inline constexpr int vk_decimal = 110;
inline constexpr int vk_divide = 111;
inline constexpr int vk_f1 = 112;
inline constexpr int vk_f12 = 123;
inline constexpr int vk_numlock = 144;
inline constexpr int vk_scrolllock = 145;
inline constexpr int vk_lshift = 160;
inline constexpr int vk_rshift = 161;
inline constexpr int vk_lcontrol = 162;
inline constexpr int vk_rcontrol = 163;
inline constexpr int vk_lalt = 164;
inline constexpr int vk_ralt = 165;

inline constexpr int mb_any = -1;
inline constexpr int mb_none = 0;
inline constexpr int mb_left = 1;
inline constexpr int mb_right = 2;
inline constexpr int mb_middle = 3;

bool keyboard_check(int key);
bool keyboard_check_pressed(int key);
bool keyboard_check_released(int key);
// The key held now (the last one to go down among those held), or 0.
int keyboard_key();
// The last key that went down.
int keyboard_lastkey();
// The last character typed, as UTF-8 ("" before any).
std::string keyboard_lastchar();
// Text typed since it was last cleared; Backspace removes the last
// character; at most 1024 characters are kept.
std::string& keyboard_string();
// Forgets the held, pressed and released state of the key.
void keyboard_clear(int key);

bool mouse_check_button(int button);
bool mouse_check_button_pressed(int button);
bool mouse_check_button_released(int button);
bool mouse_wheel_up();
bool mouse_wheel_down();
// Pointer in room coordinates: of the view being drawn during a view pass,
// otherwise of the topmost visible view under the pointer.
double mouse_x();
double mouse_y();
// Pointer in window pixels.
double window_mouse_get_x();
double window_mouse_get_y();
// Pointer in GUI coordinates (window pixels); device 0 is the mouse.
double device_mouse_x_to_gui(int device);
double device_mouse_y_to_gui(int device);

// The virtual-key number for an SDL key code (SDL_Keycode), or 0.
int vk_from_sdl_keycode(int sdl_keycode);

}  // namespace rt
