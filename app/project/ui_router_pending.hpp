#pragma once
// The project-file commands the command buttons run.
namespace tavrin {

struct Controller;

// Build: turns the active image project into a new build tab, or says why it cannot.
void image_toggle_build(Controller& c);
// Export File: exports the active tab's project file.
void toggle_export_file(Controller& c);

}  // namespace tavrin
