#pragma once
// The divider between the build tab's left pane and work area.
namespace tavrin {

struct BuildState;
struct UiTab;

// Phase 1 from the work area's pass, 2 from the left pane's; acts only while
// the pointer is over that region. Grab within 9 pixels of the divider, drag
// (capped at 412 on the right, 0 on the left) into the tab's pane width.
// True on the release that ends a drag: the caller lays the views out again
// for the new width in the same frame.
bool build_adjust_left_window_pane_width(UiTab& ui, BuildState& state, int phase);

}  // namespace tavrin
