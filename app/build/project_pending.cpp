// Build tab services not built yet: weak, doing nothing, until the build
// progress and rendering code replaces them.
#include "build/project_pending.hpp"

namespace tavrin {

[[gnu::weak]] void build_map_colors_to_indices_and_totals(Controller&) {}
[[gnu::weak]] void build_clear_fabric_completed_and_searched(Controller&) {}
[[gnu::weak]] void build_calculate_progress(Controller&) {}
[[gnu::weak]] void build_calculate_prior_searched_stitches(Controller&) {}

}  // namespace tavrin
