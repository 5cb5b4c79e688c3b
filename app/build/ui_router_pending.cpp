// Commands the command buttons run, pending: weak, doing nothing, until their
// owner defines them here; a test program may observe the calls.
#include "build/ui_router_pending.hpp"

namespace tavrin {

[[gnu::weak]] void build_clear_all_surfaces(Controller&) {}
[[gnu::weak]] void build_reset_view(Controller&) {}
[[gnu::weak]] void build_cell_size_step(Controller&) {}
[[gnu::weak]] void build_cycle_change_view(Controller&) {}
[[gnu::weak]] void build_cycle_display_symbols(Controller&) {}
[[gnu::weak]] void build_toggle_change_template(Controller&) {}
[[gnu::weak]] void build_toggle_display_back_stitches(Controller&) {}
[[gnu::weak]] void build_toggle_local_all_colors(Controller&) {}
[[gnu::weak]] void build_toggle_one_block_all_blocks(Controller&) {}
[[gnu::weak]] void build_toggle_pencil_search_mode(Controller&, bool) {}
[[gnu::weak]] void build_toggle_rename(Controller&) {}
[[gnu::weak]] void build_toggle_show_ledger(Controller&) {}
[[gnu::weak]] void build_toggle_show_searched_stitches(Controller&) {}
[[gnu::weak]] void build_toggle_squares_stitches(Controller&) {}

}  // namespace tavrin
