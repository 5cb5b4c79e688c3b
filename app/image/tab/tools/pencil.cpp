// The pencil: full stitches with the brush, one quarter stitch or one
// freehand back-stitch pixel per frame, in the colour of the button held.
#include <cmath>

#include "image/layer_mapping.hpp"
#include "image/tab/blocks.hpp"
#include "image/undo_history.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/input.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"

namespace tavrin {

namespace {

// Paints straight into the layer chosen by imageDrawMainPartialBack while a button is held, and
// notes in imageStrokePainted that something changed. image_close_stroke turns that note into one
// undo step at the release, so a long stroke is undone as a whole. The branches are tested in
// order: full, partial, then back stitch.
constexpr int kPencilCursor = 6;

// Stamps the colour of the held button into the layer: left wins.
bool paint_point(rt::Surface s, const FrameInput& in, const ImageTab& t, double x, double y) {
  // Returns false when nothing was drawn, so callers mark the stroke only for real paint.
  if (!rt::surface_exists(s) || (!in.mouseLeft && !in.mouseRight)) return false;
  const double colour = in.mouseLeft ? t.imageColorRectangleLeft : t.imageColorRectangleRight;
  rt::surface_set_target(s);
  rt::draw_point_colour(x, y, rt::Colour(static_cast<uint32_t>(colour)));
  // Without the reset, later drawing would go on landing in the layer instead of on screen.
  rt::surface_reset_target();
  return true;
}

}  // namespace

// Gives the cells before the pointer's cell and the exclusive end after it; together they add up
// to the size. Size 3 gives 1 and 2, centred; size 4 gives 1 and 3, so an even brush leans right
// and down.
BrushExtent brush_extent(double size) {
  const double half = std::floor(size / 2);
  return {std::fmod(size, 2) == 0 ? half - 1 : half, half + 1};
}

void image_tool_pencil(ImageRecords r, const ColourSchemeState& schemes, const SettingsState& settings,
                       FrameInput& in) {
  if (in.keyQ) {
    change_cursor(0);
    return;
  }
  // A true result ends the pencil's work for this frame.
  if (image_back_stitch_ctrl_switch(r.tab, r.ui, in)) return;
  ImageTab& t = r.tab;
  const LayerPoint& m = in.mouseStitch;
  const double s = m[4];
  if (t.imageDrawMainPartialBack[1]) {
    const BrushExtent b = brush_extent(t.imageDrawSize);
    const double sx = std::floor(m[2]), sy = std::floor(m[3]);
    draw_rectangle_cursor_outline(sx - b.before * s, sy - b.before * s, sx + b.after * s, sy + b.after * s);
    if (t.imageToggleMainStitch && (in.mouseLeft || in.mouseRight) && rt::surface_exists(t.surfImageMainStitch)) {
      const rt::Colour colour(static_cast<uint32_t>(in.mouseLeft ? t.imageColorRectangleLeft : t.imageColorRectangleRight));
      const double fx = std::floor(m[0]), fy = std::floor(m[1]);
      rt::surface_set_target(t.surfImageMainStitch);
      // The end is exclusive in the extent but inclusive in the fill, hence the - 1: size 3 at
      // cell 10 fills cells 9 to 11.
      rt::draw_rectangle_colour(fx - b.before, fy - b.before, fx + b.after - 1, fy + b.after - 1, colour, colour,
                                colour, colour, false);
      rt::surface_reset_target();
      t.imageStrokePainted = true;
    }
    change_cursor(kPencilCursor, t);
  } else if (t.imageDrawMainPartialBack[2]) {
    const LayerPoint q = image_translate_xy_to_partial_stitch_coordinates(t, rt::mouse_x(), rt::mouse_y(), false);
    draw_rectangle_cursor_outline(m[2], m[3], m[2] + s, m[3] + s);
    draw_rectangle_cursor_outline(q[2], q[3], q[2] + q[4], q[3] + q[4]);
    // The toggle is tested first, so a layer that is switched off is neither painted nor marked.
    if (t.imageTogglePartialStitch && paint_point(t.surfImagePartialStitch, in, t, q[0], q[1]))
      t.imageStrokePainted = true;
    change_cursor(kPencilCursor, t);
  } else if (t.imageDrawMainPartialBack[3]) {
    if (t.imageToggleBackStitchDrawLinePencil) {
      const LayerPoint p = image_translate_xy_to_back_stitch_coordinates(t, rt::mouse_x(), rt::mouse_y(), true);
      draw_rectangle_cursor_outline(p[2], p[3], p[2] + p[4], p[3] + p[4]);
      draw_rectangle_cursor_outline(m[2], m[3], m[2] + s, m[3] + s);
      if (t.imageToggleBackStitch && paint_point(t.surfImageBackStitch, in, t, p[0], p[1]))
        t.imageStrokePainted = true;
    } else {
      image_tool_back_stitch_line(r, schemes, settings, in);
    }
    change_cursor(kPencilCursor, t);
  }
}

// Either button's release closes the stroke. Clearing the flag first means a release without new
// paint adds no step.
void image_close_stroke(ImageTab& t, const FrameInput& in) {
  if (!t.imageStrokePainted || (!in.mouseLeftReleased && !in.mouseRightReleased)) return;
  t.imageStrokePainted = false;
  image_add_buffer_to_undo_redo_list(t);
}

}  // namespace tavrin
