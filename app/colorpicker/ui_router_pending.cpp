// Commands the command buttons run, pending: weak, doing nothing, until their
// owner defines them here; a test program may observe the calls.
#include "colorpicker/ui_router_pending.hpp"

namespace tavrin {

[[gnu::weak]] void my_stash_add_thread(Controller&) {}
[[gnu::weak]] void show_message_box_my_stash_remove_all(Controller&) {}

}  // namespace tavrin
