// The grid toggle, the zoom steps and the stitch finder's size table.
#include "shell/grid_zoom.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "build/ui_router_pending.hpp"
#include "image/image_view_entry.hpp"
#include "image/view_fit.hpp"
#include "lib/views.hpp"
#include "project/tab_kinds.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "shell/controller.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// The controller's cell-size steps (its user event 0).
constexpr double kCellStepIn = 4, kCellStepOut = 5;

// The middle of the work area in room coordinates: a view at x 100 that is 800 wide gives 500.
double centre_x() { return view_get(0, kViewWorkArea) + view_get(2, kViewWorkArea) * 0.5; }
double centre_y() { return view_get(1, kViewWorkArea) + view_get(3, kViewWorkArea) * 0.5; }

// Steps in and out are exact opposites (times or divided by 1.25). The upper bound is at least
// min, because std::clamp needs its bounds in order even when min exceeds kPreviewZoomMax.
void zoom_preview(ImageTab& t, bool in) {
  const double old = t.imageZoomableZoomVal;
  const double min = t.imageZoomableMinZoomVal;
  double z = in ? old * 1.25 : old / 1.25;
  z = std::clamp(z, min, std::max(min, kPreviewZoomMax));
  t.imageZoomableZoomVal = z;
  // At the smallest zoom the preview is centred in the work area instead of being scaled about the
  // centre. A missing surface counts as size 0.
  if (rt::eq(z, min)) {
    const double sw = rt::surface_exists(t.surfImagePreviewStitch) ? rt::surface_get_width(t.surfImagePreviewStitch) : 0;
    const double sh = rt::surface_exists(t.surfImagePreviewStitch) ? rt::surface_get_height(t.surfImagePreviewStitch) : 0;
    t.imageZoomableStitchTopLeftX = view_get(0, kViewWorkArea) + (view_get(2, kViewWorkArea) - sw * min) * 0.5;
    t.imageZoomableStitchTopLeftY = view_get(1, kViewWorkArea) + (view_get(3, kViewWorkArea) - sh * min) * 0.5;
  } else if (!rt::eq(z, old) && old != 0) {
    const double cx = centre_x(), cy = centre_y();
    // Scales the corner's distance from the view centre by z / old, so the centre point stays put.
    // With the centre at 500, the corner at 300 and zoom going from 2 to 2.5, the corner moves to
    // 500 - 200 / 2 * 2.5 = 250.
    t.imageZoomableStitchTopLeftX = cx - (cx - t.imageZoomableStitchTopLeftX) / old * z;
    t.imageZoomableStitchTopLeftY = cy - (cy - t.imageZoomableStitchTopLeftY) / old * z;
  }
}

// Unlike the preview, a step in and a step out do not cancel: 1.25 * 0.75 is 0.9375, and the fine
// pair gives 0.99. The initial zoom is the lower limit.
void zoom_canvas(Controller& c, ImageTab& t, bool in, bool fromWorkArea, bool fine) {
  const double old = t.imageZoomVal;
  const double factor = in ? (fine ? 1.1 : 1.25) : (fine ? 0.9 : 0.75);
  const double z = std::clamp(old * factor, t.imageInitialZoomVal, std::max(t.imageInitialZoomVal, kImageZoomMax));
  t.imageZoomVal = z;
  const double ax = fromWorkArea ? rt::mouse_x() : centre_x();
  const double ay = fromWorkArea ? rt::mouse_y() : centre_y();
  const double sw = rt::surface_exists(t.surfImageMainStitch) ? rt::surface_get_width(t.surfImageMainStitch) : 0;
  const double sh = rt::surface_exists(t.surfImageMainStitch) ? rt::surface_get_height(t.surfImageMainStitch) : 0;
  // The point under the anchor stays where it is.
  if (sw > 0 && old != 0) {
    // r is the anchor's place as a share of the drawn width, 4 * sw * zoom. With ax 300, left edge
    // 100, sw 100 and zoom 1, r is 0.5; at zoom 1.25 the width is 500 and the edge moves to 50.
    const double r = (ax - t.imageMainStitchTopLeftX) / (4 * sw * old);
    t.imageMainStitchTopLeftX = ax - r * 4 * sw * z;
  }
  if (sh > 0 && old != 0) {
    const double r = (ay - t.imageMainStitchTopLeftY) / (4 * sh * old);
    t.imageMainStitchTopLeftY = ay - r * 4 * sh * z;
  }
  // Reaching the lower limit also resets the view, after the anchoring above has used the old
  // position. The tool refresh below runs on every call, even when the clamp left the zoom
  // unchanged.
  if (rt::eq(z, t.imageInitialZoomVal)) image_reset_view(c.image[c.projectState.tabIndex], c.project[c.projectState.tabIndex], c.exports[c.projectState.tabIndex]);
  image_zoom_refresh_tools(c.image[c.projectState.tabIndex], c.imageState);
}

