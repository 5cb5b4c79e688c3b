#pragma once
// Making a project tab the active one.
namespace tavrin {

struct Controller;
class o_tab;

// Moves to the tab right (forward) or left of the active one in the strip,
// wrapping at the ends; nothing with a single tab.
void swap_to_tab(Controller& c, bool forward);
// F1 goes to the previous tab, F2 to the next; true when one was pressed.
bool swap_tab_on_keys(Controller& c, bool f1Released, bool f2Released);
// Frees the layer surfaces of the image tab being left (they are rebuilt
// when it is shown again), then makes the tab active and lays it out.
void activate_tab(Controller& c, const o_tab& tab);
// Shows the active tab: its views, toolbar and tab strip.
void set_view_to_tab(Controller& c);
// Sets an alarm of the controller's frame-loop object o_control, when there
// is one.
void set_control_alarm(int index, double frames);

// Frames alarm 1 counts after an image tab's activation.
inline constexpr double kImageTabSettleFrames = 7;

}  // namespace tavrin
