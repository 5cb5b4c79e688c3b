// The fill (tool 7), replace colour (0) and dropper (8) tools: one click on
// the layer under the pointer.
#include <cmath>

#include "image/edit/image_tools.hpp"
#include "image/layer_mapping.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/tools/tool_common.hpp"
#include "lib/program_state.hpp"
#include "palette/replace_color.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_surface.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"

namespace tavrin {

namespace {

// Each tool asks which layer lies under the pointer, frames that spot and sets its cursor on every
// frame, then acts on the mouse buttons. Fill and replace wait for a release and use the colour
// belonging to that button. The dropper works the other way round: it writes the colour under the
// pointer into the button's colour while held, and on release offers it once to the recent
// colours. Holding Q suspends all three.
constexpr int kFillCursor = 2, kDropperCursor = 3, kReplaceCursor = 14;
// The dropper offers a colour to the recent colours unless one of the first
// ten already holds it.
constexpr int64_t kDropperRecentChecked = 10;

// A first entry of -1 in the hit means that no layer was found; with stitchWhenNone set, the main
// stitch under the pointer is framed instead.
void hit_frame(const LayerHit& u, const LayerPoint& m, bool stitchWhenNone) {
  if (stitchWhenNone && u[0] == -1)
    draw_rectangle_cursor_outline(m[2], m[3], m[2] + m[4], m[3] + m[4]);
  else
    draw_rectangle_cursor_outline(u[3], u[4], u[3] + u[5], u[4] + u[5]);
}

// The colour of the button released this frame, left first; -1 none.
double released_colour(const ImageTab& t, const FrameInput& in) {
  if (in.mouseLeftReleased) return t.imageColorRectangleLeft;
  if (in.mouseRightReleased) return t.imageColorRectangleRight;
  return -1;
}

}  // namespace

void image_tool_fill(ImageTab& t, FrameInput& in) {
  if (in.keyQ) return change_cursor(0);
  const LayerHit u = image_determine_surface_to_draw(t, false);
  hit_frame(u, in.mouseStitch, true);
  change_cursor(kFillCursor);
  const double colour = released_colour(t, in);
  // Colours are not negative, so a negative value tells that no button was released in this frame;
  // black, 0, still counts as a colour.
  if (colour < 0) return;
  const int layer = static_cast<int>(u[0]);
  const auto size = tool_layer_size(t, layer);
  image_bucket_flood_fill(t, layer, size[0], size[1], static_cast<int>(u[1]), static_cast<int>(u[2]), colour);
}

void image_tool_replace_colour(ImageTab& t, LibraryState& lib, FrameInput& in) {
  if (in.keyQ) return change_cursor(0);
  const LayerHit u = image_determine_surface_to_draw(t, true);
  hit_frame(u, in.mouseStitch, false);
  change_cursor(kReplaceCursor);
  if (u[0] == -1) return;
  const double colour = released_colour(t, in);
  if (colour < 0) return;
  const int layer = static_cast<int>(u[0]);
  const auto size = tool_layer_size(t, layer);
  image_replace_color(t, lib, layer, size[0], size[1], u[1], u[2], colour);
}

void image_tool_dropper(ImageState& s, ImageTab& t, FrameInput& in) {
  if (in.keyQ) return change_cursor(0);
  const LayerHit u = image_determine_surface_to_draw(t, false);
  hit_frame(u, in.mouseStitch, true);
  change_cursor(kDropperCursor);
  if (u[0] == -1) return;
  // Samples again on each held frame, so the colour follows the pointer during a drag. A
  // successful sample also sets the flag without which a release adds nothing.
  const auto pick = [&](double& into) {
    const LayerHit h = image_determine_surface_to_draw(t, false);
    if (h[0] == -1) return;
    into = rt::surface_getpixel(tool_layer_surface(t, static_cast<int>(h[0])), h[1], h[2]).bgr;
    s.imageDropperCanAddCol = true;
  };
  bool released = false;
  double colour = 0;
  if (in.mouseLeft) {
    pick(t.imageColorRectangleLeft);
  } else if (in.mouseRight) {
    pick(t.imageColorRectangleRight);
  } else if (in.mouseLeftReleased) {
    released = true;
    colour = t.imageColorRectangleLeft;
  } else if (in.mouseRightReleased) {
    released = true;
    colour = t.imageColorRectangleRight;
  }
  if (!released || !s.imageDropperCanAddCol) return;
  // Cleared before the list is looked at, so one pick is offered at most once, even when it turns
  // out to be a duplicate.
  s.imageDropperCanAddCol = false;
  const rt::DsList list = t.listDropperColors;
  if (!rt::ds_exists(list)) return;
  const int64_t n = rt::ds_list_size(list);
  // Just the front of the list is compared: a colour at index 4 ends the search and leaves the
  // list as it is, while one at index 12 goes unnoticed and is inserted again at the front.
  for (int64_t i = 0; i < std::min(n, kDropperRecentChecked); ++i) {
    const rt::Value v = rt::ds_list_find_value(list, i);
    if (rt::is_numeric(v) && rt::as_number(v) == colour) return;
  }
  // Dropping the last entry before inserting at the front keeps the length constant: 20 entries
  // stay 20. An empty list has nothing to drop and grows to one.
  if (n > 0) rt::ds_list_delete(list, n - 1);
  rt::ds_list_insert(list, 0, colour);
}

}  // namespace tavrin
