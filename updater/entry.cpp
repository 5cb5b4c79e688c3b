// The program entry, crash guard, command line and start-up of the run.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <sys/wait.h>
#include <unistd.h>

#include "fsops/fsops.hpp"
#include "hooks.hpp"
#include "msgbox/msgbox.hpp"
#include "process/process.hpp"
#include "updater.hpp"

namespace tavrin::updater {
namespace {

namespace fs = platform::fs;

// The code a C++ exception is reported with, and the codes of fatal signals,
// in the numbering users of the Windows build know from its crash reports.
constexpr std::uint32_t kExceptionCode = 0xe06d7363u;

std::uint32_t crash_code_for_signal(int sig) {
  switch (sig) {
    case SIGSEGV:
    case SIGBUS:
      return 0xc0000005u;
    case SIGILL:
      return 0xc000001du;
    case SIGFPE:
      return 0xc0000094u;
    case SIGABRT:
      return 0xc0000409u;
    default:
      return static_cast<std::uint32_t>(sig);
  }
}

// The crash box, the pause and the exit code, after the crash line.
int report_crash(std::uint32_t code) {
  std::string line = CrashLine(code);
  WriteRaw(line.data(), line.size());
  platform::show_message_box("Tavrin Updater - Crash",
                             "The updater crashed unexpectedly. Please screenshot the console window and report it.",
                             platform::MessageIcon::error);
  PauseMs(10000);
  return UpdaterExitError;
}

// In the process that runs the update: a fatal signal ends it with that same
// signal, so the guarding process sees how it ended (no other work is done in
// the handler).
void die_by_signal(int sig) {
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void install_fatal_signal_handlers() {
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
    struct sigaction sa {};
    sa.sa_handler = die_by_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    ::sigaction(sig, &sa, nullptr);
  }
}

// The update itself, with C++ exceptions caught.
int guarded_run(int argc, char** argv) {
  try {
    return RunUpdate(argc, argv);
  } catch (...) {
    return report_crash(kExceptionCode);
  }
}

std::string own_folder() {
  std::string program = platform::proc::own_program_path();
  size_t slash = program.rfind('/');
  if (program.empty() || slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : program.substr(0, slash);
}

// Moves the working folder into the updater's own folder, so the updater never
// keeps the install folder busy.
void MoveToUpdaterFolder() {
  std::string folder = own_folder();
  if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
    // Nothing to report: the run goes on from where it was started.
  }
}

std::string current_folder() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

// The command line as one text: arguments joined by blanks, those holding
// blanks or quotes (or empty) in double quotes.
std::string command_line_text(int argc, char** argv) {
  std::string text;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (i > 0) text += ' ';
    if (arg.empty() || arg.find_first_of(" \t\"'") != std::string::npos)
      text += "\"" + arg + "\"";
    else
      text += arg;
  }
  return text;
}

// The path made absolute with "." and ".." parts and repeated slashes removed;
// links in its existing leading part are resolved.
std::string normalized(const std::string& path) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) != nullptr) return buffer;
  std::string absolute = !path.empty() && path[0] == '/' ? path : current_folder() + "/" + path;
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= absolute.size()) {
    size_t end = absolute.find('/', pos);
    if (end == std::string::npos) end = absolute.size();
    std::string part = absolute.substr(pos, end - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = end + 1;
  }
  // Resolve the longest existing leading part, so a link there cannot hide
  // where the path really goes.
  for (size_t keep = parts.size(); keep > 0; --keep) {
    std::string head;
    for (size_t i = 0; i < keep; ++i) head += "/" + parts[i];
    if (::realpath(head.c_str(), buffer) == nullptr) continue;
    std::string out = buffer;
    for (size_t i = keep; i < parts.size(); ++i) out += (out == "/" ? "" : "/") + parts[i];
    return out;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

std::string strip_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

int refuse_arguments(const std::string& why) {
  LogLine("  ERROR: " + why);
  LogLine("This window will close in a few seconds.");
  PauseMs(5000);
  return UpdaterExitError;
}

}  // namespace

std::string CrashLine(std::uint32_t code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", code);
  return std::string("\n*** UNHANDLED EXCEPTION: 0x") + hex +
         " -- the updater crashed. Please screenshot this window. ***\n";
}

void PauseMs(unsigned ms) {
  double scaled = static_cast<double>(ms) * hooks::TimeScale();
  useconds_t us = static_cast<useconds_t>(scaled * 1000.0);
  if (us > 0) ::usleep(us);
}

int WaitTimeoutMs(int ms) { return static_cast<int>(static_cast<double>(ms) * hooks::TimeScale()); }

std::string UpdateFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data != nullptr && data[0] == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr ? home : "") + "/.local/share";
  }
  return strip_trailing_slashes(base) + "/Tavrin Updater";
}

