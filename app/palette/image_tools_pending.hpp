#pragma once
// Palette operations the image editing tools call, pending until the palette
// operations are built.
#include <array>

namespace tavrin {

struct Controller;

// Empties the Edit Colors history of the active tab.
void image_edit_colors_clear_undo_redo(Controller& c);
// [found (1 or 0), x, y]: the first stitch of the active tab whose colour is
// no catalogue thread, in stitches; [0, -1, -1] when there is none.
std::array<double, 3> image_find_non_dmc_pixels(Controller& c);

}  // namespace tavrin
