// The crop tool (tool 12): drags the crop rectangle, resizes it from its
// corners and edges and moves it inside the chart; shows its size and keeps
// the veil (black outside the rectangle) up to date.
#include <cmath>

#include "image/tab/blocks.hpp"
#include "image/tab/computed_values.hpp"
#include "image/tab/tools/rect_editor.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"
#include "ui/info_box.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Each frame image_tool_crop runs the one handler that fits the crop state, and all that must last
// between frames is kept in ImageTab. A press either starts a one-stitch rectangle, grabs a corner
// or edge through start_drag, or stores the offsets for a move. The dragging and moving handlers
// then rewrite the start and end stitches and redraw the veil straight after, since the veil is a
// picture of those bounds and does not follow them by itself. Releasing the button leaves the last
// bounds in place.
constexpr int kCropCursor = 7, kCropMoveCursor = 11;

void stitch_frame(const LayerPoint& m) { draw_rectangle_cursor_outline(m[2], m[3], m[2] + m[4], m[3] + m[4]); }

}  // namespace

// Draws the veil at one pixel per stitch, so the crop bounds serve directly as pixel coordinates.
// It must be called after any change to those bounds.
void image_crop_redraw_veil(ImageTab& t) {
  Owned<rt::Surface>& veil = t.surfImageCropBlackOverlay;
  // The surface is made anew when it no longer exists or when the chart has changed size;
  // otherwise the old one is reused and simply cleared.
  if (!rt::surface_exists(veil) || rt::surface_get_width(veil) != t.imageMainStitchWidth ||
      rt::surface_get_height(veil) != t.imageMainStitchHeight) {
    veil.reset();
    veil = rt::surface_create(t.imageMainStitchWidth, t.imageMainStitchHeight);
  }
  rt::surface_set_target(veil);
  // The whole veil is first filled with opaque black, then the subtracting blend cuts the
  // rectangle out of it. The reverse order would cover the opening again.
  rt::draw_clear_alpha(rt::Colour{0}, 1);
  rt::draw_set_blend_mode(rt::bm_subtract);
  rt::draw_rectangle(t.imageCropStartX, t.imageCropStartY, t.imageCropEndX, t.imageCropEndY, false);
  // Blend mode and target are shared drawing state: left as they are, later drawing would also
  // subtract and would land in the veil instead of on the screen.
  rt::draw_set_blend_mode(rt::bm_normal);
  rt::surface_reset_target();
}

