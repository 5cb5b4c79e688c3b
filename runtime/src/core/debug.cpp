/*
 * Sends each message to the installed hook, or to stderr as one flushed line when no hook is set.
 * The mutex is held while the hook runs, so a hook must call neither function.
 */
#include "rt/debug.hpp"

#include <cstdio>
#include <mutex>

namespace rt {
namespace {

struct DebugOutput {
  std::mutex mutex;
  DebugMessageHook hook;
};

DebugOutput& output() {
  static DebugOutput o;
  return o;
}

}  // namespace

void show_debug_message(const std::string& message) {
  auto& o = output();
  std::lock_guard lock(o.mutex);
  if (o.hook) {
    o.hook(message);
    return;
  }
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

DebugMessageHook set_debug_message_hook(DebugMessageHook hook) {
  auto& o = output();
  std::lock_guard lock(o.mutex);
  std::swap(o.hook, hook);
  return hook;
}

}  // namespace rt
