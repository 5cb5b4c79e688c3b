#pragma once
// The chart's place for the Export Chart previews.
namespace tavrin {

struct ImageTab;
struct ProjectTab;

// Places the tab's chart for the export previews from the window size
// (setInitial: also as the fit zoom) and moves view 1 to the room origin.
void image_export_chart_view_set_manual_values(ImageTab& tab, ProjectTab& project, bool setInitial);

}  // namespace tavrin
