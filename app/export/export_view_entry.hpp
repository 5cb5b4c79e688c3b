#pragma once
// The export-chart preview's view fit the window layout calls.
namespace tavrin {

struct Controller;

// Fits the active image tab's canvas for the export-chart preview; with
// setInitial the fitted zoom also becomes the tab's initial zoom.
void image_export_chart_view_set_manual_values(Controller& c, bool setInitial);

}  // namespace tavrin
