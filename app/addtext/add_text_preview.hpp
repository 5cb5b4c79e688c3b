#pragma once
// The Add Text dialog's preview: the text mask enlarged on white in an area
// of the dialog, fitted until the user zooms (wheel, about the pointer) or
// pans (left drag), with a stitch grid from 4 pixels per stitch and the
// back-stitch lines on top.
#include "dialogs/message_box.hpp"

namespace tavrin {

struct AddTextState;

// One frame of the preview in the area from (x, y), w by h pixels (above 32
// each), in the dialog's drawing space: updates the view from the mouse,
// draws the area and shows the hand over it or while dragging.
void show_message_box_add_text_preview(const AddTextState& state, MessageBoxState& d, double x, double y,
                                       double w, double h);

}  // namespace tavrin
