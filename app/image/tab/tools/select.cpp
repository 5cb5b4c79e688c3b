// The select tool (tool 5): drags a rectangle of cells, resizes it from its
// corners, lifts the chosen layers into floating pieces at a press inside
// and moves them; a press outside puts them down and ends the selection.
#include <algorithm>
#include <cmath>

#include "image/edit/image_tools.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/tools/rect_editor.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"

namespace tavrin {

namespace {

// Runs the selection as a state machine on imageSelectState. Empty goes to Drawing at a press and
// to Selected at the release; from there a corner press returns to Drawing, an inside press goes
// to Dragging and back, and an outside press ends in Empty. The start and end cells are inclusive
// and shared by all states, while the origin serves Drawing and the offsets serve Dragging.
constexpr int kSelectCursor = 7, kSelectMoveCursor = 11;

void cell_frame(const LayerPoint& m) { draw_rectangle_cursor_outline(m[2], m[3], m[2] + m[4], m[3] + m[4]); }

// Sorting origin and pointer lets the drag go in any direction: origin 8 and pointer 3 give 3 to
// 8, and pointer -4 gives 0 to 8. Both ends are clamped, so a drag wholly past the layer shrinks
// to its border cells.
void drag_to(ImageTab& t, double px, double py) {
  const double w = t.imageMainStitchWidth - 1, h = t.imageMainStitchHeight - 1;
  t.imageSelectStartX = static_cast<int>(rt::clamp(std::min(t.imageSelectOriginX, px), 0, w));
  t.imageSelectEndX = static_cast<int>(rt::clamp(std::max(t.imageSelectOriginX, px), 0, w));
  t.imageSelectStartY = static_cast<int>(rt::clamp(std::min(t.imageSelectOriginY, py), 0, h));
  t.imageSelectEndY = static_cast<int>(rt::clamp(std::max(t.imageSelectOriginY, py), 0, h));
}

void selected(ImageTab& t, const FrameInput& in, double px, double py) {
  const double s = t.imageZoomVal * 4;
  const RectScreen r = rect_screen_corners(t.imageSelectStartX, t.imageSelectStartY, t.imageSelectEndX,
                                           t.imageSelectEndY, s, t.imageMainStitchTopLeftX, t.imageMainStitchTopLeftY);
  // Edges are switched off, so this rectangle resizes from its corners only.
  const RectZone z = rect_zone(r, rt::mouse_x(), rt::mouse_y(), false);
  change_cursor(rect_zone_cursor(z), t);
  if (rect_zone_is_corner(z)) {
    // Set while hovering, before the press test, so the arrows already point the right way.
    t.imageFlipXCornerArrows = rect_zone_corner_mirror(z);
    if (!in.mouseLeftPressed) return;
    // A resize first puts a lifted piece down where it lies.
    image_draw_select_surfaces_to_main_surface(t, false);
    // The opposite corner becomes the origin, and drag_to takes over from the next frame. Taking
    // the top-left of columns 3 to 8 keeps 8 fixed.
    const RectGrab g =
        rect_zone_grab(z, t.imageSelectStartX, t.imageSelectStartY, t.imageSelectEndX, t.imageSelectEndY);
    t.imageSelectOriginX = g.originX;
    t.imageSelectOriginY = g.originY;
    t.imageSelectState = SelectState::Drawing;
  } else if (z == RectZone::Inside) {
    if (!in.mouseLeftPressed) return;
    // Keeps the grabbed cell under the pointer: start 10 and pointer 13 give offset 3, so pointer
    // 20 later gives start 17.
    t.imageSelectXOffset = px - t.imageSelectStartX;
    t.imageSelectYOffset = py - t.imageSelectStartY;
    // Lifts only when nothing floats yet.
    image_select_lift(t);
    t.imageSelectState = SelectState::Dragging;
  } else {
    cell_frame(in.mouseStitch);
    if (!in.mouseLeftPressed) return;
    image_draw_select_surfaces_to_main_surface(t, true);
    t.imageSelectState = SelectState::Empty;
  }
}

}  // namespace

void image_tool_select(ImageTab& t, FrameInput& in) {
  if (in.keyQ) return change_cursor(0);
  // Floor, unlike a plain cast, sends -0.5 to -1, so positions left of or above the chart do not
  // count as cell 0.
  const double px = std::floor(in.mouseStitch[0]), py = std::floor(in.mouseStitch[1]);
  switch (t.imageSelectState) {
    case SelectState::Empty:
      if (in.mouseLeftPressed) {
        t.imageSelectOriginX = px;
        t.imageSelectOriginY = py;
        drag_to(t, px, py);
        t.imageSelectState = SelectState::Drawing;
      }
      cell_frame(in.mouseStitch);
      change_cursor(kSelectCursor);
      break;
    case SelectState::Drawing:
      change_cursor(kSelectCursor);
      // The release frame only changes the state; the rectangle stays as the last held frame left
      // it.
      if (in.mouseLeft)
        drag_to(t, px, py);
      else
        t.imageSelectState = SelectState::Selected;
      break;
    case SelectState::Selected: selected(t, in, px, py); break;
    case SelectState::Dragging:
      change_cursor(kSelectMoveCursor);
      if (in.mouseLeft) {
        // Not clamped: the selection and its pieces may leave the layer.
        t.imageSelectStartX = static_cast<int>(px - t.imageSelectXOffset);
        t.imageSelectStartY = static_cast<int>(py - t.imageSelectYOffset);
        // The end is rebuilt from the start and the distances, so a move cannot change the size.
        t.imageSelectEndX = t.imageSelectStartX + t.imageSelectXDist;
        t.imageSelectEndY = t.imageSelectStartY + t.imageSelectYDist;
      } else {
        // The pieces go on floating here; a later press outside or on a corner puts them down.
        t.imageSelectState = SelectState::Selected;
      }
      break;
  }
}

}  // namespace tavrin
