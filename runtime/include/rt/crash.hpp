#pragma once
// Unhandled errors and the script call stack.
#include <functional>
#include <string>
#include <vector>

namespace rt {

// What the handler receives when an error escapes an event.
struct ErrorRecord {
  std::string message;
  std::string longMessage;
  std::string script;  // innermost script frame when the error escaped
  int line = 0;        // line of that frame
  std::vector<std::string> stacktrace;  // "name (line N)", innermost first
};

// Installs the handler called with the record of an escaped error; the game
// ends after it returns. With no handler the runtime shows the error and ends.
void exception_unhandled_handler(std::function<double(const ErrorRecord&)> handler);

// Script frames. RT_SCRIPT("name") at the top of a script marks it on the call
// stack for debug_get_callstack and error records.
class ScriptFrame {
 public:
  ScriptFrame(const char* name, int line) noexcept;
  ~ScriptFrame();
  ScriptFrame(const ScriptFrame&) = delete;
  ScriptFrame& operator=(const ScriptFrame&) = delete;

 private:
  int uncaught_;
};
#define RT_SCRIPT_CAT2(a, b) a##b
#define RT_SCRIPT_CAT(a, b) RT_SCRIPT_CAT2(a, b)
#define RT_SCRIPT(name) ::rt::ScriptFrame RT_SCRIPT_CAT(rt_script_frame_, __LINE__)(name, __LINE__)

// The script frames, innermost first, at most 100, followed by one empty
// terminator element.
std::vector<std::string> debug_get_callstack();

// Makes SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT write a short record
// (signal and script frames) to standard error and, when record_path is not
// empty, append it to that file, then end the process by the same signal.
void install_fatal_signal_handlers(const std::string& record_path);

// Builds the record for the exception being handled (call inside a catch).
ErrorRecord error_record_from_current_exception();

}  // namespace rt
