// The capture tool's rectangle on the picture: state 0 waits for the first
// corner, 1 drags a corner or an edge, 2 has the rectangle placed (corners,
// edges and inside answer the pointer through the rectangle editor), 3 moves
// it. Each time the rectangle settles the stitch count inside is estimated.
#include <algorithm>
#include <string>

#include "capture/capture_records.hpp"
#include "capture/pending.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/capture/capture_texts.hpp"
#include "image/tab/tools/capture_tool.hpp"
#include "image/tab/tools/rect_editor.hpp"
#include "lib/views.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"
#include "ui/info_box.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// The tool function runs one handler per frame, chosen by the state kept in ImageTab, and a
// handler that changes the state leaves the next one to act a frame later. A press goes through
// begin_drag, which stores an origin and, for a grabbed edge, a locked value. While the left
// button is held, drag rebuilds the rectangle from these, and on release settle measures it. Start
// and End are inclusive stitch indexes, and the black overlay is redrawn after each change that
// drag or moving makes to them.
constexpr int kCursorPrecise = 7, kCursorMove = 11;
// Rows of the size box beside the pointer while dragging.
constexpr double kBoxEdge = 32;

void cell_outline(const LayerPoint& m) { draw_rectangle_cursor_outline(m[2], m[3], m[2] + m[4], m[3] + m[4]); }

// The floor turns a pointer position into a stitch index and the clamp keeps it on the chart: at a
// width of 50, 12.7 gives 12, -3.2 gives 0 and 50.4 gives 49. std::clamp needs its lower bound to
// be no greater than its upper one, so the width must be at least 1, which the tool function
// checks first.
double clamp_column(const ImageTab& t, double x) { return std::clamp(rt::floor(x), 0.0, t.imageMainStitchWidth - 1.0); }
double clamp_row(const ImageTab& t, double y) { return std::clamp(rt::floor(y), 0.0, t.imageMainStitchHeight - 1.0); }

// The rectangle has settled: its size, its stitch count, state 2.
void settle(ImageTab& t, CaptureTab& cap) {
  // Both end stitches belong to the rectangle, so the size is one more than the difference:
  // columns 3 to 7 make 5.
  t.imageCaptureStitchWidth = t.imageCaptureEndX - t.imageCaptureStartX + 1;
  t.imageCaptureStitchHeight = t.imageCaptureEndY - t.imageCaptureStartY + 1;
  image_capture_get_stitch_dimension_count(t);
  cap.imageCaptureFixedX = cap.imageCaptureFixedY = -1;
  t.imageCaptureState = CaptureStep::Settled;
}

// Prepares a drag without touching the rectangle. The origin is the end that stays put; a fixed
// value other than -1 replaces the pointer on its axis. The new bounds are worked out by drag on
// the next frame in which the button is held.
void begin_drag(ImageTab& t, CaptureTab& cap, double originX, double originY, double fixedX, double fixedY) {
  t.imageCaptureOriginX = originX;
  t.imageCaptureOriginY = originY;
  cap.imageCaptureFixedX = fixedX;
  cap.imageCaptureFixedY = fixedY;
  t.imageCaptureState = CaptureStep::Sizing;
}

void drag(const CaptureRecords& rec, const ColourSchemeState& schemes, const SettingsState& settings, FrameInput& in) {
  ImageTab& t = rec.image;
  CaptureTab& cap = rec.capture;
  change_cursor(kCursorPrecise);
  // The release is handled before the pointer is read, so the rectangle stays as the last held
  // frame left it.
  if (!in.mouseLeft) {
    settle(t, cap);
    return;
  }
  const LayerPoint& m = in.mouseStitch;
  // -1 can mark a free axis because a clamped index is never below 0, so column 0 can still be
  // locked. With one axis locked, the pointer changes just the other one.
  const double dx = cap.imageCaptureFixedX != -1 ? cap.imageCaptureFixedX : clamp_column(t, m[0]);
  const double dy = cap.imageCaptureFixedY != -1 ? cap.imageCaptureFixedY : clamp_row(t, m[1]);
  // Sorting the two ends lets the pointer cross the origin: with origin 10 and the pointer at 4.6,
  // dx is 4 and the rectangle runs from 4 to 10. Start therefore never exceeds End.
  t.imageCaptureStartX = static_cast<int>(std::min(t.imageCaptureOriginX, dx));
  t.imageCaptureEndX = static_cast<int>(std::max(t.imageCaptureOriginX, dx));
  t.imageCaptureStartY = static_cast<int>(std::min(t.imageCaptureOriginY, dy));
  t.imageCaptureEndY = static_cast<int>(std::max(t.imageCaptureOriginY, dy));
  t.imageCaptureDim = capture_dim_text(t.imageCaptureEndX - t.imageCaptureStartX + 1,
                                       t.imageCaptureEndY - t.imageCaptureStartY + 1);
  const CaptureBoxFlip flip = capture_box_flip(dx < t.imageCaptureOriginX, dy < t.imageCaptureOriginY, rt::mouse_y(),
                                               view_get(1, kViewWorkArea), view_get(3, kViewWorkArea));
  // Flipped to the left, the box starts its own width plus padding further back: a text 50 wide
  // gives 7 - 64, so 57 pixels left of the pointer.
  draw_info_box(schemes, settings, rt::mouse_x() + 7 - (rt::string_width(t.imageCaptureDim) + 14) * flip.x,
                rt::mouse_y() + 7 - kBoxEdge * flip.y, t.imageCaptureDim, "");
  image_capture_redraw_black_overlay(rec);
}

