#pragma once
// Debug output: one message a line on standard error, or to a hook that
// replaces it while installed (tests capture lines with it).
#include <functional>
#include <string>

namespace rt {

void show_debug_message(const std::string& message);

using DebugMessageHook = std::function<void(const std::string&)>;
// Installs the hook (an empty one restores standard error); returns the
// previous hook.
DebugMessageHook set_debug_message_hook(DebugMessageHook hook);

}  // namespace rt
