#pragma once
// Fitting the active image tab's chart into the work area, and the tools'
// restart after a zoom change.
namespace tavrin {

struct Controller;

// Fits and centres the chart (or the Preview rendering) for the open panel;
// recomputes the fit zoom only when the tab asks for it.
void image_reset_view(Controller& c);
// Restarts the zoom-dependent state of the active tool.
void image_zoom_refresh_tools(Controller& c);

}  // namespace tavrin