void placed(const CaptureRecords& rec, const ColourSchemeState& schemes, const SettingsState& settings, FrameInput& in) {
  ImageTab& t = rec.image;
  CaptureTab& cap = rec.capture;
  const LayerPoint& m = in.mouseStitch;
  // The stretch times the zoom is the screen size of one stitch, so the hit zones follow the
  // picture as it is zoomed and scrolled.
  const RectScreen r = rect_screen_corners(t.imageCaptureStartX, t.imageCaptureStartY, t.imageCaptureEndX,
                                           t.imageCaptureEndY, t.imageStretch * t.imageZoomVal,
                                           t.imageMainStitchTopLeftX, t.imageMainStitchTopLeftY);
  const RectZone zone = rect_zone(r, rt::mouse_x(), rt::mouse_y(), true);
  change_cursor(rect_zone_cursor(zone), t);
  if (rect_zone_is_corner(zone)) t.imageFlipXCornerArrows = rect_zone_corner_mirror(zone);
  if (zone == RectZone::Outside) cell_outline(m);
  if (in.mouseLeftPressed) {
    if (rect_zone_is_corner(zone) || rect_zone_is_edge(zone)) {
      const RectGrab g =
          rect_zone_grab(zone, t.imageCaptureStartX, t.imageCaptureStartY, t.imageCaptureEndX, t.imageCaptureEndY);
      begin_drag(t, cap, g.originX, g.originY, g.fixedX, g.fixedY);
    } else if (zone == RectZone::Inside) {
      // Remembers which stitch of the rectangle was grabbed, so that it does not jump to the
      // pointer: pressing column 12 of a rectangle that starts at 10 stores 2.
      t.imageCaptureXOffset = rt::floor(m[0]) - t.imageCaptureStartX;
      t.imageCaptureYOffset = rt::floor(m[1]) - t.imageCaptureStartY;
      // These are differences between inclusive ends, one less than the size: columns 10 to 14
      // store 4.
      t.imageCaptureXDist = t.imageCaptureEndX - t.imageCaptureStartX;
      t.imageCaptureYDist = t.imageCaptureEndY - t.imageCaptureStartY;
      t.imageCaptureState = CaptureStep::Moving;
    } else {
      // A press outside drops the old rectangle for a new one with both axes free. Clamping moves
      // a press beyond the chart to the nearest border stitch.
      begin_drag(t, cap, clamp_column(t, m[0]), clamp_row(t, m[1]), -1, -1);
    }
  }
  draw_info_box(schemes, settings, rt::mouse_x() + 18, rt::mouse_y() + 18, t.imageCaptureDim, "");
}

void moving(const CaptureRecords& rec, const ColourSchemeState& schemes, const SettingsState& settings, FrameInput& in) {
  ImageTab& t = rec.image;
  CaptureTab& cap = rec.capture;
  const LayerPoint& m = in.mouseStitch;
  if (in.mouseLeft) {
    change_cursor(kCursorMove);
    t.imageCaptureStartX = static_cast<int>(rect_move_start(rt::floor(m[0]), t.imageCaptureXOffset,
                                                            t.imageCaptureXDist, t.imageMainStitchWidth, true));
    t.imageCaptureStartY = static_cast<int>(rect_move_start(rt::floor(m[1]), t.imageCaptureYOffset,
                                                            t.imageCaptureYDist, t.imageMainStitchHeight, true));
    // The end is derived from the start just placed, so the size stays the same for the whole move
    // and the size text needs no update.
    t.imageCaptureEndX = static_cast<int>(t.imageCaptureStartX + t.imageCaptureXDist);
    t.imageCaptureEndY = static_cast<int>(t.imageCaptureStartY + t.imageCaptureYDist);
    image_capture_redraw_black_overlay(rec);
  } else {
    cell_outline(m);
    change_cursor(kCursorPrecise);
    // The size is unchanged, but other stitches now lie inside, so the move also ends in settle to
    // renew the count.
    settle(t, cap);
  }
  draw_info_box(schemes, settings, rt::mouse_x() + 18, rt::mouse_y() + 18, t.imageCaptureDim, "");
}

}  // namespace

CaptureBoxFlip capture_box_flip(bool leftOfOrigin, bool aboveOrigin, double mouseY, double viewY, double viewH) {
  CaptureBoxFlip f{leftOfOrigin ? 1.0 : 0.0, aboveOrigin ? 1.0 : 0.0};
  // In a view from 0 to 600, a box meant to go above drops below the pointer at y 20, and one
  // meant to go below rises above it at y 580. The else keeps the first correction from being
  // undone by the second test.
  if (f.y == 1 && mouseY < viewY + kBoxEdge)
    f.y = 0;
  else if (f.y == 0 && mouseY > viewY + viewH - kBoxEdge)
    f.y = 1;
  return f;
}

void image_capture_rectangle_tool(const CaptureRecords& rec, const ColourSchemeState& schemes,
                                  const SettingsState& settings, FrameInput& in) {
  ImageTab& t = rec.image;
  CaptureTab& cap = rec.capture;
  // Without at least one stitch each way, the upper bound in clamp_column or clamp_row would be
  // negative.
  if (t.imageMainStitchWidth < 1 || t.imageMainStitchHeight < 1) return;
  switch (t.imageCaptureState) {
    case CaptureStep::Start:
      cell_outline(in.mouseStitch);
      change_cursor(kCursorPrecise);
      if (in.mouseLeftPressed)
        begin_drag(t, cap, clamp_column(t, in.mouseStitch[0]), clamp_row(t, in.mouseStitch[1]), -1, -1);
      return;
    case CaptureStep::Sizing: return drag(rec, schemes, settings, in);
    case CaptureStep::Settled: return placed(rec, schemes, settings, in);
    case CaptureStep::Moving: return moving(rec, schemes, settings, in);
    case CaptureStep::Grid: return;
  }
}

}  // namespace tavrin