std::uint32_t ParseProcessId(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 2147483648LL) value = 2147483648LL;  // enough to clamp either way
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

bool PathInside(const std::string& path, const std::string& folder) {
  std::string p = normalized(path);
  std::string f = normalized(folder);
  if (f == "/") return p.size() > 1;
  return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

int RunUpdate(int argc, char** argv) {
  MoveToUpdaterFolder();
  const std::string update_folder = UpdateFolder();
  if (::isatty(STDOUT_FILENO)) {
    static const char title[] = "\033]0;Tavrin - Updating...\007";
    WriteRaw(title, sizeof title - 1);
  }
  LogLine("Tavrin Updater starting...");
  LogLine("Working directory: " + current_folder() +
          " (moved away from destDir on startup to avoid self-locking it)");
  LogLine("Command line: " + command_line_text(argc, argv));
  if (argc < 5) {
    LogLine("ERROR: expected 4 arguments (mainAppPid, sourceDir, destDir, relaunchExeName), got " +
            std::to_string(argc - 1));
    LogLine("This window will close in a few seconds.");
    PauseMs(5000);
    return UpdaterExitError;
  }
  const std::uint32_t mainAppPid = ParseProcessId(argv[1]);
  const std::string sourceDir = argv[2];
  const std::string destArgument = argv[3];
  const std::string relaunchExeName = argv[4];
  LogLine("  mainAppPid      = " + std::to_string(mainAppPid));
  LogLine("  sourceDir       = " + sourceDir);
  LogLine("  destDir         = " + destArgument);
  LogLine("  relaunchExeName = " + relaunchExeName);
  if (fs::kind_of(sourceDir) != fs::Kind::directory)
    LogLine("  WARNING: sourceDir does not exist or is not a folder.");
  if (fs::kind_of(destArgument) != fs::Kind::directory)
    LogLine("  WARNING: destDir does not exist or is not a folder.");

  // The run deletes sourceDir and replaces destDir: both must be what the
  // caller can mean.
  const std::string destDir = strip_trailing_slashes(destArgument);
  if (!PathInside(sourceDir, update_folder))
    return refuse_arguments("sourceDir must be a folder inside " + update_folder + " -- nothing was changed.");
  if (destDir.empty() || normalized(destDir) == "/")
    return refuse_arguments("destDir must name an install folder -- nothing was changed.");
  if (normalized(destDir) == normalized(sourceDir) || PathInside(destDir, sourceDir) ||
      PathInside(sourceDir, destDir) || PathInside(update_folder, destDir))
    return refuse_arguments("destDir must lie apart from the update folders -- nothing was changed.");
  if (!IsPlainFileName(relaunchExeName))
    return refuse_arguments("relaunchExeName must be a plain file name inside destDir -- nothing was changed.");

  hooks::MaybeCrash();
  return UpdateRun(mainAppPid, sourceDir, destDir, relaunchExeName);
}

int UpdaterMain(int argc, char** argv) {
  // The update runs in a child process; this one only watches how it ends, so
  // that a fatal signal there still gets the crash report, from ordinary code.
  // Both write to the same log file; the updater runs without a terminal as
  // often as with one. Neither keeps the folder it was started in busy.
  // A closed output or terminal must not end the run between two renames: a
  // failed write is ignored like any other.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGHUP, SIG_IGN);
  MoveToUpdaterFolder();
  const std::string update_folder = UpdateFolder();
  if (fs::kind_of(update_folder) == fs::Kind::directory) OpenLogFile(update_folder + "/updater.log");
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) return guarded_run(argc, argv);  // no guard process: run unguarded by signals
  if (child == 0) {
    install_fatal_signal_handlers();
    std::exit(guarded_run(argc, argv));
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return UpdaterExitError;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) {
    return report_crash(crash_code_for_signal(WTERMSIG(status)));
  }
  return UpdaterExitError;
}

}  // namespace tavrin::updater
