#pragma once
// Native dialogs. show_message blocks. Text prompts answer through the
// Async Dialog event with {"id", "status", "result"}; file choosers block and
// return the chosen path, or "" when cancelled. Prompts and file choosers run
// zenity as a child process; headless games answer from a scripted queue.
#include <string>

namespace rt {

void show_message(const std::string& text);
// Blocking text prompt: the typed text, or "" when cancelled.
std::string get_string(const std::string& message, const std::string& default_text);
// Returns the request id carried by the answer's "id".
double get_string_async(const std::string& caption, const std::string& default_text);
// Filters have the form "Name|*.ext|Other|*.a;*.b".
std::string get_open_filename(const std::string& filter, const std::string& default_name);
std::string get_open_filename_ext(const std::string& filter, const std::string& default_name,
                                  const std::string& directory, const std::string& title);
std::string get_save_filename(const std::string& filter, const std::string& default_name);
std::string get_save_filename_ext(const std::string& filter, const std::string& default_name,
                                  const std::string& directory, const std::string& title);

}  // namespace rt
