// Progress and preview images: fabric tiles, then the completed (progress) or
// all (preview) stitches in their thread colours, always in stitch style.
#include "build/view/images.hpp"

#include "build/build_state.hpp"
#include "build/view/cell_painter.hpp"
#include "build/view/fit.hpp"
#include "build/view/layer_surface.hpp"
#include "rt/gfx_surface.hpp"
#include "shell/controller.hpp"

namespace tavrin {

namespace {

void build_image(Controller& c, Owned<rt::Surface>& surface, CellLayer layer, const char* name) {
  BuildTab& t = c.build[c.projectState.tabIndex];
  if (rt::surface_exists(surface) || !chart_tables_complete(t)) return;
  const int W = t.buildMainStitchWidth, H = t.buildMainStitchHeight;
  const LayerSurface had = create_layer_surface(t, surface, 8 * int64_t{W}, 8 * int64_t{H}, name);
  if (had == LayerSurface::None) return;
  paint_layer_or_drop(t, surface, layer, layer_geometry_for(8), name, had);
  if (!rt::surface_exists(surface)) return;
  build_zoomable_fit_view(c, 8.0 * W, 8.0 * H);
  t.buildZoomableStitchTopLeftXOffset = t.buildZoomableStitchTopLeftYOffset = 0;
  t.buildSetInitialZoomableStitch = false;
}

}  // namespace

void build_image_progress(Controller& c) {
  build_image(c, c.build[c.projectState.tabIndex].surfBuildProgressStitch, CellLayer::Progress, "progress");
}
void build_image_preview(Controller& c) {
  build_image(c, c.build[c.projectState.tabIndex].surfBuildPreviewStitch, CellLayer::Preview, "preview");
}

}  // namespace tavrin
