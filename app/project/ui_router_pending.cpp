// Commands the command buttons run, pending: weak, doing nothing, until their
// owner defines them here; a test program may observe the calls.
#include "project/ui_router_pending.hpp"

namespace tavrin {

[[gnu::weak]] void image_toggle_build(Controller&) {}
[[gnu::weak]] void toggle_export_file(Controller&) {}

}  // namespace tavrin
