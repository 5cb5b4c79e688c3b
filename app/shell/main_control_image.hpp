#pragma once
// The image tab's controller, run once per drawn view while an image tab is
// active.
namespace tavrin {

struct Controller;

void main_control_image(Controller& c);

}  // namespace tavrin
