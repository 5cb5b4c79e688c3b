#pragma once
// The build tab's controller, run once per drawn view while a build tab is
// active.
namespace tavrin {

struct Controller;

void main_control_build(Controller& c);

}  // namespace tavrin
