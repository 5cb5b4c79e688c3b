// The Capture Chart preview: the picture veiled outside the capture
// rectangle; from the grid step on the captured picture with its overlays and
// the trace being drawn, or the recognised chart on its fabric. Lost surfaces
// come back from their pixel copies (drawn from the next frame).
#include <cmath>
#include <string>

#include "capture/back_preview.hpp"
#include "capture/capture_tab.hpp"
#include "capture/pending.hpp"
#include "image/tab/art.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/capture/capture_geometry.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "rt/value.hpp"
#include "capture/capture_records.hpp"

namespace tavrin {

namespace {

bool alive(rt::Surface s) { return !s.is_none() && rt::surface_exists(s); }
bool alive(rt::Buffer b) { return !b.is_none() && rt::buffer_exists(b); }

// A surface made again from a buffer of exactly w x h x 4 bytes.
void restore(Owned<rt::Surface>& s, int w, int h, rt::Buffer from) {
  // The exact byte count keeps a copy made for other dimensions from being read as this picture:
  // 10 by 8 needs 320 bytes. When a test fails the surface is left untouched, so callers have to
  // check it again before use.
  if (w < 1 || h < 1 || !alive(from) || rt::buffer_get_size(from) != int64_t{w} * h * 4) return;
  s.reset();
  s = rt::surface_create(w, h);
  rt::buffer_set_surface(from, s, 0);
}

void draw_scaled(rt::Surface s, double x, double y, double sx, double sy, double alpha) {
  // Pixels enlarged to less than two screen pixels on either axis are smoothed. The filter is
  // switched off again so that it does not reach later draws.
  const bool filter = sx < 2 || sy < 2;
  if (filter) rt::gpu_set_texfilter(true);
  rt::draw_surface_ext(s, x, y, sx, sy, 0, rt::c_white, alpha);
  if (filter) rt::gpu_set_texfilter(false);
}

void line(double x1, double y1, double x2, double y2, double w, rt::Colour c) { rt::draw_line_width_colour(x1, y1, x2, y2, w, c, c); }

void rectangle_step(const CaptureRecords& c, const FrameInput& in, double x0, double y0, double cell) {
  ImageTab& tab = c.image;
  const ImageTab& t = tab;
  CaptureTab& cap = c.capture;
  // A lost picture is only restored in this pass. Drawing it waits for the next frame, when this
  // test succeeds.
  if (alive(tab.surfImageMainStitch)) {
    draw_scaled(tab.surfImageMainStitch, x0, y0, cell, cell, 1);
  } else if (alive(in.currentBuffers[0])) {
    restore(tab.surfImageMainStitch, t.imageMainStitchWidth, t.imageMainStitchHeight, in.currentBuffers[0]);
  }
  if (alive(cap.surfImageCaptureBlackOverlay))
    rt::draw_surface_ext(cap.surfImageCaptureBlackOverlay, x0, y0, cell, cell, 0, rt::c_white, 0.75);
  else
    image_capture_redraw_black_overlay({tab, cap, c.lib});
  // A start corner of -1 means no rectangle has been begun, so there is nothing to outline.
  if (!t.imageToggleCapturePreview && t.imageCaptureStartX != -1 && t.imageCaptureStartY != -1) {
    const CaptureFrame r = capture_rectangle_on_screen(t);
    rt::draw_rectangle_colour(r.x1, r.y1, r.x2, r.y2, rt::c_red, rt::c_red, rt::c_red, rt::c_red, true);
  }
}

void size_frame(const ImageTab& t, const FrameInput& in, double x0, double y0, double cell) {
  const double columns = t.imageCaptureGridCellValue[0], rows = t.imageCaptureGridCellValue[1];
  const bool preview = t.imageToggleCapturePreview;
  // The frame is measured from the captured rectangle in both views. The chart preview is scaled
  // to fill the same area, so the brackets fit either one.
  const double fw = t.imageCaptureStitchWidth * cell, fh = t.imageCaptureStitchHeight * cell;
  // Only the labels change with the view: a rectangle 200 pixels wide split into 50 columns is
  // labelled with 200 over the picture and with 50 over the preview.
  const double across = preview ? columns : t.imageCaptureStitchWidth;
  const double down = preview ? rows : t.imageCaptureStitchHeight;
  const rt::Colour k = in.paletteColor7;
  line(x0, y0 - 10, x0, y0, 1, k);
  line(x0, y0 - 10, x0 + fw, y0 - 10, 1, k);
  line(x0 + fw, y0 - 10, x0 + fw, y0, 1, k);
  // Centring is for the label above the frame only. Left alignment is put back because the height
  // label starts at a fixed 15 pixels beside the frame.
  rt::draw_set_halign(rt::fa_center);
  rt::draw_text_colour(rt::floor(x0 + fw / 2), y0 - 30, rt::string(rt::floor(across)) + "px", k, k, k, k, 1);
  rt::draw_set_halign(rt::fa_left);
  line(x0 + fw, y0, x0 + fw + 10, y0, 1, k);
  line(x0 + fw + 10, y0, x0 + fw + 10, y0 + fh, 1, k);
  line(x0 + fw, y0 + fh, x0 + fw + 10, y0 + fh, 1, k);
  rt::draw_text_colour(x0 + fw + 15, rt::floor(y0 + fh / 2), rt::string(rt::floor(down)) + "px", k, k, k, k, 1);
}

void chart_preview(const CaptureRecords& c, double x0, double y0, double cell) {
  ImageTab& t = c.image;
  CaptureTab& cap = c.capture;
  const int columns = static_cast<int>(t.imageCaptureGridCellValue[0]);
  const int rows = static_cast<int>(t.imageCaptureGridCellValue[1]);
  // The counts divide below, and a fresh or reset grid holds 0.
  if (columns < 1 || rows < 1) return;
  // Screen size of one chart cell, chosen so the chart covers the picture's area. For 200 pixels,
  // 50 columns and a cell of 4, sx is 200 / 50 * 4 = 16, and 50 * 16 equals 200 * 4. The axes are
  // separate because cells need not be square.
  const double sx = static_cast<double>(t.imageCaptureStitchWidth) / columns * cell,
               sy = static_cast<double>(t.imageCaptureStitchHeight) / rows * cell;
  const int bw = columns * 2, bh = rows * 2;
  // The canvas view uses this same surface. A larger one is accepted here, since only the bw by bh
  // part is drawn, whereas draw_background wants its exact size.
  if (!alive(t.surfImageBackgroundStitch) || rt::surface_get_width(t.surfImageBackgroundStitch) < bw ||
      rt::surface_get_height(t.surfImageBackgroundStitch) < bh) {
    // The pixel copy goes together with the surface, as it would otherwise still describe the old
    // fabric.
    t.surfImageBackgroundStitch.reset();
    t.buffImageBackgroundStitch.reset();
    t.surfImageBackgroundStitch = rt::surface_create(bw, bh);
    const rt::Sprite tile = rt::sprite_find(kBackgroundTileSprite);
    rt::surface_set_target(t.surfImageBackgroundStitch);
    // Tiles that overrun the right or bottom edge are clipped by the surface, so the size need not
    // be a multiple of kFabricTile.
    for (int y = 0; y < bh; y += kFabricTile)
      for (int x = 0; x < bw; x += kFabricTile) rt::draw_sprite_ext(tile, 0, x, y, 1, 1, 0, t.imageBlendBackgroundColor, 1);
    rt::surface_reset_target();
  }
  // There are two fabric pixels per stitch, so half the cell scale makes the fabric match the
  // stitches above it.
  rt::draw_surface_part_ext(t.surfImageBackgroundStitch, 0, 0, bw, bh, x0, y0, 0.5 * sx, 0.5 * sy, rt::c_white, 1);

  // The display flag is tested only once the surface exists, so a hidden layer is still restored
  // and is ready when it is switched on.
  if (alive(cap.surfImageCapturePreviewMainStitch)) {
    if (cap.imageToggleCaptureDisplayPreviewMain) draw_scaled(cap.surfImageCapturePreviewMainStitch, x0, y0, sx, sy, 1);
  } else {
    restore(cap.surfImageCapturePreviewMainStitch, columns, rows, cap.buffImageCapturePreviewMainStitch);
  }
  // The back stitch layer has eight pixels per cell, so its scale is an eighth of a cell: 200
  // pixels in 50 columns at zoom 1 give 4 * 4 / 8 = 2 screen pixels each.
  const double bx = static_cast<double>(t.imageCaptureStitchWidth) / columns * 4 * t.imageZoomVal / 8;
  const double by = static_cast<double>(t.imageCaptureStitchHeight) / rows * 4 * t.imageZoomVal / 8;
  if (alive(cap.surfImageCapturePreviewBackStitch)) {
    if (cap.imageToggleCaptureDisplayPreviewBack) draw_scaled(cap.surfImageCapturePreviewBackStitch, x0, y0, bx, by, 1);
  } else {
    restore(cap.surfImageCapturePreviewBackStitch, columns * 8, rows * 8, cap.buffImageCapturePreviewBackStitch);
    // Reached with no surface when the copy is missing or has the wrong size. The layer is then
    // drawn again from the line segments, which needs the new surface to exist first.
    if (!alive(cap.surfImageCapturePreviewBackStitch)) {
      cap.surfImageCapturePreviewBackStitch = rt::surface_create(columns * 8, rows * 8);
      image_capture_draw_line_segments_to_preview_back({t, cap, c.lib});
    }
  }
}

// An overlay: drawn when shown; when lost, made again only after a good
// grid estimate, from its own copy or the capture step's.
void overlay(const ImageTab& t, CaptureTab& cap, Owned<rt::Surface>& s, rt::Buffer own,
             int stepSlot, bool shown, double x0, double y0, double cell, double alpha) {
  if (alive(s)) {
    if (shown) rt::draw_surface_ext(s, x0, y0, cell, cell, 0, rt::c_white, alpha);
    return;
  }
  if (!cap.imageCaptureEstimateGridSuccess) return;
  rt::Buffer from = own;
  // The overlay's own copy is preferred. A slot of -1 means there is no step buffer to fall back
  // on, and restore then does nothing without a live copy.
  if (!alive(from) && stepSlot >= 0) from = image_capture_get_current_buffers(cap)[static_cast<size_t>(stepSlot)];
  restore(s, t.imageCaptureStitchWidth, t.imageCaptureStitchHeight, from);
}

void trace_line(const CaptureTab& cap, double x0, double y0, double cell) {
  if (cap.listCaptureLine.is_none() || !rt::ds_exists(cap.listCaptureLine)) return;
  // The list is flat, x then y for each point, in picture pixels relative to the captured area. An
  // odd last value is ignored, because n / 2 counts only whole points.
  const int64_t n = rt::ds_list_size(cap.listCaptureLine);
  const auto at = [&](int64_t i) { return rt::as_number(rt::ds_list_find_value(cap.listCaptureLine, i)); };
  // A white line of 5 over a black one of 10 leaves a dark rim of 2.5 on each side, which keeps
  // the trace visible on light and dark pictures.
  const auto stroke = [&](double ax, double ay, double bx, double by) {
    line(ax, ay, bx, by, 10, rt::c_black);
    line(ax, ay, bx, by, 5, rt::c_white);
  };
  const int64_t points = n / 2;
  if (points < 1) return;
  // Joins neighbouring points: n = 6 holds three points and gives strokes at i = 0 and i = 2. A
  // single point gives none.
  for (int64_t i = 0; i + 3 < n && i < n - 2; i += 2)
    stroke(at(i) * cell + x0, at(i + 1) * cell + y0, at(i + 2) * cell + x0, at(i + 3) * cell + y0);
  const int64_t last = 2 * (points - 1);
  // The open end follows the pointer from the last point, index 4 when n = 6. The pointer is
  // already in screen coordinates, so it is not scaled.
  stroke(at(last) * cell + x0, at(last + 1) * cell + y0, rt::mouse_x(), rt::mouse_y());
}

}  // namespace

CaptureFrame capture_rectangle_on_screen(const ImageTab& t) {
  // The end pixel is included by the + 1 below: start 2 and end 4 with a cell of 8 and x0 = 100
  // give 116 to 140, three pixels wide. Flooring puts the outline on whole screen pixels.
  const double cell = t.imageZoomVal * t.imageStretch, x0 = t.imageMainStitchTopLeftX, y0 = t.imageMainStitchTopLeftY;
  return {rt::floor(t.imageCaptureStartX * cell + x0), rt::floor(t.imageCaptureStartY * cell + y0),
          rt::floor((t.imageCaptureEndX + 1) * cell + x0), rt::floor((t.imageCaptureEndY + 1) * cell + y0)};
}

void image_preview_capture_chart(const CaptureRecords& r, FrameInput& in) {
  ImageTab& t = r.image;
  CaptureTab& cap = r.capture;
  const double x0 = t.imageMainStitchTopLeftX, y0 = t.imageMainStitchTopLeftY;
  const double cell = t.imageZoomVal * t.imageStretch;
  // Before the grid step the full picture is shown with the veil. From then on x0 and y0 are the
  // corner of the captured part alone.
  if (t.imageCaptureState < CaptureStep::Grid) {
    rectangle_step(r, in, x0, y0, cell);
    return;
  }
  size_frame(t, in, x0, y0, cell);
  // The chart replaces the picture, and the early return also leaves lost overlays unrestored
  // until the preview is switched off.
  if (t.imageToggleCapturePreview) {
    chart_preview(r, x0, y0, cell);
    return;
  }
  const int w = t.imageCaptureStitchWidth, h = t.imageCaptureStitchHeight;
  if (alive(cap.surfImageCaptureStitch))
    draw_scaled(cap.surfImageCaptureStitch, x0, y0, cell, cell, 1);
  else
    restore(cap.surfImageCaptureStitch, w, h, cap.buffImageCaptureStitch);
  // The call order is the stacking order: grid, faint red at 0.35 so the picture shows through,
  // yellow, the trace in progress, then green on top. The grid overlay has no step buffer, hence
  // the -1.
  overlay(t, cap, cap.surfImageCaptureBlueOverlayStitch, cap.buffImageCaptureBlueOverlayStitch, -1,
          t.imageToggleCaptureBlueOverlay, x0, y0, cell, 1);
  overlay(t, cap, cap.surfImageCaptureRedOverlayStitch, cap.buffImageCaptureRedOverlayStitch,
          kCaptureSlotRedOverlay, t.imageToggleCaptureDmcStitches, x0, y0, cell, 0.35);
  overlay(t, cap, cap.surfImageCaptureYellowOverlayStitch, cap.buffImageCaptureYellowOverlayStitch,
          kCaptureSlotYellowOverlay, cap.imageToggleCaptureYellowOverlay, x0, y0, cell, 1);
  trace_line(cap, x0, y0, cell);
  overlay(t, cap, cap.surfImageCaptureGreenOverlayStitch, cap.buffImageCaptureGreenOverlayStitch,
          kCaptureSlotGreenOverlay, t.imageToggleCaptureDmcStitches, x0, y0, cell, 1);
}

}  // namespace tavrin
