// The pencil's back-stitch runs: each release on a corner of the quarter
// grid adds a stitch from the run's last corner; a release on the same
// corner or Escape ends the run. CTRL switches to freehand while no run is
// in progress.
#include <cmath>

#include "image/layer_mapping.hpp"
#include "image/tab/blocks.hpp"
#include "image/undo_history.hpp"
#include "lib/back_stitch_draw.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "ui/info_box.hpp"
#include "ui/ui_state.hpp"

namespace tavrin {

namespace {

// Draws back stitches as a chain of corners. The run's state is its last corner, kept in the tab
// as view coordinates, with -1 in both meaning no run. While a run is open, a release draws a
// stitch from that corner to the snapped pointer, records it for undo and then moves the corner
// on. The CTRL switch reads the same state and refuses to change mode during a run.
constexpr double kHintFrames = 120;

bool in_run(const ImageTab& t) { return t.imagePrevBackStitchX != -1 && t.imagePrevBackStitchY != -1; }

void end_run(ImageTab& t) {
  // The effect is placed at the last corner, so it must be created before the corner is cleared.
  // An object name that is not found skips just the effect.
  if (const rt::ObjectIndex blast = object_find("o_circleBlast"); blast >= 0)
    instance_create(t.imagePrevBackStitchX, t.imagePrevBackStitchY, blast);
  t.imagePrevBackStitchX = t.imagePrevBackStitchY = -1;
}

void marker(double px, double py) {
  // The cross uses rounded coordinates to keep its thin lines on whole pixels. Black on both sides
  // of the white keeps the marker visible on light and dark pictures.
  const double rx = rt::round(px), ry = rt::round(py);
  const rt::Colour k = rt::c_black, w = rt::c_white;
  rt::draw_circle_colour(px, py, 11, k, k, true);
  rt::draw_circle_colour(px, py, 9, k, k, true);
  rt::draw_line_colour(rx - 10, ry - 1, rx + 10, ry - 1, k, k);
  rt::draw_line_colour(rx - 10, ry + 1, rx + 10, ry + 1, k, k);
  rt::draw_line_colour(rx - 1, ry - 10, rx - 1, ry + 10, k, k);
  rt::draw_line_colour(rx + 1, ry - 10, rx + 1, ry + 10, k, k);
  rt::draw_circle_colour(px, py, 10, w, w, true);
  rt::draw_line_colour(rx - 10, ry, rx + 10, ry, w, w);
  rt::draw_line_colour(rx, ry - 10, rx, ry + 10, w, w);
}

}  // namespace

// Corners lie 2 * zoom view pixels apart. With origin 100 and zoom 4, position 124 is corner 24 /
// 8 = 3. Rounding to the nearest absorbs small floating-point errors; zoom must not be 0.
int64_t back_stitch_corner_node(double viewPos, double origin, double zoom) {
  return static_cast<int64_t>(std::llround((viewPos - origin) / (2 * zoom)));
}

bool image_back_stitch_ctrl_switch(ImageTab& t, UiTab& ui, FrameInput& in) {
  // Freehand switched on by a held CTRL whose release the pencil did not see
  // (a dialog opened, another tool ran) ends once CTRL is found up. One flag
  // for the program: there is one CTRL key.
  static bool freehandByCtrl = false;
  // Freehand was left by another way, such as the toolbar's switch, so CTRL no longer has anything
  // to end.
  if (!t.imageToggleBackStitchDrawLinePencil) freehandByCtrl = false;
  const bool releaseMissed = freehandByCtrl && !in.keyCtrl && !in.keyCtrlPressed;
  if (in_run(t) || (!in.keyCtrlPressed && !in.keyCtrlReleased && !releaseMissed)) return false;
  // Just a press turns freehand on; a release, seen or missed, goes back to line runs.
  const bool freehand = in.keyCtrlPressed;
  freehandByCtrl = freehand;
  t.imageToggleBackStitchDrawLinePencil = freehand;
  ui.GMS2ButtonState[0][1] = freehand ? 1 : 0;
  return true;
}

void image_tool_back_stitch_line(ImageRecords r, const ColourSchemeState& schemes, const SettingsState& settings,
                                 FrameInput& in) {
  ImageTab& t = r.tab;
  double& hint = r.state.imageBackStitchHelpTimer;
  const LayerPoint q = image_translate_xy_to_partial_stitch_coordinates(t, rt::mouse_x(), rt::mouse_y(), true);
  const double px = q[2], py = q[3];
  marker(px, py);
  // The colour is fixed at the press, so the stitch drawn at the release uses the button that
  // began the click.
  if (in.mouseLeftPressed)
    t.imageBackStitchColor = t.imageColorRectangleLeft;
  else if (in.mouseRightPressed)
    t.imageBackStitchColor = t.imageColorRectangleRight;
  const bool released = in.mouseLeftReleased || in.mouseRightReleased;
  if (in_run(t)) {
    const double ax = t.imagePrevBackStitchX, ay = t.imagePrevBackStitchY;
    rt::draw_line_width_colour(ax, ay, px, py, 3, rt::c_black, rt::c_black);
    rt::draw_line_width_colour(ax, ay, px, py, 1, rt::c_white, rt::c_white);
    // Counts down to 0, then goes to -1, which means the hint is shown from the next frame on.
    // Drawing a stitch starts the wait again.
    if (hint > 0)
      hint -= 1;
    else if (hint == 0)
      hint = -1;
    else
      draw_info_box(schemes, settings, rt::mouse_x() + 15, rt::mouse_y() + 15, "Press ESC to exit", "");
    if (t.imageToggleBackStitch && released && rt::surface_exists(t.surfImageBackStitch)) {
      hint = kHintFrames;
      const double X0 = t.imageMainStitchTopLeftX, Y0 = t.imageMainStitchTopLeftY, z = t.imageZoomVal;
      // Stitches go to the layer's own surface in corner numbers, not view pixels, so they do not
      // depend on zoom. The target is reset before the undo step is recorded.
      rt::surface_set_target(t.surfImageBackStitch);
      draw_back_stitch(back_stitch_corner_node(ax, X0, z), back_stitch_corner_node(ay, Y0, z),
                       back_stitch_corner_node(px, X0, z), back_stitch_corner_node(py, Y0, z),
                       rt::Colour(static_cast<uint32_t>(t.imageBackStitchColor) & 0xFFFFFFu));
      rt::surface_reset_target();
      image_add_buffer_to_undo_redo_list(t);
    }
  }
  if (released) {
    // Exact comparison works because both positions come from the same snapping. With no run open
    // the stored corner is -1, so the first release lands in the other branch and starts one.
    if (t.imagePrevBackStitchX == px && t.imagePrevBackStitchY == py) {
      end_run(t);
    } else {
      t.imagePrevBackStitchX = px;
      t.imagePrevBackStitchY = py;
    }
  } else if (in.keyEscapePressed && in_run(t)) {
    // Refilled so that the next run waits the full time before showing the hint.
    hint = kHintFrames;
    end_run(t);
  }
}

}  // namespace tavrin
