// The chart's place for the legend and page previews: from the window size
// alone, so a sheet stands at the same place whatever the chart's size.
#include "export/chart_view.hpp"

#include "lib/program_state.hpp"
#include "image/image_state.hpp"
#include "lib/views.hpp"
#include "project/project_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

void image_export_chart_view_set_manual_values(ImageTab& tab, ProjectTab& project, bool setInitial) {
  const ProgramState& p = program();
  tab.imageMainStitchTopLeftX = p.windowWidth * 0.36;
  tab.imageMainStitchTopLeftY = (p.windowHeight - view_get(14, kViewTopPanel)) * 0.075;
  tab.imageZoomVal = (p.windowHeight - view_get(14, kViewTopPanel)) * 0.00155;
  if (setInitial) tab.imageInitialZoomVal = tab.imageZoomVal;
  view_set_ext(project, 0, 0);
}

}  // namespace tavrin
