#pragma once
// The home screen, shown while no tab is active.
namespace tavrin {

struct Controller;

// Clears the view with the work area's colour.
void main_control_none(Controller& c);

}  // namespace tavrin
