// Starts the updater program once an update has been unpacked; the program
// ends right after, and the updater waits for it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/os.h"
#include "core/export.hpp"
#include "msgbox/msgbox.hpp"
#include "os/main_window.hpp"
#include "overlay/window_query.hpp"
#include "process/process.hpp"

using namespace tavrin::ext;
namespace x11 = tavrin::platform::x11;

namespace {

void drop_one_trailing_separator(std::string& folder) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
}

double fail(const std::string& text) {
  tavrin::platform::show_message_box("Tavrin", text, tavrin::platform::MessageIcon::error);
  return 0;
}

}  // namespace

TAVRIN_EXPORT double LaunchUpdater(void* launchArgs) {
  return guarded(0, [&]() -> double {
    if (launchArgs == nullptr) return 0;
    // NUL-terminated strings, back to back.
    std::string part[TAVRIN_OS_UPDATER_ARG_COUNT];
    const char* p = static_cast<const char*>(launchArgs);
    for (std::string& s : part) {
      s = p;
      p += s.size() + 1;
    }
    std::string& updater = part[TAVRIN_OS_UPDATER_ARG_UPDATER];
    if (updater.empty()) return fail("Update failed: no updater path was provided.");
    struct stat st {};
    if (::stat(updater.c_str(), &st) != 0) return fail("Update failed: updater not found at:\n" + updater);
    const auto handle = os::parse_window_handle(part[TAVRIN_OS_UPDATER_ARG_WINDOW].c_str());
    if (!handle || *handle == 0 || x11::window_state(*handle) == x11::WindowState::none)
      return fail("Update failed: could not identify the game window (it may have already closed).");
    // The window is this program's own, so its process is this one.
    const pid_t pid = ::getpid();
    if (pid <= 0) return fail("Update failed: could not determine the running game's process ID.");
    std::string& source = part[TAVRIN_OS_UPDATER_ARG_SOURCE];
    std::string& destination = part[TAVRIN_OS_UPDATER_ARG_DESTINATION];
    drop_one_trailing_separator(source);
    drop_one_trailing_separator(destination);
    // An argument vector, never a command line: no path can change the
    // arguments the updater sees.
    const std::vector<std::string> argv = {updater, std::to_string(pid), source, destination,
                                             part[TAVRIN_OS_UPDATER_ARG_PROGRAM]};
    tavrin::platform::proc::StartOptions options;
    options.close_other_files = true;
    const int error = tavrin::platform::proc::start_program(updater, argv, ".", options);
    if (error != 0)
      return fail("Update failed: could not start the updater (error code " + std::to_string(error) + ").");
    return 1;
  });
}
