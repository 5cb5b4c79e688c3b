#pragma once
// Widget entry points the image editing tools call, pending until the
// scroll handles are built.
namespace tavrin {

struct Controller;

// Puts the left pane's scroll handle (o_sliderButton ID 0) back at its start,
// scrolling the pane's list to its top.
void scroll_left_pane_list_to_top(Controller& c);

}  // namespace tavrin
