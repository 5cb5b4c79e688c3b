// The Reset View command of the build tab.
#include "build/build_state.hpp"
#include "build/ui_router_pending.hpp"
#include "build/view/fit.hpp"
#include "image/image_state.hpp"
#include "project/project_state.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

void build_reset_view(BuildTab& t, ProjectTab& p, const UiTab& u, ImageState& image) {
  if (t.buildViewTypeIndex == 2 || t.buildViewTypeIndex == 3) {
    // Without the preview image (freed layers) the rebuild fits the view.
    if (!rt::surface_exists(t.surfBuildPreviewStitch)) {
      image.loadTypeIndex = 6;
      build_cell_size_step(t, p, u, image.loadTypeIndex);
      return;
    }
    build_zoomable_fit_view(t, u, rt::surface_get_width(t.surfBuildPreviewStitch),
                            rt::surface_get_height(t.surfBuildPreviewStitch));
    t.buildZoomableStitchTopLeftXOffset = t.buildZoomableStitchTopLeftYOffset = 0;
    return;
  }
  image.loadTypeIndex = 0;
  build_cell_size_step(t, p, u, image.loadTypeIndex);
}

}  // namespace tavrin
