#pragma once
// Questions about, and the raising of, the program's main window, asked on a
// display connection that the library shares between its threads (opened on
// first use, opened again when $DISPLAY changes or the server went away).
#include <cstdint>

namespace tavrin::platform::x11 {

enum class WindowState {
  none,       // no display, or the handle names no window
  normal,
  minimized,  // _NET_WM_STATE holds _NET_WM_STATE_HIDDEN, or WM_STATE is iconic
};

WindowState window_state(uint64_t handle);

// Restores the window when it is minimised (maps it) and raises it, then asks
// the window manager to make it the active window (_NET_ACTIVE_WINDOW). False
// when there is no display or the handle names no window.
bool raise_window(uint64_t handle);

// Closes the shared connection (library unload; tests that change servers).
void close_query_connection();

}  // namespace tavrin::platform::x11
