#pragma once
// Fitting an image tab's chart into the work area, and the tools' restart
// after a zoom change.
namespace tavrin {

struct ExportTab;
struct ImageState;
struct ImageTab;
struct ProjectTab;

// Fits and centres the chart (or the Preview rendering) for the open panel;
// recomputes the fit zoom only when the tab asks for it. The view extent is
// the project tab's; the export tab says which Export Chart page is shown.
void image_reset_view(ImageTab& tab, ProjectTab& project, const ExportTab& exports);
// Restarts the zoom-dependent state of the tab's active tool.
void image_zoom_refresh_tools(ImageTab& tab, ImageState& state);

}  // namespace tavrin
