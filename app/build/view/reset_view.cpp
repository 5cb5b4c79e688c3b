// The Reset View and Show Ledger commands of the build tab.
#include "build/build_state.hpp"
#include "build/ui_router_pending.hpp"
#include "build/view/fit.hpp"
#include "rt/gfx_surface.hpp"
#include "shell/controller.hpp"
#include "ui/layout.hpp"

namespace tavrin {

void build_reset_view(Controller& c) {
  BuildTab& t = c.build[c.projectState.tabIndex];
  if (t.buildViewTypeIndex == 2 || t.buildViewTypeIndex == 3) {
    // Without the preview image (freed layers) the rebuild fits the view.
    if (!rt::surface_exists(t.surfBuildPreviewStitch)) {
      c.imageState.loadTypeIndex = 6;
      build_cell_size_step(c);
      return;
    }
    build_zoomable_fit_view(c, rt::surface_get_width(t.surfBuildPreviewStitch),
                            rt::surface_get_height(t.surfBuildPreviewStitch));
    t.buildZoomableStitchTopLeftXOffset = t.buildZoomableStitchTopLeftYOffset = 0;
    return;
  }
  c.imageState.loadTypeIndex = 0;
  build_cell_size_step(c);
}

void build_toggle_show_ledger(Controller& c) {
  BuildTab& t = c.build[c.projectState.tabIndex];
  t.buildToggleShowLedger = !t.buildToggleShowLedger;
  if (!t.buildToggleShowLedger) {
    toggle_left_window_pane(true);
    return;
  }
  toggle_left_window_pane(false);
  // The pages are the chart export's, kept in the tab's export record.
  const rt::Surface page = c.exports[c.projectState.tabIndex].surfDmcLedgerStitch[0];
  if (rt::surface_exists(page)) build_fit_ledger_page(c, rt::surface_get_width(page), rt::surface_get_height(page));
}

}  // namespace tavrin
