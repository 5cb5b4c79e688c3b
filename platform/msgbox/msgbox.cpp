/*
 * Hands a message to the test hook, to an SDL window or to standard error, whichever is the first
 * that can take it. The hook is one atomic pointer shared by all threads; each function loads it
 * once, so the pointer it tests is also the one it calls.
 */
#include "msgbox/msgbox.hpp"

#include <SDL.h>
#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace tavrin::platform {
namespace {

std::atomic<MessageBoxHook> g_hook{nullptr};

bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as no display.
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

void write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

void set_message_box_hook_for_testing(MessageBoxHook hook) { g_hook.store(hook); }

bool message_box_hooked() { return g_hook.load() != nullptr; }

void show_message_box_text_only(const std::string& title, const std::string& text) {
  if (MessageBoxHook hook = g_hook.load()) {
    hook(title, text, MessageIcon::error);
    return;
  }
  write_all(STDERR_FILENO, "[" + title + "] " + text + "\n");
}

void show_message_box(const std::string& title, const std::string& text, MessageIcon icon) {
  if (MessageBoxHook hook = g_hook.load()) {
    hook(title, text, icon);
    return;
  }
  if (has_display()) {
    Uint32 flags = icon == MessageIcon::error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_WARNING;
    // Any result but 0 means SDL showed no box, so the text still goes to standard error.
    if (SDL_ShowSimpleMessageBox(flags, title.c_str(), text.c_str(), nullptr) == 0) return;
  }
  write_all(STDERR_FILENO, "[" + title + "] " + text + "\n");
}

}  // namespace tavrin::platform
