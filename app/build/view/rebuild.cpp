// User event 0 of the controller for a build tab: the scale steps (0 reset,
// 4 zoom in, 5 zoom out) and the rebuild of missing layers (6).
#include <cmath>

#include "build/build_state.hpp"
#include "build/ui_router_pending.hpp"
#include "build/view/layers.hpp"
#include "lib/views.hpp"
#include "project/project_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

constexpr double kRequestReset = 0, kRequestZoomIn = 4, kRequestZoomOut = 5, kRequestRebuild = 6;

// Frees the layers for the new size and centres the chosen block in view 1.
void scale_step_ending(BuildTab& t, ProjectTab& p) {
  const double cs = t.buildCellSize;
  build_clear_all_surfaces(t);
  t.buildMainStitchTotalWidth = t.buildMainStitchWidth * cs;
  t.buildMainStitchTotalHeight = t.buildMainStitchHeight * cs;
  const double bx = t.buildZoomUseLastRec ? t.buildLastRecTopLeftXArray : t.buildRecTopLeftXArray;
  const double by = t.buildZoomUseLastRec ? t.buildLastRecTopLeftYArray : t.buildRecTopLeftYArray;
  const double w = view_get(2, kViewWorkArea), h = view_get(3, kViewWorkArea);
  const double x = std::floor(t.buildMainStitchTopLeftX + bx * cs + 5 * cs) - std::floor(w / 2);
  const double y = std::floor(t.buildMainStitchTopLeftY + by * cs + 5 * cs) - std::floor(h / 2);
  view_set_ext(p, x, y);
  p.lastViewXView = view_get(0, kViewWorkArea);
  p.lastViewYView = view_get(1, kViewWorkArea);
}

}  // namespace

void build_cell_size_step(BuildTab& t, ProjectTab& p, const UiTab& u, double request) {
  if (request == kRequestReset) {
    t.buildCellSize = 8;
    t.buildCellSizeVal = 3;
    t.buildZoomUseLastRec = true;
  } else if (request == kRequestZoomIn) {
    // A step whose layers could not be made does nothing, as at the top size.
    if (!build_layers_fit(t.buildMainStitchWidth, t.buildMainStitchHeight, t.buildCellSize * 2)) return;
    t.buildCellSize *= 2;
    t.buildCellSizeVal += 1;
  } else if (request == kRequestZoomOut) {
    t.buildCellSize /= 2;
    t.buildCellSizeVal -= 1;
  } else {
    if (request == kRequestRebuild) build_rebuild_missing_layers(t, u);
    return;
  }
  scale_step_ending(t, p);
}

}  // namespace tavrin
