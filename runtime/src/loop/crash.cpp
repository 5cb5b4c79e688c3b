// Script frames, error records for escaped errors and the fatal-signal record.
#include "rt/crash.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <exception>

#include "rt/dialogs.hpp"
#include "rt/error.hpp"
#include "internal.hpp"

namespace rt {
namespace {

// Fixed-size frames, so the fatal-signal handler can read them without
// allocating.
struct Frame {
  char name[112];
  int line;
};
constexpr int kMaxFrames = 256;

struct Stack {
  Frame frames[kMaxFrames];
  int depth = 0;  // may exceed kMaxFrames; only the first kMaxFrames are kept
  // The stack as it stood when an error began to unwind it.
  std::vector<Frame> captured;
  bool captured_valid = false;
};

thread_local Stack stack;

std::function<double(const ErrorRecord&)>& handler() {
  static std::function<double(const ErrorRecord&)> h;
  return h;
}

std::string frame_text(const Frame& f) {
  std::string s = f.name;
  if (f.line > 0) s += " (line " + std::to_string(f.line) + ")";
  return s;
}

std::vector<Frame> current_frames() {
  int n = std::min(stack.depth, kMaxFrames);
  std::vector<Frame> out(stack.frames, stack.frames + n);
  return out;
}

}  // namespace

ScriptFrame::ScriptFrame(const char* name, int line) noexcept : uncaught_(std::uncaught_exceptions()) {
  // A new call means any earlier error was handled.
  stack.captured_valid = false;
  if (stack.depth < kMaxFrames) {
    Frame& f = stack.frames[stack.depth];
    // Copied up to its end only (a script frame is made for every event of
    // every instance, each frame).
    const std::size_t n = ::strnlen(name, sizeof f.name - 1);
    std::memcpy(f.name, name, n);
    f.name[n] = '\0';
    f.line = line;
  }
  ++stack.depth;
}

ScriptFrame::~ScriptFrame() {
  if (std::uncaught_exceptions() > uncaught_ && !stack.captured_valid) {
    stack.captured = current_frames();
    stack.captured_valid = true;
  }
  --stack.depth;
}

void exception_unhandled_handler(std::function<double(const ErrorRecord&)> h) { handler() = std::move(h); }

std::vector<std::string> debug_get_callstack() {
  std::vector<std::string> out;
  std::vector<Frame> frames = current_frames();
  for (auto it = frames.rbegin(); it != frames.rend() && out.size() < 100; ++it) out.push_back(frame_text(*it));
  out.emplace_back();
  return out;
}

ErrorRecord error_record_from_current_exception() {
  ErrorRecord r;
  try {
    throw;
  } catch (const std::exception& e) {
    r.message = e.what();
  } catch (...) {
    r.message = "unknown error";
  }
  std::vector<Frame> frames = stack.captured_valid ? stack.captured : current_frames();
  stack.captured_valid = false;
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) r.stacktrace.push_back(frame_text(*it));
  if (!frames.empty()) {
    r.script = frames.back().name;
    r.line = frames.back().line;
  }
  r.longMessage = "ERROR in " + (r.script.empty() ? std::string("<no script>") : r.script) + " (line " +
                  std::to_string(r.line) + "):\n" + r.message + "\n\nstack:";
  for (const std::string& s : r.stacktrace) r.longMessage += "\n  " + s;
  return r;
}

namespace detail {

// Gives the record to the program's handler, or shows it when there is none.
void report_unhandled(const ErrorRecord& record) {
  debug_out("Unhandled error: " + record.longMessage);
  if (!handler()) {
    show_message(record.longMessage);
    return;
  }
  try {
    handler()(record);
  } catch (const std::exception& e) {
    debug_out(std::string("The unhandled-error handler failed: ") + e.what());
  } catch (...) {
    debug_out("The unhandled-error handler failed.");
  }
}

}  // namespace detail

// ---- Fatal signals ---------------------------------------------------------

namespace {

int record_fd = -1;
alignas(16) char alt_stack[64 * 1024];

void write_all(int fd, const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, s, n);
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

void write_both(const char* s) {
  size_t n = std::strlen(s);
  write_all(2, s, n);
  if (record_fd >= 0) write_all(record_fd, s, n);
}

void write_number(int v) {
  char buf[16];
  int i = 15;
  buf[i] = '\0';
  bool neg = v < 0;
  unsigned u = neg ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
  do {
    buf[--i] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0 && i > 1);
  if (neg) buf[--i] = '-';
  write_both(buf + i);
}

void on_fatal_signal(int sig) {
  const char* name = sig == SIGSEGV ? "SIGSEGV"
                     : sig == SIGBUS ? "SIGBUS"
                     : sig == SIGILL ? "SIGILL"
                     : sig == SIGFPE ? "SIGFPE"
                     : sig == SIGABRT ? "SIGABRT"
                                      : "signal";
  write_both("FATAL ERROR: ");
  write_both(name);
  write_both(" (");
  write_number(sig);
  write_both(")\n");
  int n = stack.depth < kMaxFrames ? stack.depth : kMaxFrames;
  for (int i = n - 1; i >= 0; --i) {
    write_both("  in ");
    write_both(stack.frames[i].name);
    write_both("\n");
  }
  // The handler was reset to the default on entry: raising again ends the
  // process by the same signal once this handler returns.
  ::raise(sig);
}

}  // namespace

void install_fatal_signal_handlers(const std::string& record_path) {
  if (record_fd >= 0) ::close(record_fd);
  record_fd = -1;
  if (!record_path.empty()) {
    record_fd = ::open(record_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  }
  stack_t ss{};
  ss.ss_sp = alt_stack;
  ss.ss_size = sizeof alt_stack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_handler = on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(sig, &sa, nullptr);
}

}  // namespace rt
