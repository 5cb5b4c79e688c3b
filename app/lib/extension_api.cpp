/*
 * Binds four script-side names to exports of the extension library; the template argument of each
 * binding fixes the parameter and result types of its calls.
 */
#include "lib/extension_api.hpp"

namespace tavrin {

rt::ExtFunction<double(const char*, double, double)> ext_overlay_spinner_start{"ext_overlay_spinner_start", "OverlayStart"};
rt::ExtFunction<double()> ext_overlay_spinner_stop{"ext_overlay_spinner_stop", "OverlayStop"};
rt::ExtFunction<double()> ext_overlay_spinner_is_running{"ext_overlay_spinner_is_running", "OverlayIsRunning"};
rt::ExtFunction<double(const char*)> ext_is_window_minimized{"ext_is_window_minimized", "IsWindowMinimized"};

}  // namespace tavrin
