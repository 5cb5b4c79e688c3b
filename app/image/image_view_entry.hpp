#pragma once
// The image tab's view and toolbar operations the window layout calls.
#include "image/back_stitch_segments.hpp"
#include "image/edit/image_tools.hpp"
#include "image/view_fit.hpp"

namespace tavrin {

struct UiTab;

// Places the collapsible toolbar buttons for the tab's top panel state; with
// force, the x each has now becomes its open-panel position.
void image_place_collapsible_buttons(const UiTab& ui, bool force);

}  // namespace tavrin