namespace {

// Stores the end that stays still and the optional locked edges, where -1 leaves an axis to the
// pointer. The bounds themselves are left for the caller or for the next dragging frame.
void start_drag(ImageTab& t, double ox, double oy, double fx, double fy) {
  t.imageCropOriginX = ox;
  t.imageCropOriginY = oy;
  t.imageCropFixedX = static_cast<int>(fx);
  t.imageCropFixedY = static_cast<int>(fy);
  t.imageCropState = CropState::Sizing;
}

// A new rectangle starts as its origin stitch, so that a click released at
// once leaves that one stitch.
void start_new(ImageTab& t, const LayerPoint& m) {
  const double x = std::floor(m[0]), y = std::floor(m[1]);
  start_drag(t, x, y, -1, -1);
  t.imageCropStartX = t.imageCropEndX = static_cast<int>(x);
  t.imageCropStartY = t.imageCropEndY = static_cast<int>(y);
  t.imageCropDim = "w: 1, h: 1";
  image_crop_redraw_veil(t);
}

// One axis of the drag: to the pointer's grid line, or between the origin
// and the fixed edge.
std::array<double, 2> drag_axis(double origin, double gridLine, double fixed) {
  // A free axis takes its edges from the pointer's grid line. A locked one just sorts its two
  // ends, so origin 10 with fixed 4 gives 4 and 10 wherever the pointer is.
  if (fixed == -1) return crop_drag_edges(origin, gridLine);
  return {std::min(origin, fixed), std::max(origin, fixed)};
}

void dragging(ImageTab& t, const ColourSchemeState& schemes, const SettingsState& settings, const FrameInput& in) {
  change_cursor(kCropCursor);
  // The bounds, the size text and the veil already match from the last held frame, so a release
  // needs to change just the locks and the state.
  if (!in.mouseLeft) {
    t.imageCropFixedX = t.imageCropFixedY = -1;
    t.imageCropState = CropState::Settled;
    return;
  }
  const LayerPoint& m = in.mouseStitch;
  const double gx = rt::clamp(round_half_away(m[0]), 0, t.imageMainStitchWidth);
  const double gy = rt::clamp(round_half_away(m[1]), 0, t.imageMainStitchHeight);
  const auto x = drag_axis(t.imageCropOriginX, gx, t.imageCropFixedX);
  const auto y = drag_axis(t.imageCropOriginY, gy, t.imageCropFixedY);
  t.imageCropStartX = static_cast<int>(x[0]);
  t.imageCropEndX = static_cast<int>(x[1]);
  t.imageCropStartY = static_cast<int>(y[0]);
  t.imageCropEndY = static_cast<int>(y[1]);
  // The box goes to the side towards which the rectangle has grown from its origin, judged by the
  // new bounds and not by the pointer.
  bool flipX = t.imageCropStartX < t.imageCropOriginX, flipY = t.imageCropStartY < t.imageCropOriginY;
  const double my = rt::mouse_y(), vy = view_get(1, kViewWorkArea), vh = view_get(3, kViewWorkArea);
  // Within 32 pixels of the view's top or bottom the vertical choice is reversed: in a view from 0
  // to 600, a pointer at y 20 puts the box below and one at y 580 puts it above.
  if (flipY && my < vy + 32) flipY = false;
  else if (!flipY && my > vy + vh - 32) flipY = true;
  t.imageCropDim = "w: " + rt::string(t.imageCropEndX - t.imageCropStartX + 1) +
                   ", h: " + rt::string(t.imageCropEndY - t.imageCropStartY + 1);
  const double tw = rt::string_width(t.imageCropDim);
  // The flags count as 0 or 1 here, so a flipped text 60 wide starts 7 - 74, or 67 pixels, left of
  // the pointer.
  draw_info_box(schemes, settings, rt::mouse_x() + 7 - (tw + 14) * flipX, my + 7 - 32 * flipY, t.imageCropDim, "");
  image_crop_redraw_veil(t);
}

void placed(ImageTab& t, const ColourSchemeState& schemes, const SettingsState& settings, const FrameInput& in) {
  const LayerPoint& m = in.mouseStitch;
  const double s = t.imageStretch * t.imageZoomVal;
  const RectScreen r = rect_screen_corners(t.imageCropStartX, t.imageCropStartY, t.imageCropEndX, t.imageCropEndY,
                                           s, t.imageMainStitchTopLeftX, t.imageMainStitchTopLeftY);
  const RectZone z = rect_zone(r, rt::mouse_x(), rt::mouse_y(), true);
  change_cursor(rect_zone_cursor(z), t);
  if (rect_zone_is_corner(z)) t.imageFlipXCornerArrows = rect_zone_corner_mirror(z);
  if (z == RectZone::Outside) stitch_frame(m);
  if (in.mouseLeftPressed) {
    if (z == RectZone::Inside) {
      // The grabbed stitch is kept relative to the start, so the rectangle keeps its place under
      // the pointer: column 8 in a rectangle from 5 stores 3.
      t.imageCropXOffset = std::floor(m[0]) - t.imageCropStartX;
      t.imageCropYOffset = std::floor(m[1]) - t.imageCropStartY;
      t.imageCropXDist = std::abs(t.imageCropEndX - t.imageCropStartX);
      t.imageCropYDist = std::abs(t.imageCropEndY - t.imageCropStartY);
      t.imageCropState = CropState::Moving;
    } else if (z == RectZone::Outside) {
      start_new(t, m);
    } else {
      // What remains here is a corner or an edge; the grab supplies the end that stays still and,
      // where an axis must not move, its locked value.
      const RectGrab g = rect_zone_grab(z, t.imageCropStartX, t.imageCropStartY, t.imageCropEndX, t.imageCropEndY);
      start_drag(t, g.originX, g.originY, g.fixedX, g.fixedY);
    }
  }
  draw_info_box(schemes, settings, rt::mouse_x() + 18, rt::mouse_y() + 18, t.imageCropDim, "");
}

void moving(ImageTab& t, const ColourSchemeState& schemes, const SettingsState& settings, const FrameInput& in) {
  const LayerPoint& m = in.mouseStitch;
  if (in.mouseLeft) {
    change_cursor(kCropMoveCursor);
    t.imageCropStartX = static_cast<int>(
        rect_move_start(std::floor(m[0]), t.imageCropXOffset, t.imageCropXDist, t.imageMainStitchWidth, true));
    t.imageCropStartY = static_cast<int>(
        rect_move_start(std::floor(m[1]), t.imageCropYOffset, t.imageCropYDist, t.imageMainStitchHeight, true));
    // Adding the stored distance to the new start keeps the size constant, so imageCropDim stays
    // right throughout the move.
    t.imageCropEndX = static_cast<int>(t.imageCropXDist + t.imageCropStartX);
    t.imageCropEndY = static_cast<int>(t.imageCropYDist + t.imageCropStartY);
    image_crop_redraw_veil(t);
  } else {
    stitch_frame(m);
    change_cursor(kCropCursor);
    t.imageCropState = CropState::Settled;
  }
  draw_info_box(schemes, settings, rt::mouse_x() + 18, rt::mouse_y() + 18, t.imageCropDim, "");
}

}  // namespace

// A press only prepares the next state; its handler first runs on the following frame. No handler
// here goes back to Empty, so once a rectangle exists the tool moves between the other three
// states.
void image_tool_crop(ImageTab& t, const ColourSchemeState& schemes, const SettingsState& settings, FrameInput& in) {
  switch (t.imageCropState) {
    case CropState::Empty:
      stitch_frame(in.mouseStitch);
      change_cursor(kCropCursor);
      if (in.mouseLeftPressed) start_new(t, in.mouseStitch);
      break;
    case CropState::Sizing: dragging(t, schemes, settings, in); break;
    case CropState::Settled: placed(t, schemes, settings, in); break;
    case CropState::Moving: moving(t, schemes, settings, in); break;
  }
}

}  // namespace tavrin
