#pragma once
// Export File: the active tab's project file written where the user chooses,
// an image tab's or a build tab's, with the failure told in a dialog.
namespace tavrin {

struct Controller;

// Asks for a path and writes the active tab's project file there; a failure
// is reported with a notice of kind 8.
void toggle_export_file(Controller& c);

}  // namespace tavrin
