// The Preview mode: the chart as it will look stitched, rendered once at 8
// pixels per stitch on white, in a pan-and-zoom view of its own, with the
// back stitches drawn as thick lines from the segment list.
#include <algorithm>
#include <cstring>

#include "export/chart_export.hpp"
#include "image/back_stitch_segments.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/lazy_cache.hpp"
#include "image/tab/previews/working_copies.hpp"
#include "lib/program_state.hpp"
#include "lib/spinner.hpp"
#include "lib/views.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/input.hpp"
#include "export/export_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Renders the chart into one surface and then shows it through a zoom and a top-left position kept
// in the tab. A frame first applies slider, wheel and drag to that view; if the surface is
// missing, it is rebuilt and drawing waits for the next frame. Otherwise the surface is drawn
// scaled, then its outline, then the back stitches on top. The rebuild also extracts the segment
// list that the back stitches are drawn from, and sets the first zoom and position when the tab
// asks for it.
constexpr double kPixelsPerStitch = 8;
constexpr double kMaxZoom = 100;
constexpr double kWheelStep = 1.1;
constexpr double kFitShare = 0.85;

// The space left over is split evenly: a picture 850 pixels wide in a work area of 1000 starts 75
// pixels in.
void centre(ImageTab& t, double zoom, double sw, double sh) {
  t.imageZoomableStitchTopLeftX = view_get(0, kViewWorkArea) + (view_get(2, kViewWorkArea) - zoom * sw) * 0.5;
  t.imageZoomableStitchTopLeftY = view_get(1, kViewWorkArea) + (view_get(3, kViewWorkArea) - zoom * sh) * 0.5;
}

// A held zoom slider takes over from wheel and drag. The new zoom is clamped before the position
// is corrected, so a step that the limits undo does not shift the picture.
void pan_and_zoom(ImageState& st, ImageTab& t, const FrameInput& in, double sw, double sh) {
  const double before = t.imageZoomableZoomVal;
  bool changed = false;
  const double mx = rt::mouse_x(), my = rt::mouse_y();
  if (t.imageZoomSliderLatched) {
    t.imageZoomableZoomVal = t.imageZoomSliderVal;
    changed = true;
  } else {
    if (in.wheelUp) {
      t.imageZoomableZoomVal *= kWheelStep;
      changed = true;
    }
    if (in.wheelDown) {
      t.imageZoomableZoomVal /= kWheelStep;
      changed = true;
    }
    // The press stores how far the mouse is from the picture's corner, and the drag keeps that
    // distance. A button already held before this code saw a press moves nothing, because the flag
    // is not set.
    if (in.mouseLeftPressed || in.mouseMiddlePressed) {
      st.imageCanMoveZoomableStitch = true;
      t.imageZoomableStitchTopLeftXOffset = mx - t.imageZoomableStitchTopLeftX;
      t.imageZoomableStitchTopLeftYOffset = my - t.imageZoomableStitchTopLeftY;
    } else if ((in.mouseLeft || in.mouseMiddle) && st.imageCanMoveZoomableStitch) {
      t.imageZoomableStitchTopLeftX = mx - t.imageZoomableStitchTopLeftXOffset;
      t.imageZoomableStitchTopLeftY = my - t.imageZoomableStitchTopLeftYOffset;
    } else if (!in.mouseLeft && !in.mouseMiddle) {
      st.imageCanMoveZoomableStitch = false;
    }
  }
  program().cursorHandFrame = st.imageCanMoveZoomableStitch && (in.mouseLeft || in.mouseMiddle) ? 1 : 0;
  t.imageZoomableZoomVal = std::clamp(t.imageZoomableZoomVal, t.imageZoomableMinZoomVal, kMaxZoom);
  const double z = t.imageZoomableZoomVal;
  if (z != before && before > 0) {
    const double ax = t.imageZoomSliderLatched ? view_get(0, kViewWorkArea) + view_get(2, kViewWorkArea) * 0.5 : mx;
    const double ay = t.imageZoomSliderLatched ? view_get(1, kViewWorkArea) + view_get(3, kViewWorkArea) * 0.5 : my;
    // Keeps the picture point under the anchor in place; the anchor is the mouse, or the middle of
    // the work area for the slider. With ax 500, corner 100 and zoom going from 2 to 4, the corner
    // moves to 500 - 4 * 400 / 2 = -300, and picture pixel 200 stays at 500.
    t.imageZoomableStitchTopLeftX = ax - z * (ax - t.imageZoomableStitchTopLeftX) / before;
    t.imageZoomableStitchTopLeftY = ay - z * (ay - t.imageZoomableStitchTopLeftY) / before;
  }
  // The flag is also set when the clamp cancelled the step, so wheeling down at the smallest zoom
  // brings a panned picture back to the middle.
  if (changed && z == t.imageZoomableMinZoomVal) centre(t, z, sw, sh);
}

