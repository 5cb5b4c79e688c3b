/*
 * Converts a room point into cells of the three layers and picks the layer under it by testing
 * from the top down. The two finer layers share one helper that snaps the point to a grid, while
 * the main layer keeps its fractions so that callers floor them. The hit test computes the point
 * in all three grids first, then returns at the first layer with a fully opaque pixel. It can
 * change the tab: a missing main surface is rebuilt from the current step's buffers.
 */
#include "image/layer_mapping.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "image/layer_buffers.hpp"
#include "lib/surfaces.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/input.hpp"

namespace tavrin {

namespace {

// The layers' coordinates come out of floating-point steps that should give
// whole numbers: they are rounded to them.
double whole(double v) { return std::round(v); }

// nearbyint rounds halves to the even neighbour in the default rounding mode.
LayerPoint sub_layer_point(const ImageTab& tab, double x, double y, bool nearest, double p, double toPixels) {
  // p is the cell's side in room units and toPixels turns room units into layer pixels. Snapping
  // happens in cells, so the pixel and the screen corner come from the same offset and agree.
  const double tlx = tab.imageMainStitchTopLeftX, tly = tab.imageMainStitchTopLeftY;
  const double cx = (x - tlx) / p, cy = (y - tly) / p;
  const double ox = (nearest ? std::nearbyint(cx) : std::floor(cx)) * p;
  const double oy = (nearest ? std::nearbyint(cy) : std::floor(cy)) * p;
  return {whole(ox * toPixels), whole(oy * toPixels), tlx + ox, tly + oy, p};
}

bool opaque(rt::Surface s, double x, double y) { return surface_getpixel_with_alpha(s, x, y)[1] == 255; }

}  // namespace

// Only the screen corner is floored. At stretch 4 and zoom 2 a cell is 8 wide, so a point 20 right
// of the chart's edge gives column 2.5 and a corner at 16.
LayerPoint image_translate_xy_to_main_stitch_coordinates(const ImageTab& tab, double x, double y) {
  const double s = tab.imageStretch, z = tab.imageZoomVal, c = s * z;
  const double col = (x - tab.imageMainStitchTopLeftX) / c, row = (y - tab.imageMainStitchTopLeftY) / c;
  return {col, row, tab.imageMainStitchTopLeftX + std::floor(col) * s * z,
          tab.imageMainStitchTopLeftY + std::floor(row) * s * z, s * z};
}

LayerPoint image_translate_xy_to_partial_stitch_coordinates(const ImageTab& tab, double x, double y, bool nearest) {
  const double z = tab.imageZoomVal;
  return sub_layer_point(tab, x, y, nearest, 0.5 * tab.imageStretch * z, 0.5 / z);
}

LayerPoint image_translate_xy_to_back_stitch_coordinates(const ImageTab& tab, double x, double y, bool nearest) {
  const double z = tab.imageZoomVal;
  // The zoom cancels between the two factors: at stretch 4 and zoom 2 a cell is 1 room unit and
  // the factor 1, at zoom 4 they are 2 and 0.5, so cell n stays pixel n.
  return sub_layer_point(tab, x, y, nearest, 0.125 * z * 4, 0.5 / z * tab.imageStretch);
}

LayerHit image_determine_surface_to_draw(ImageTab& tab, bool forceMain) {
  return image_determine_surface_to_draw_at(tab, rt::mouse_x(), rt::mouse_y(), forceMain);
}

LayerHit image_determine_surface_to_draw_at(ImageTab& tab, double mx, double my, bool forceMain) {
  const LayerPoint m = image_translate_xy_to_main_stitch_coordinates(tab, mx, my);
  const LayerPoint q = image_translate_xy_to_partial_stitch_coordinates(tab, mx, my, false);
  const LayerPoint b = image_translate_xy_to_back_stitch_coordinates(tab, mx, my, false);
  const double tlx = tab.imageMainStitchTopLeftX, tly = tab.imageMainStitchTopLeftY;
  const double S = tab.imageStretch, Z = tab.imageZoomVal;

  if (tab.imageToggleBackStitch && rt::surface_exists(tab.surfImageBackStitch)) {
    const rt::Surface s = tab.surfImageBackStitch;
    const double W = rt::surface_get_width(s), H = rt::surface_get_height(s);
    const double cell = b[4], L = 0.5 * S / Z, K = cell * L;
    const double bx = (mx - tlx) * L, by = (my - tly) * L;
    // The reach is 3 room units in layer pixels, capped at 2 pixels. At stretch 4, zoom 8 makes L
    // 0.25 and the reach 0.75; zoom 2 would give 3 and is capped.
    const double R = std::min(3 * L, 2.0);
    const double x0 = std::max(0.0, std::floor(bx - R)), x1 = std::min(W - 1, std::floor(bx + R));
    const double y0 = std::max(0.0, std::floor(by - R)), y1 = std::min(H - 1, std::floor(by + R));
    double best = std::numeric_limits<double>::infinity(), bestX = -1, bestY = -1;
    for (double j = y0; j <= y1; ++j)
      for (double i = x0; i <= x1; ++i) {
        // Distance to the pixel's square rather than its centre, so it is 0 while the point lies
        // inside.
        const double dx = std::max({i - bx, 0.0, bx - (i + 1)});
        const double dy = std::max({j - by, 0.0, by - (j + 1)});
        const double d2 = dx * dx + dy * dy;
        // The pixel is read last, only for a candidate that is nearer and in reach. On a tie the
        // first one found, row by row, stays.
        if (d2 < best && d2 <= R * R && opaque(s, i, j)) {
          best = d2;
          bestX = i;
          bestY = j;
        }
      }
    if (bestX != -1) {
      const double col = whole(bestX / K), row = whole(bestY / K);
      return {2, whole(col * K), whole(row * K), tlx + col * cell, tly + row * cell, cell};
    }
  }

  if (tab.imageTogglePartialStitch && rt::surface_exists(tab.surfImagePartialStitch) &&
      opaque(tab.surfImagePartialStitch, q[0], q[1]))
    return {1, q[0], q[1], q[2], q[3], q[4]};

  const double fx = std::floor(m[0]), fy = std::floor(m[1]);
  // Runs even while the main layer is hidden. The buffer must have exactly the chart's size before
  // it is copied into the new surface; otherwise the result is no hit, with the cell still filled
  // in.
  if (!rt::surface_exists(tab.surfImageMainStitch)) {
    const rt::Buffer main = image_get_current_buffers(tab)[kLayerMain];
    if (main.is_none() || !rt::buffer_exists(main) ||
        rt::buffer_get_size(main) != layer_bytes(tab.imageMainStitchWidth, tab.imageMainStitchHeight))
      return {-1, fx, fy, m[2], m[3], m[4]};
    tab.surfImageMainStitch = rt::surface_create(tab.imageMainStitchWidth, tab.imageMainStitchHeight);
    rt::buffer_set_surface(main, tab.surfImageMainStitch, 0);
  }
  // forceMain skips the pixel read, so fx and fy are not checked against the chart's size here.
  if (tab.imageToggleMainStitch && (forceMain || opaque(tab.surfImageMainStitch, fx, fy)))
    return {0, fx, fy, m[2], m[3], m[4]};
  return {-1, fx, fy, m[2], m[3], m[4]};
}

}  // namespace tavrin
