#pragma once
// The Add Text dialog's Okay: the last rendered text becomes a floating
// selection in the middle of the active image tab (full stitches from the
// render, an empty quarter-stitch piece, the back stitches drawn in their
// colour) and the tab changes to the select tool, which moves and drops it.
#include <cstdint>

namespace tavrin {

struct Controller;
class o_messageBox;

// The largest text, in stitches a side, that the image can take as a
// floating selection: its back-stitch piece (8 pixels a stitch) or, on an
// image without that layer, its full-stitch piece must fit a surface.
int64_t add_text_place_limit(bool hasBackLayer);

// Places the dialog's last render and closes the dialog; closes it only when
// nothing was rendered. A text too large for a selection is refused: the
// reason goes to the dialog's status line and the dialog stays open.
void add_text_place(Controller& c, o_messageBox& d);

// Makes add_text_place the Okay of kind 52.
void register_add_text_placement();

}  // namespace tavrin
