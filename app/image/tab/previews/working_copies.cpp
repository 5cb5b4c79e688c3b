// The panel previews' shared pieces: working copies, the unlimited fabric
// background, lost-layer restore and the chart frame.
#include "image/tab/previews/working_copies.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/tab/art.hpp"
#include "image/tab/lazy_cache.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_view.hpp"
#include "rt/math.hpp"
#include "ui/draw_aids.hpp"

namespace tavrin {

// Manages the surfaces that the previews share, all held in the tab: three layers, a working copy
// and a spare for each, the fabric and the chart frame. A preview frame draws the fabric, then
// shows the copies if they exist, lets the caller make them if the layers exist, or else restores
// the layers, so a lost surface comes back over several frames. Dropping the copies is what makes
// the next frame render them again, and the dropped surfaces are offered back when the size still
// fits. Replacing the layers changes the size fields with them, because the restore and the fabric
// rely on those sizes.
std::array<int, 2> layer_size(const ImageTab& t, int k) {
  if (k == kLayerMain) return {t.imageMainStitchWidth, t.imageMainStitchHeight};
  if (k == kLayerPartial) return {t.imagePartialStitchWidth, t.imagePartialStitchHeight};
  return {t.imageBackStitchWidth, t.imageBackStitchHeight};
}

// Returns the owning slot itself, so callers can assign a new surface straight into the tab. A k
// that is neither main nor partial gives the back layer.
Owned<rt::Surface>& layer_surface(ImageTab& t, int k) {
  if (k == kLayerMain) return t.surfImageMainStitch;
  if (k == kLayerPartial) return t.surfImagePartialStitch;
  return t.surfImageBackStitch;
}

// Both sub-layers must have a size: one alone still counts as 1, and so do the -1 sizes that
// replace_layers sets.
int layer_count(const ImageTab& t) {
  return t.imagePartialStitchWidth > 0 && t.imagePartialStitchHeight > 0 && t.imageBackStitchWidth > 0 &&
                 t.imageBackStitchHeight > 0
             ? 3
             : 1;
}

bool working_copies_ready(const ImageTab& t, int n) {
  for (int k = 0; k < n; ++k)
    if (!rt::surface_exists(t.surfImageIntermediateStitch[static_cast<size_t>(k)])) return false;
  return true;
}

// Moving the surfaces out leaves the slots empty, so working_copies_ready fails and the copies are
// made again. A copy whose surface was lost is just reset, and an earlier spare stays where it is.
void drop_working_copies(ImageTab& t) {
  for (size_t k = 0; k < 3; ++k)
    if (rt::surface_exists(t.surfImageIntermediateStitch[k]))
      t.surfImageIntermediateSpare[k] = std::move(t.surfImageIntermediateStitch[k]);
    else
      t.surfImageIntermediateStitch[k].reset();
}

// After a drop at an unchanged size this hands the same surface back without allocating. Callers
// must overwrite or clear it, since it may still show the previous result.
rt::Surface take_working_copy(ImageTab& t, int k, int w, int h) {
  auto& copy = t.surfImageIntermediateStitch[static_cast<size_t>(k)];
  auto& spare = t.surfImageIntermediateSpare[static_cast<size_t>(k)];
  auto fits = [&](rt::Surface s) {
    return rt::surface_exists(s) && rt::surface_get_width(s) == w && rt::surface_get_height(s) == h;
  };
  if (fits(copy)) return copy;
  if (fits(spare))
    copy = std::move(spare);
  else
    copy = rt::surface_create(w, h);
  return copy;
}

void free_working_copies(ImageTab& t) {
  for (size_t k = 0; k < 3; ++k) {
    t.surfImageIntermediateStitch[k].reset();
    t.surfImageIntermediateSpare[k].reset();
    t.buffImageIntermediateStitch[k].reset();
  }
}

// A layer of the right size is left alone, so edits on it survive. One with the wrong size is
// replaced, and one without a buffer stays missing until a later call finds one.
void restore_lost_layers(ImageTab& t, const LayerBuffers& current) {
  for (int k = 0; k < 3; ++k) {
    const auto [w, h] = layer_size(t, k);
    if (w < 1 || h < 1) continue;
    Owned<rt::Surface>& s = layer_surface(t, k);
    if (rt::surface_exists(s) && rt::surface_get_width(s) == w && rt::surface_get_height(s) == h) continue;
    const rt::Buffer b = current[static_cast<size_t>(k)];
    if (b.is_none() || !rt::buffer_exists(b)) continue;
    s = rt::surface_create(w, h);
    share_from_buffer(s, b);
  }
}

// The background colour is baked into the surface and its pixel copy, so a new colour shows once
// both have been dropped. The pixel copy spares the tiling when the surface is lost.
void make_fabric(ImageTab& t, int w, int h) {
  if (w < 1 || h < 1) return;
  t.surfImageBackgroundStitch = rt::surface_create(w, h);
  const rt::Surface s = t.surfImageBackgroundStitch;
  if (fill_from_buffer(s, t.buffImageBackgroundStitch)) return;
  const rt::Sprite tile = rt::sprite_find(kBackgroundTileSprite);
  // A new surface is transparent already: the tiles go straight on.
  rt::surface_set_target(s);
  // Tiles are placed at whole multiples from the corner; those that reach past the right or bottom
  // edge are cut by the surface.
  for (int ty = 0; ty < h; ty += kFabricTile)
    for (int tx = 0; tx < w; tx += kFabricTile)
      rt::draw_sprite_ext(tile, 0, tx, ty, 1, 1, 0, t.imageBlendBackgroundColor, 1);
  rt::surface_reset_target();
  // Four bytes per pixel. The product is taken in 64 bits because a large fabric would overflow an
  // int: 30000 x 30000 needs 3.6 billion bytes.
  t.buffImageBackgroundStitch = rt::buffer_create(int64_t{w} * h * 4, rt::buffer_fixed, 1);
  rt::buffer_get_surface(t.buffImageBackgroundStitch, s, 0);
}

void draw_fabric(ImageTab& t, int w, int h, double x, double y, double xscale, double yscale) {
  const rt::Surface s = t.surfImageBackgroundStitch;
  if (rt::surface_exists(s) && rt::surface_get_width(s) == w && rt::surface_get_height(s) == h)
    rt::draw_surface_ext(s, x, y, xscale, yscale, 0, rt::c_white, 1);
  else
    make_fabric(t, w, h);
}

void draw_working_copies(const ImageTab& t, int n) {
  const double x0 = t.imageMainStitchTopLeftX, y0 = t.imageMainStitchTopLeftY, c = 4 * t.imageZoomVal;
  if (c < 2) rt::gpu_set_texfilter(true);
  // The layers hold 1, 2 and 8 pixels per stitch, so their scales shrink to match: at zoom 1 they
  // are 4, 2 and 0.5, and a stitch covers 4 screen pixels in each.
  const double scales[3] = {c, c / 2, c / 8};
  // The order matters: the partial layer lies over the main one, and the back stitches come last,
  // on top.
  for (int k = 0; k < n; ++k)
    rt::draw_surface_ext(t.surfImageIntermediateStitch[static_cast<size_t>(k)], x0, y0, scales[k], scales[k], 0,
                         rt::c_white, 1);
  rt::gpu_set_texfilter(false);
}

void working_copies_preview(ImageTab& t, FrameInput& in, const std::function<void(int layers)>& make) {
  const int W = t.imageMainStitchWidth, H = t.imageMainStitchHeight;
  if (W < 1 || H < 1 || !(t.imageZoomVal > 0)) return;
  const double x0 = t.imageMainStitchTopLeftX, y0 = t.imageMainStitchTopLeftY, z = t.imageZoomVal, cell = 4 * z;
  const int n = layer_count(t);
  // Two fabric pixels per stitch at scale 2 * z give the same 4 * z screen pixels as a cell, so
  // the weave lines up with the stitches.
  draw_fabric(t, 2 * W, 2 * H, x0, y0, 2 * z, 2 * z);
  bool layers = true;
  for (int k = 0; k < n; ++k) layers = layers && rt::surface_exists(layer_surface(t, k));
  // Tested before the layers, because finished copies can be shown even while a layer surface is
  // lost. After make or a restore the result appears in a later frame.
  if (working_copies_ready(t, n)) {
    draw_working_copies(t, n);
    rt::draw_rectangle_colour(x0, y0, x0 + W * cell, y0 + H * cell, rt::c_black, rt::c_black, rt::c_black,
                              rt::c_black, true);
  } else if (layers) {
    make(n);
  } else {
    restore_lost_layers(t, in.currentBuffers);
  }
  draw_chart_frame(t, in);
}

void replace_layers(ImageTab& t, int w, int h, bool subLayers) {
  t.surfImageMainStitch = rt::surface_create(w, h);
  t.imageMainStitchWidth = w;
  t.imageMainStitchHeight = h;
  t.surfImagePartialStitch.reset();
  t.surfImageBackStitch.reset();
  // The limit applies to each side, since the back layer has 64 pixels per stitch: 500 x 500
  // stitches already take 4000 x 4000 pixels, or 64 million bytes.
  if (subLayers && w <= kMaxSubLayerStitches && h <= kMaxSubLayerStitches) {
    t.surfImagePartialStitch = rt::surface_create(2 * w, 2 * h);
    t.surfImageBackStitch = rt::surface_create(8 * w, 8 * h);
    t.imagePartialStitchWidth = 2 * w;
    t.imagePartialStitchHeight = 2 * h;
    t.imageBackStitchWidth = 8 * w;
    t.imageBackStitchHeight = 8 * h;
  } else {
    // A size of -1 marks a layer as absent: layer_count then gives 1, and restore_lost_layers
    // passes it over.
    t.imagePartialStitchWidth = t.imagePartialStitchHeight = t.imageBackStitchWidth = t.imageBackStitchHeight = -1;
  }
  // New surfaces start transparent black: clearing them again would only
  // write every page of the (up to 8 x 8 times larger) back-stitch layer.
  t.surfImageBackgroundStitch.reset();
  // The fabric follows the chart's size, and old bytes must not be used to fill the new one.
  t.buffImageBackgroundStitch.reset();
}

// Copies the packed records out of the buffer, so the list stays valid if the buffer is freed
// afterwards. A missing buffer or a count below 1 gives an empty list.
std::vector<BackStitchSegment> back_stitch_segment_list(const ImageTab& t) {
  constexpr int64_t kRecord = 20;
  std::vector<BackStitchSegment> out;
  const rt::Buffer b = t.buffImageCapturePreviewSegments;
  if (b.is_none() || !rt::buffer_exists(b) || !(t.imageCapturePreviewSegmentCount >= 1)) return out;
  // The count is held to the whole records that the buffer contains: 110 bytes hold 5 records of
  // 20, whatever the stored count says.
  const int64_t n =
      std::min<int64_t>(static_cast<int64_t>(t.imageCapturePreviewSegmentCount), rt::buffer_get_size(b) / kRecord);
  const auto* at = static_cast<const uint8_t*>(rt::buffer_get_address(b));
  for (int64_t i = 0; i < n; ++i) {
    int32_t v[4];
    uint32_t colour;
    // Four 32-bit coordinates fill bytes 0 to 15 and the colour follows at 16. Copying avoids
    // reading the raw bytes through a pointer of another type.
    std::memcpy(v, at + i * kRecord, sizeof v);
    std::memcpy(&colour, at + i * kRecord + 16, sizeof colour);
    out.push_back({v[0], v[1], v[2], v[3], rt::Colour(colour & 0xFFFFFFu)});
  }
  return out;
}

namespace {

constexpr double kChartFrameRadius = 15, kChartFrameWidth = 4;
// How far the frame's outlines reach past the chart's corners, with room.
constexpr int kChartFrameMargin = 5;

// Whether drawing maps coordinates to the target's pixels by a whole-pixel
// shift: in a surface target of its own, or through a view whose camera
// shows its port's size, unturned, from a whole-pixel position.
bool whole_pixel_shift() {
  const int view = rt::view_current();
  const rt::Surface target = rt::surface_get_target();
  if (target != rt::application_surface && target != rt::view_get_surface_id(view)) return true;
  const rt::Camera cam = rt::view_get_camera(view);
  if (!rt::camera_exists(cam)) return true;
  const double x = rt::camera_get_view_x(cam), y = rt::camera_get_view_y(cam);
  return rt::camera_get_view_width(cam) == rt::view_get_wport(view) &&
         rt::camera_get_view_height(cam) == rt::view_get_hport(view) && rt::camera_get_view_angle(cam) == 0 &&
         x == std::floor(x) && y == std::floor(y);
}

}  // namespace

void draw_chart_frame_at(Owned<rt::Surface>& cache, double x0, double y0, double zoom, int w, int h,
                         rt::Colour colour) {
  const double c = 4 * zoom;
  // Both corners are rounded down separately, so panning can change the size by a pixel: a width
  // of 410.5 spans 410 from x0 10.4 but 411 from 10.6, and the frame is then rasterised again.
  const double x1 = rt::floor(x0), y1 = rt::floor(y0), x2 = rt::floor(w * c + x0), y2 = rt::floor(h * c + y0);
  // Its outlines depend on the chart's size on screen alone; they are
  // rasterised once per size, in white, and tinted here each frame. Overlapping
  // outlines at partial alpha, other blending, filtering or a scaled view
  // would not come out the same, and a frame larger than the target is not
  // kept: those are drawn outline by outline.
  const double fw = x2 - x1 + 2 * kChartFrameMargin + 1, fh = y2 - y1 + 2 * kChartFrameMargin + 1;
  const rt::Surface target = rt::surface_get_target();
  // The margin terms cancel out, as fw contains the same 2 * 5 + 1: the frame is cached when x2 -
  // x1 is no more than the target's width, and likewise for the height.
  const bool cached = rt::draw_get_alpha() == 1 && rt::gpu_get_blendmode() == rt::bm_normal &&
                      !rt::gpu_get_texfilter() && rt::surface_exists(target) && fw >= 1 && fh >= 1 &&
                      fw <= rt::surface_get_width(target) + 2 * kChartFrameMargin + 1 &&
                      fh <= rt::surface_get_height(target) + 2 * kChartFrameMargin + 1 && whole_pixel_shift();
  if (!cached) {
    draw_roundrect_width_color(x1, y1, x2, y2, kChartFrameRadius, kChartFrameWidth, colour);
    return;
  }
  lazy_surface(cache, static_cast<int>(fw), static_cast<int>(fh), [&](rt::Surface s) {
    rt::surface_set_target(s);  // a new surface is transparent black
    // Drawn inwards by the margin so that the outlines reaching past the corners are not cut off
    // by the surface's edge.
    draw_roundrect_width_color(kChartFrameMargin, kChartFrameMargin, kChartFrameMargin + (x2 - x1),
                               kChartFrameMargin + (y2 - y1), kChartFrameRadius, kChartFrameWidth, rt::c_white);
    rt::surface_reset_target();
  });
  // Moving back by the margin puts the corners on x1 and y1 again. White multiplied by the colour
  // is the colour itself, so a palette change needs no new surface.
  rt::draw_surface_ext(cache, x1 - kChartFrameMargin, y1 - kChartFrameMargin, 1, 1, 0, colour, 1);
}

void draw_chart_frame(ImageTab& t, const FrameInput& in) {
  draw_chart_frame_at(t.surfImageChartFrame, t.imageMainStitchTopLeftX, t.imageMainStitchTopLeftY, t.imageZoomVal,
                      t.imageMainStitchWidth, t.imageMainStitchHeight, in.paletteColor2);
}

}  // namespace tavrin
