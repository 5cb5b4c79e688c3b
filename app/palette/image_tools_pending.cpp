// The palette operations the image tools call, pending: weak, doing nothing
// (no stitch found), so that their definitions replace these.
#include "palette/image_tools_pending.hpp"

namespace tavrin {

[[gnu::weak]] void image_edit_colors_clear_undo_redo(Controller&) {}
[[gnu::weak]] std::array<double, 3> image_find_non_dmc_pixels(Controller&) { return {0, -1, -1}; }

}  // namespace tavrin
