// Build tab services not built yet: weak, doing nothing, until the build
// progress and rendering code replaces them.
#include "build/project_pending.hpp"

namespace tavrin {

[[gnu::weak]] void build_extract_back_stitch_segments(Controller&) {}
[[gnu::weak]] void build_clear_all_surfaces(Controller&, int) {}

}  // namespace tavrin
