#pragma once
// The build tab's toolbar operation the window layout calls.
namespace tavrin {

struct Controller;

// Places the collapsible toolbar buttons for the tab's panel state; with
// force, the x each has now becomes its open-panel position.
void build_place_collapsible_buttons(Controller& c, bool force);

}  // namespace tavrin
