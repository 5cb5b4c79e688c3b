/*
 * Forwards the busy spinner and the minimized query to extension functions, each called only after
 * a check that it is bound. Starting works out the spinner's position from view properties read
 * through view_get; stopping and querying need none.
 */
#include "lib/spinner.hpp"

#include <string>

#include "lib/error_log.hpp"
#include "ext/os.hpp"
#include "lib/views.hpp"
#include "rt/math.hpp"
#include "rt/window.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

void loading_wheel_start(LibraryState& lib) {
  debug_call_stack(lib);
  std::string handle = rt::window_handle();
  double work_width = view_get(2, kViewWorkArea);
  double pane_width = view_get(2, kViewLeftPane);
  double pane_visible = rt::truth(view_get(10, kViewLeftPane)) ? 1 : 0;
  double top_height = view_get(3, kViewTopPanel);
  double work_height = view_get(3, kViewWorkArea);
  // A hidden pane counts as width 0: with a pane of 300 and a work area of 900, x is 750, or 450
  // while the pane is hidden.
  double x = rt::floor(pane_width * pane_visible + work_width * 0.5);
  double y = rt::floor(top_height + work_height * 0.5);
  if (ext_overlay_spinner_start.bound()) ext_overlay_spinner_start(handle.c_str(), x, y);
}

void loading_wheel_stop() {
  if (ext_overlay_spinner_stop.bound()) ext_overlay_spinner_stop();
}

double loading_wheel_running() { return ext_overlay_spinner_is_running.bound() ? ext_overlay_spinner_is_running() : 0; }

bool is_window_minimized() {
  if (!ext_is_window_minimized.bound()) return false;
  std::string handle = rt::window_handle();
  return rt::eq(ext_is_window_minimized(handle.c_str()), 1);
}

}  // namespace tavrin
