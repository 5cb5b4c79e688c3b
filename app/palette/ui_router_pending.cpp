// Commands the command buttons run, pending: weak, doing nothing, until their
// owner defines them here; a test program may observe the calls.
#include "palette/ui_router_pending.hpp"

namespace tavrin {

[[gnu::weak]] void image_edit_colors_undo_redo_changes(Controller&, bool) {}

}  // namespace tavrin
