// Progress and preview images: fabric tiles, then the completed (progress) or
// all (preview) stitches in their thread colours, always in stitch style.
#include "build/view/images.hpp"

#include "build/build_state.hpp"
#include "build/view/cell_painter.hpp"
#include "build/view/fit.hpp"
#include "build/view/layer_surface.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

void build_image(BuildTab& t, const UiTab& u, Owned<rt::Surface>& surface, CellLayer layer,
                 const char* name) {
  if (rt::surface_exists(surface) || !chart_tables_complete(t)) return;
  const int W = t.buildMainStitchWidth, H = t.buildMainStitchHeight;
  const LayerSurface had = create_layer_surface(t, surface, 8 * int64_t{W}, 8 * int64_t{H}, name);
  if (had == LayerSurface::None) return;
  paint_layer_or_drop(t, surface, layer, layer_geometry_for(8), name, had);
  if (!rt::surface_exists(surface)) return;
  build_zoomable_fit_view(t, u, 8.0 * W, 8.0 * H);
  t.buildZoomableStitchTopLeftXOffset = t.buildZoomableStitchTopLeftYOffset = 0;
  t.buildSetInitialZoomableStitch = false;
}

}  // namespace

void build_image_progress(BuildTab& t, const UiTab& u) {
  build_image(t, u, t.surfBuildProgressStitch, CellLayer::Progress, "progress");
}
void build_image_preview(BuildTab& t, const UiTab& u) {
  build_image(t, u, t.surfBuildPreviewStitch, CellLayer::Preview, "preview");
}

}  // namespace tavrin
