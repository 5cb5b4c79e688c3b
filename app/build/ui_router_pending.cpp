// Commands the command buttons run, pending: weak, doing nothing, until their
// owner defines them here; a test program may observe the calls.
#include "build/ui_router_pending.hpp"

namespace tavrin {

[[gnu::weak]] void build_add_block(Controller&) {}
[[gnu::weak]] void build_remove_block(Controller&) {}
[[gnu::weak]] void build_find_missing_stitches(Controller&) {}
[[gnu::weak]] void build_clear_searched_stitches(Controller&) {}
[[gnu::weak]] void build_undo_redo_changes(Controller&, bool) {}

}  // namespace tavrin
