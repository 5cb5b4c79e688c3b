#pragma once
// A blocking message box with one OK button: a window when a display is
// available, otherwise the text on standard error.
#include <string>

namespace tavrin::platform {

enum class MessageIcon { warning, error };

// Shows the box and returns once it has been dismissed. Without a display (or
// when the window cannot be shown) it writes "[title] text" and a line end to
// standard error instead.
void show_message_box(const std::string& title, const std::string& text, MessageIcon icon);

// The same box for a thread other than the main one (SDL boxes belong on the
// main thread): a child `zenity --error --no-markup`, started without a shell
// and waited for; without a display, or when zenity cannot run, standard
// error. The test hook receives it like any other box.
void show_message_box_off_main_thread(const std::string& title, const std::string& text);

// Inside the service: whether a test hook is set, and the box as text (to the
// hook, else standard error).
bool message_box_hooked();
void show_message_box_text_only(const std::string& title, const std::string& text);

// Tests: while a hook is set, every box goes to it instead of the screen or
// standard error. nullptr removes it.
using MessageBoxHook = void (*)(const std::string& title, const std::string& text, MessageIcon icon);
void set_message_box_hook_for_testing(MessageBoxHook hook);

}  // namespace tavrin::platform
