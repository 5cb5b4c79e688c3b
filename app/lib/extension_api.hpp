#pragma once
// The program's table of extension functions: each script-side name bound to
// its export of the extension library by the runtime's extension binding.
#include "rt/extension.hpp"

namespace tavrin {

// Busy spinner and window state.
extern rt::ExtFunction<double(const char*, double, double)> ext_overlay_spinner_start;
extern rt::ExtFunction<double()> ext_overlay_spinner_stop;
extern rt::ExtFunction<double()> ext_overlay_spinner_is_running;
extern rt::ExtFunction<double(const char*)> ext_is_window_minimized;

}  // namespace tavrin
