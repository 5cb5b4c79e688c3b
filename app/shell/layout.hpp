#pragma once
// The window layout pass: the views, the toolbar and every tab kind's fitting
// of the active tab.
namespace tavrin {

struct Controller;

// Lays the window's views out for its current size and records the size,
// then fits the active tab's view for its kind and drops an open message
// box's buttons for it to make them again.
void adjust_screen_size_for_clarity(Controller& c);

}  // namespace tavrin