void zoom_build(Controller& c, BuildTab& b, bool in, bool fromWorkArea) {
  // A size that rt::eq takes as equal to the limit counts as being at it. The return comes before
  // any state is written, so a refused step leaves no trace.
  if (in ? !(b.buildCellSize < kBuildCellMax && !rt::eq(b.buildCellSize, kBuildCellMax))
         : !(b.buildCellSize > kBuildCellMin && !rt::eq(b.buildCellSize, kBuildCellMin)))
    return;
  // This flag and loadTypeIndex are set before the step call, which is handed loadTypeIndex as its
  // direction: 4 for in, 5 for out.
  b.buildZoomUseLastRec = !fromWorkArea;
  c.imageState.loadTypeIndex = in ? kCellStepIn : kCellStepOut;
  build_cell_size_step(c.build[c.projectState.tabIndex], c.project[c.projectState.tabIndex],
                       c.ui[c.projectState.tabIndex], c.imageState.loadTypeIndex);
}

constexpr std::array<std::pair<double, double>, 6> kFinderSizes = {
    {{1, 16}, {2, 27}, {4, 49}, {8, 91}, {16, 173}, {32, 335}}};

// Only the listed sizes match and nothing is interpolated: 8 gives 91, 3 gives none.
std::optional<double> finder_size(double cell) {
  for (const auto& [size, px] : kFinderSizes)
    if (rt::eq(cell, size)) return px;
  return std::nullopt;
}

}  // namespace

void toggle_grid(Controller& c) {
  const double kind = c.projectState.targetFileTypeIndex;
  const int tab = c.projectState.tabIndex;
  if (tab < 0 || !(rt::eq(kind, kTabImage) || rt::eq(kind, kTabBuild))) return;
  bool& grid = c.ui[tab].toggleGrid;
  grid = !grid;
  if (!rt::eq(kind, kTabImage)) return;
  ImageTab& t = c.image[tab];
  // grid already holds the new value here, so the rest runs only when the grid has just been
  // switched off with Resample open.
  if (!t.imageToggleResample || grid) return;
  // Half the view less half the stretched chart: a view 800 wide and a chart of 300 at stretch 2
  // give 400 - 300 = 100. The floor keeps the corner on a whole pixel.
  t.imageMainStitchTopLeftX = rt::floor(view_get(2, kViewWorkArea) / 2 - t.imageMainStitchWidth * t.imageStretch / 2);
  t.imageMainStitchTopLeftY = rt::floor(view_get(3, kViewWorkArea) / 2 - t.imageMainStitchHeight * t.imageStretch / 2);
  t.surfImageResampledStitch.reset();
  t.buffImageResampleStitch.reset();
  t.imageToggleResample = false;
}

// The preview takes neither fromWorkArea nor fineStep, and the build chart ignores fineStep.
// Without a tab, or on another tab kind, nothing happens.
void zoom_in_zoom_out(Controller& c, bool zoomIn, bool fromWorkArea, bool fineStep) {
  const double kind = c.projectState.targetFileTypeIndex;
  const int tab = c.projectState.tabIndex;
  if (tab < 0) return;
  if (rt::eq(kind, kTabImage)) {
    ImageTab& t = c.image[tab];
    if (t.imageTogglePreview)
      zoom_preview(t, zoomIn);
    else
      zoom_canvas(c, t, zoomIn, fromWorkArea, fineStep);
  } else if (rt::eq(kind, kTabBuild)) {
    zoom_build(c, c.build[tab], zoomIn, fromWorkArea);
  }
}

std::optional<double> get_stitch_finder_height(double cellSize) { return finder_size(cellSize); }
std::optional<double> get_stitch_finder_width(double cellSize) { return finder_size(cellSize); }

}  // namespace tavrin
