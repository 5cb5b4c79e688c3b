#pragma once
// Script-side names of the process and window services, and the updater's
// argument block.
#include <array>
#include <string>

#include "api/os.h"
#include "ext/binding.hpp"
#include "rt/buffer.hpp"

namespace tavrin {

TAVRIN_EXT_DECLARE(ext_overlay_spinner_configure, OverlayConfigure);
TAVRIN_EXT_DECLARE(ext_overlay_spinner_start, OverlayStart);
TAVRIN_EXT_DECLARE(ext_overlay_spinner_stop, OverlayStop);
TAVRIN_EXT_DECLARE(ext_overlay_spinner_is_running, OverlayIsRunning);
TAVRIN_EXT_DECLARE(ext_claim_single_instance, ClaimSingleInstance);
TAVRIN_EXT_DECLARE(ext_is_window_minimized, IsWindowMinimized);
TAVRIN_EXT_DECLARE(ext_launch_updater, LaunchUpdater);

namespace ext {

// LaunchUpdaterArgs: the strings in their order, each with its 0 byte, in a
// new buffer the caller deletes.
rt::Buffer write_launch_updater_args(const std::array<std::string, TAVRIN_OS_UPDATER_ARG_COUNT>& parts);

}  // namespace ext
}  // namespace tavrin
