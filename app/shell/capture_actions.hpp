#pragma once
// The confirmed actions of the chart-capture dialogs: entering and leaving
// Capture Chart, accepting the borders and stitch count, deleting the
// highlighted back stitches, resetting the DMC substitutes, returning to
// back-stitch mode and finishing the capture.
namespace tavrin {

// Registers kinds 48, 50, 32, 33, 34, 29 and 35 in the confirm table.
void register_capture_dialog_actions();

}  // namespace tavrin
