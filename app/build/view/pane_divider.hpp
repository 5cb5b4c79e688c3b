#pragma once
// The divider between the build tab's left pane and work area.
namespace tavrin {

struct Controller;

// Phase 1 from the work area's pass, 2 from the left pane's; acts only while
// the pointer is over that region. Grab within 9 pixels of the divider, drag
// (capped at 412 on the right, 0 on the left), re-lay the views on release.
void build_adjust_left_window_pane_width(Controller& c, int phase);

}  // namespace tavrin
