/*
 * Fits a drawing into the work area by deriving a zoom and a top-left corner from the area's size
 * and storing both in the tab. Preview and the chart keep separate zoom and position fields. The
 * chart's zoom is also cached, so later resets return to the same value until the tab requests a
 * new one. After a zoom change, the tool refresh either starts a countdown in the shared image
 * state or ends a back stitch in progress.
 */
#include "image/view_fit.hpp"

#include <algorithm>
#include <cmath>

#include "export/chart_view.hpp"
#include "export/export_state.hpp"
#include "image/back_stitch_segments.hpp"
#include "image/edit/image_tools.hpp"
#include "image/tools.hpp"
#include "lib/views.hpp"
#include "rt/gfx_surface.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

void image_reset_view(ImageTab& tab, ProjectTab& project, const ExportTab& exports) {
  const double vw = view_get(2, kViewWorkArea), vh = view_get(3, kViewWorkArea);

  if (tab.imageTogglePreview) {
    if (!rt::surface_exists(tab.surfImagePreviewStitch)) {
      // With no surface there is no size to fit, so only the request flag is set and the old zoom
      // and position stay.
      tab.imageSetInitialPreviewXY = true;
      return;
    }
    const double sw = rt::surface_get_width(tab.surfImagePreviewStitch);
    const double sh = rt::surface_get_height(tab.surfImagePreviewStitch);
    const double vx = view_get(0, kViewWorkArea), vy = view_get(1, kViewWorkArea);
    // The tighter axis decides: a 500 x 500 surface in a 1000 x 800 area gives min(2, 1.6) * 0.85
    // = 1.36, so it covers 680 pixels and starts 160 right of and 60 below the area's corner.
    const double zoom = std::min(vw / sw, vh / sh) * 0.85;
    tab.imageZoomableMinZoomVal = tab.imageZoomableZoomVal = zoom;
    tab.imageZoomableStitchTopLeftX = vx + (vw - sw * zoom) * 0.5;
    tab.imageZoomableStitchTopLeftY = vy + (vh - sh * zoom) * 0.5;
    return;
  }

  // Here w and h are the size in stitches, f the share of the area to fill and s a shift to the
  // left in pixels.
  double w = tab.imageMainStitchWidth, h = tab.imageMainStitchHeight, f = 0.8, s = 0;
  if (tab.imageToggleExportChart) {
    if (exports.imageToggleExportChartDMCCover || exports.imageExportChartPageRadioButton[1]) {
      image_export_chart_view_set_manual_values(tab, project, false);
      return;
    }
  } else if (tab.imageToggleCapture && tab.imageCaptureState == CaptureStep::Grid) {
    w = tab.imageCaptureStitchWidth;
    h = tab.imageCaptureStitchHeight;
    s = 102;
  } else if (tab.imageToggleResizeCanvas) {
    w = tab.imageResizeCanvasStitchWidth;
    h = tab.imageResizeCanvasStitchHeight;
    f = 0.7;
  } else if (tab.imageToggleResizeImage) {
    f = 0.7;
  }

  const double pw = 4 * w, ph = 4 * h;
  // A 100 x 50 chart in a 1000 x 800 area measures 400 x 200 at zoom 1, giving min(2.5, 4) * 0.8 =
  // 2 and the corner (100, 200). While the flag is off, a different f or size leaves the zoom
  // unchanged.
  if (tab.imageSetInitialZoomVal) {
    tab.imageInitialZoomVal = std::min(vw / pw, vh / ph) * f;
    tab.imageSetInitialZoomVal = false;
  }
  const double zoom = tab.imageZoomVal = tab.imageInitialZoomVal;
  tab.imageMainStitchTopLeftX = std::floor(vw * 0.5 - pw * zoom * 0.5) - s;
  tab.imageMainStitchTopLeftY = std::floor(vh * 0.5 - ph * zoom * 0.5);
  view_set_ext(project, 0, 0);
  // This runs last, once the new zoom and corner are stored in the tab; -1 in either coordinate
  // skips it.
  if (tab.imageToolTypeIndex == kToolMagicWand && tab.imageMagicWandTopLeftX != -1 && tab.imageMagicWandTopLeftY != -1)
    image_construct_magic_wand_surfaces(tab, project, exports);
}

void image_zoom_refresh_tools(ImageTab& tab, ImageState& state) {
  // While Grab is active, the tool used before it is the one refreshed.
  const double tool = tab.imageToolTypeIndex == kToolGrab ? tab.imagePrevToolTypeIndex : tab.imageToolTypeIndex;
  if (tool == kToolSelect) {
    if (tab.imageSelectStartX != -1 && tab.imageSelectStartY != -1) state.imageSelectMagicWandTimer = 10;
  } else if (tool == kToolMagicWand) {
    if (tab.imageMagicWandGridWidth != -1 && tab.imageMagicWandGridHeight != -1)
      state.imageSelectMagicWandTimer = 10;
  } else if (tool == kToolPencil) {
    // The second test of the tool index leaves a back stitch alone when Pencil is only the tool
    // behind Grab.
    if (tab.imageToolTypeIndex == kToolPencil && tab.imageDrawMainPartialBack[3]) image_end_back_stitch(tab, state);
  }
}

}  // namespace tavrin
