#pragma once
// Replace colour: every stitch of the clicked stitch's colour on one layer of
// the active tab becomes the new colour, as one image undo step.
#include "image/image_state.hpp"
#include "lib/program_state.hpp"

namespace tavrin {

// layer: -1 or 0 full stitches, 1 quarter stitches, 2 back stitches; width and
// height that layer's size; (x, y) the clicked pixel of that layer (rounded
// down); colour the new colour value 0xBBGGRR. On the full-stitch layer a
// click on an empty cell fills every empty cell. Nothing changes, and no step
// is recorded, when nothing was replaced; a refused seed writes
// "Failed to replace color (invalid position)." to the debug output.
void image_replace_color(ImageTab& tab, LibraryState& lib, double layer, double width, double height,
                         double x, double y, double colour);

}  // namespace tavrin
