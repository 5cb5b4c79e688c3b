/*
 * Binds the process and window services to their exports and packs the updater's arguments into
 * one buffer.
 */
#include "ext/os.hpp"

namespace tavrin {

TAVRIN_EXT_BIND(ext_overlay_spinner_configure, OverlayConfigure);
TAVRIN_EXT_BIND(ext_overlay_spinner_start, OverlayStart);
TAVRIN_EXT_BIND(ext_overlay_spinner_stop, OverlayStop);
TAVRIN_EXT_BIND(ext_overlay_spinner_is_running, OverlayIsRunning);
TAVRIN_EXT_BIND(ext_claim_single_instance, ClaimSingleInstance);
TAVRIN_EXT_BIND(ext_is_window_minimized, IsWindowMinimized);
TAVRIN_EXT_BIND(ext_launch_updater, LaunchUpdater);

rt::Buffer ext::write_launch_updater_args(const std::array<std::string, TAVRIN_OS_UPDATER_ARG_COUNT>& parts) {
  // Grows from one byte as strings are added; alignment 1 packs them without gaps, and an empty
  // string keeps its place.
  rt::Buffer b = rt::buffer_create(1, rt::buffer_grow, 1);
  for (const std::string& part : parts) rt::buffer_write(b, rt::buffer_string, part);
  return b;
}

}  // namespace tavrin