// Segment ends count half stitches, which are 4 picture pixels: position 3 at zoom 2 lies 24
// screen pixels from the corner. The discs at both ends round off the lines and fill the notch
// where two segments meet at an angle.
void draw_back_stitches(const ImageTab& t) {
  const double z = t.imageZoomableZoomVal, unit = 4 * z, width = std::max(1.0, 2 * z), radius = width / 2;
  const double x0 = t.imageZoomableStitchTopLeftX, y0 = t.imageZoomableStitchTopLeftY;
  for (const BackStitchSegment& g : back_stitch_segment_list(t)) {
    const double ax = x0 + g.x1 * unit, ay = y0 + g.y1 * unit, bx = x0 + g.x2 * unit, by = y0 + g.y2 * unit;
    rt::draw_line_width_colour(ax, ay, bx, by, width, g.colour, g.colour);
    rt::draw_circle_colour(ax, ay, radius, g.colour, g.colour, false);
    rt::draw_circle_colour(bx, by, radius, g.colour, g.colour, false);
  }
}

void rebuild(LibraryState& lib, const ExportTab& exports, ImageTab& t, const FrameInput& in) {
  const int W = t.imageMainStitchWidth, H = t.imageMainStitchHeight;
  const double sw = W * kPixelsPerStitch, sh = H * kPixelsPerStitch;
  LoadingWheelScope wheel(lib);
  t.surfImagePreviewStitch = rt::surface_create(static_cast<int>(sw), static_cast<int>(sh));
  rt::surface_set_target(t.surfImagePreviewStitch);
  rt::draw_clear_alpha(rt::c_white, 1);
  // A chart without a quarter layer reads as one without quarter stitches.
  image_export_chart_draw_preview_cells(t, exports, 0, 0);
  rt::surface_reset_target();
  const rt::Buffer back = in.currentBuffers[kLayerBack];
  if (!rt::surface_exists(t.surfImageBackStitch) && t.imageBackStitchWidth > 0 && t.imageBackStitchHeight > 0 &&
      !back.is_none() && rt::buffer_exists(back)) {
    // The segments are extracted from this surface, so a lost one is first filled again from the
    // current step's buffer.
    t.surfImageBackStitch = rt::surface_create(t.imageBackStitchWidth, t.imageBackStitchHeight);
    fill_from_buffer(t.surfImageBackStitch, back);
  }
  image_extract_back_stitch_segments(t, t.surfImageBackStitch);
  // The view is fitted on request alone, so rebuilding a lost surface keeps the user's zoom and
  // position.
  if (t.imageSetInitialPreviewXY) {
    // The tighter side decides: a 100 x 100 chart is 800 pixels, so a work area of 1000 x 800
    // gives 1 * 0.85. The same value becomes the smallest zoom.
    const double z = std::min(view_get(2, kViewWorkArea) / sw, view_get(3, kViewWorkArea) / sh) * kFitShare;
    t.imageZoomableZoomVal = z;
    t.imageZoomableMinZoomVal = z;
    centre(t, z, sw, sh);
    t.imageZoomableStitchTopLeftXOffset = t.imageZoomableStitchTopLeftYOffset = 0;
    t.imageSetInitialPreviewXY = false;
  }
}

}  // namespace

void image_preview_stitched_look(ImageTab& t, ImageState& state, const ExportTab& exports, LibraryState& lib,
                                 FrameInput& in) {
  const int W = t.imageMainStitchWidth, H = t.imageMainStitchHeight;
  if (W < 1 || H < 1) return;
  const double sw = W * kPixelsPerStitch, sh = H * kPixelsPerStitch;
  // A zoom of -1 is kept away from the wheel and the clamp, which would turn it into an ordinary
  // value.
  if (!state.toggleDLLProcessing && t.imageZoomableZoomVal != -1) pan_and_zoom(state, t, in, sw, sh);
  const rt::Surface s = t.surfImagePreviewStitch;
  if (!rt::surface_exists(s)) {
    rebuild(lib, exports, t, in);
    return;
  }
  const double z = t.imageZoomableZoomVal, x0 = t.imageZoomableStitchTopLeftX, y0 = t.imageZoomableStitchTopLeftY;
  if (z < 2) rt::gpu_set_texfilter(true);
  rt::draw_surface_ext(s, x0, y0, z, z, 0, rt::c_white, 1);
  rt::gpu_set_texfilter(false);
  rt::draw_rectangle_colour(x0 - 1, y0 - 1, x0 + z * sw, y0 + z * sh, rt::c_black, rt::c_black, rt::c_black,
                            rt::c_black, true);
  // Drawn as lines at the current zoom instead of being part of the surface, so they stay sharp
  // when the picture is enlarged.
  draw_back_stitches(t);
}

}  // namespace tavrin
