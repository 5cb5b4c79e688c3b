// The eraser (tool 17): a brush square centred on the pointer clears the
// chosen layers; at size 1 it clears one pixel of one layer at a time. A
// stroke records one undo step on its release (the open-stroke rule).
#include <cmath>

#include "image/edit/image_tools.hpp"
#include "image/layer_mapping.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/tools/tool_common.hpp"
#include "rt/input.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"

namespace tavrin {

namespace {

// The brush size picks one of two ways to erase. A larger brush turns its square on the screen
// into a rectangle in the units of each chosen layer and clears them all, while size 1 settles on
// one layer and one pixel. Both draw their outline even when no button is held, and both set
// imageStrokePainted after clearing, the mark that the stroke has painted something.
constexpr int kEraserCursor = 6;

void outline(const LayerPoint& p) { draw_rectangle_cursor_outline(p[2], p[3], p[2] + p[4], p[3] + p[4]); }

// Works from the pointer's screen position, because the layers differ in resolution and each needs
// its own conversion. The square reaches c * half to each side: at zoom 1 and size 5, half is 2
// and the reach is 8 pixels.
void erase_brush(ImageTab& t, const FrameInput& in, double half) {
  const double c = t.imageZoomVal * 4, mx = rt::mouse_x(), my = rt::mouse_y();
  const double x1 = mx - c * half, y1 = my - c * half, x2 = mx + c * half, y2 = my + c * half;
  draw_rectangle_cursor_outline(x1, y1, x2, y2);
  if (!in.mouseLeft && !in.mouseRight) return;
  const double X0 = t.imageMainStitchTopLeftX, Y0 = t.imageMainStitchTopLeftY, z = t.imageZoomVal;
  if (tool_layer_on(t, kLayerMain)) {
    const LayerPoint a = image_translate_xy_to_main_stitch_coordinates(t, x1, y1);
    const LayerPoint b = image_translate_xy_to_main_stitch_coordinates(t, x2, y2);
    tool_clear_rect(t.surfImageMainStitch, std::floor(a[0]), std::floor(a[1]), std::floor(b[0]), std::floor(b[1]));
    t.imageStrokePainted = true;
  }
  if (tool_layer_on(t, kLayerPartial)) {
    // Taking off the picture's corner and dividing by the zoom gives unzoomed picture pixels, and
    // a partial stitch pixel covers two of them: 100 screen pixels in at zoom 2 is 50, so column
    // 25.
    const double px = std::floor((mx - X0) / z * 0.5), py = std::floor((my - Y0) / z * 0.5);
    const double r = t.imageStretch * half * 0.5;
    tool_clear_rect(t.surfImagePartialStitch, px - r, py - r, px + r, py + r);
    t.imageStrokePainted = true;
  }
  if (tool_layer_on(t, kLayerBack)) {
    // The back stitch layer is finer, with two pixels to each picture pixel: the same 50 becomes
    // column 100, and the radius is doubled to match.
    const double bx = std::floor((mx - X0) / z * 2), by = std::floor((my - Y0) / z * 2);
    const double r = t.imageStretch * half * 2;
    tool_clear_rect(t.surfImageBackStitch, bx - r, by - r, bx + r, by + r);
    t.imageStrokePainted = true;
  }
}

void erase_single(ImageState& s, ImageTab& t, const FrameInput& in) {
  const LayerPoint& m = in.mouseStitch;
  const bool held = in.mouseLeft || in.mouseRight;
  if (t.imageDrawMainPartialBack[0]) {
    const LayerHit u = image_determine_surface_to_draw(t, false);
    if (u[0] == -1) return outline(m);
    const int layer = static_cast<int>(u[0]);
    // The press ties the stroke to the layer it began on. Dragging on over a stitch of another
    // layer then erases nothing there, because the later test compares the two.
    if (in.mouseLeftPressed || in.mouseRightPressed) s.imageEraseLayer = layer;
    const bool shown = layer == kLayerPartial ? t.imageTogglePartialStitch
                       : layer == kLayerBack  ? t.imageToggleBackStitch
                                              : t.imageToggleMainStitch;
    // A hidden layer gets the plain stitch outline and is not erased.
    if (!shown) return outline(m);
    draw_rectangle_cursor_outline(u[3], u[4], u[3] + u[5], u[4] + u[5]);
    if (held && layer == s.imageEraseLayer) {
      image_erase_pixel_through_buff(tool_layer_surface(t, layer), std::floor(u[1]), std::floor(u[2]));
      t.imageStrokePainted = true;
    }
    return;
  }
  LayerPoint p;
  int layer;
  // With particular layers chosen, just the first active one is erased, in the order main,
  // partial, back. With none active there is neither an outline nor an erasure.
  if (tool_layer_on(t, kLayerMain)) {
    p = m;
    layer = kLayerMain;
  } else if (tool_layer_on(t, kLayerPartial)) {
    p = image_translate_xy_to_partial_stitch_coordinates(t, rt::mouse_x(), rt::mouse_y(), false);
    layer = kLayerPartial;
  } else if (tool_layer_on(t, kLayerBack)) {
    p = image_translate_xy_to_back_stitch_coordinates(t, rt::mouse_x(), rt::mouse_y(), false);
    layer = kLayerBack;
  } else {
    return;
  }
  outline(p);
  if (!held) return;
  image_erase_pixel_through_buff(tool_layer_surface(t, layer), std::floor(p[0]), std::floor(p[1]));
  t.imageStrokePainted = true;
}

}  // namespace

void image_tool_eraser(ImageState& s, ImageTab& t, FrameInput& in) {
  if (in.keyQ) return change_cursor(0);
  // Size 1 gives 0 and goes to erase_single; size 2 gives 0.5 and is already a brush.
  const double half = t.imageDrawSize * 0.5 - 0.5;
  if (half > 0)
    erase_brush(t, in, half);
  else
    erase_single(s, t, in);
  change_cursor(kEraserCursor, t);
}

}  // namespace tavrin
