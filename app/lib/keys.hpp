#pragma once
// Typed characters from the keyboard state of the current frame.
#include <string>

namespace tavrin {

// The character the text-entry dialog adds for the key that went down this
// frame: a letter (capital with Shift), a digit of the main row, "-" ("_"
// with Shift) or a space; "" for any other key or none. Letters are tested
// first, A to Z, then the digits 0 to 9, minus and space.
std::string get_valid_key_pressed();
// Edits the caller's text by the key held: Enter nothing, Backspace removes
// the last character, any other key appends the last character typed; except
// for Enter, sets the repeat timer to 35 when asked.
void identify_keyboard_key(std::string& userInputText, double& repeatTimer, bool set_repeat_timer);

}  // namespace tavrin
