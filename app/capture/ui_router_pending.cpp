// Commands the command buttons run, pending: weak, doing nothing, until their
// owner defines them here; a test program may observe the calls.
#include "capture/ui_router_pending.hpp"

namespace tavrin {

[[gnu::weak]] void image_capture_undo_redo_changes(Controller&, bool) {}

}  // namespace tavrin
