// Whether the program's main window is minimised.
#include "api/os.h"
#include "core/export.hpp"
#include "overlay/window_query.hpp"
#include "os/main_window.hpp"

using namespace tavrin::ext;
namespace x11 = tavrin::platform::x11;

// Answers 1 for minimised, 0 for normal and -1 when the handle is unreadable, zero or matches no
// window. A usable handle goes to remember_main_window before the query, even if the answer is
// then -1.
TAVRIN_EXPORT double IsWindowMinimized(const char* windowHandle) {
  return guarded(-1, [&]() -> double {
    const auto handle = os::parse_window_handle(windowHandle);
    if (!handle || *handle == 0) return -1;
    os::remember_main_window(*handle);
    switch (x11::window_state(*handle)) {
      case x11::WindowState::minimized:
        return 1;
      case x11::WindowState::normal:
        return 0;
      case x11::WindowState::none:
        break;
    }
    return -1;
  });
}
