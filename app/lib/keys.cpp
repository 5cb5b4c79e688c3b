/*
 * Turns the keyboard state into text in two ways: one function returns the character of a key that
 * went down this frame, the other edits the caller's text in place.
 */
#include "lib/keys.hpp"

#include "rt/input.hpp"
#include "rt/strings.hpp"

namespace tavrin {

namespace {
constexpr int kMinusKey = 189;
constexpr int kRepeatFrames = 35;
}  // namespace

std::string get_valid_key_pressed() {
  bool shift = rt::keyboard_check(rt::vk_shift);
  // Letter key codes equal the capital letters, so only the unshifted case needs converting. The
  // first match returns, so A and B pressed together give the letter A alone.
  for (int key = 'A'; key <= 'Z'; ++key)
    if (rt::keyboard_check_pressed(key)) return std::string(1, static_cast<char>(shift ? key : key - 'A' + 'a'));
  for (int key = '0'; key <= '9'; ++key)
    if (rt::keyboard_check_pressed(key)) return std::string(1, static_cast<char>(key));
  if (rt::keyboard_check_pressed(kMinusKey)) return shift ? "_" : "-";
  if (rt::keyboard_check_pressed(rt::vk_space)) return " ";
  return "";
}

void identify_keyboard_key(std::string& userInputText, double& repeatTimer, bool set_repeat_timer) {
  int key = rt::keyboard_key();
  if (key == rt::vk_enter) return;
  if (key == rt::vk_backspace)
    userInputText = rt::string_delete(userInputText, rt::string_length(userInputText), 1);
  else
    userInputText += rt::keyboard_lastchar();
  if (set_repeat_timer) repeatTimer = kRepeatFrames;
}

}  // namespace tavrin
