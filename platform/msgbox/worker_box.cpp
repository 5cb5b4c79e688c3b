// Message boxes for worker threads: zenity as a child process.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "msgbox/msgbox.hpp"

extern char** environ;

namespace tavrin::platform {
namespace {

bool display_set() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

// Runs zenity and waits for the box to close; false when it could not show it.
bool run_zenity(const std::string& title, const std::string& text) {
  std::vector<std::string> args = {"zenity", "--error", "--no-markup", "--title=" + title, "--text=" + text};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "zenity", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  // zenity ends with 0 (OK) or 1 (closed); anything else means no box was shown.
  return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
}

}  // namespace

void show_message_box_off_main_thread(const std::string& title, const std::string& text) {
  if (display_set() && !message_box_hooked() && run_zenity(title, text)) return;
  show_message_box_text_only(title, text);
}

}  // namespace tavrin::platform
