#pragma once
// The busy spinner of the extension library, centred over the work area, and
// the main window's minimized state. None of these reports a failure: an
// extension function that is not bound leaves the spinner off.
#include "lib/program_state.hpp"

namespace tavrin {

// Writes a call-stack block to the debug output, then starts the spinner at
// the centre of view 1 (right of the left pane while it is shown, below the
// top panel). A spinner already running keeps its place.
void loading_wheel_start(LibraryState& lib);
// Stops the spinner; waits at most 2000 ms for its thread.
void loading_wheel_stop();
// 1 while the spinner is up, else 0.
double loading_wheel_running();
// Starts the spinner and stops it when the scope ends, on every path.
class LoadingWheelScope {
 public:
  explicit LoadingWheelScope(LibraryState& lib) { loading_wheel_start(lib); }
  ~LoadingWheelScope() { loading_wheel_stop(); }
  LoadingWheelScope(const LoadingWheelScope&) = delete;
  LoadingWheelScope& operator=(const LoadingWheelScope&) = delete;
};
// True exactly when the extension library reports the main window minimized.
bool is_window_minimized();

}  // namespace tavrin
