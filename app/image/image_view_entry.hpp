#pragma once
// The image tab's view and toolbar operations the window layout calls.
namespace tavrin {

struct Controller;

// Places the collapsible toolbar buttons for the tab's panel state; with
// force, the x each has now becomes its open-panel position.
void image_place_collapsible_buttons(Controller& c, bool force);
// Ends a back-stitch line in progress.
void image_end_back_stitch(Controller& c);
// Fits the active tab's canvas into the work area.
void image_reset_view(Controller& c);
// Drops the magic wand's region and gives the layer surfaces back the tab's
// current buffers.
void image_magic_wand_cancel(Controller& c);

}  // namespace tavrin
