// The Resample and Resize Image previews: the pending result stretched over
// the chart's place on the fabric, with a frame labelling its new size.
#include "image/tab/blocks.hpp"
#include "image/tab/lazy_cache.hpp"
#include "image/tab/previews/working_copies.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"

namespace tavrin {

namespace {

// The Resample preview rebuilds a lost background only while both doubled
// sides are at most 500 pixels (charts up to 250 stitches a side).
constexpr int kMaxBackgroundPixels = 500;

void line(double x1, double y1, double x2, double y2, rt::Colour c) { rt::draw_line_colour(x1, y1, x2, y2, c, c); }

}  // namespace

// The top guide runs 10 pixels above the rectangle and the right guide 10 pixels beside it, joined
// to the corners by short lines. Text alignment is shared drawing state, so it goes back to left
// before the right label, which is placed by its left edge.
void draw_dimension_frame(double x0, double y0, double fw, double fh, double nw, double nh, rt::Colour colour) {
  line(x0, y0 - 10, x0, y0, colour);
  line(x0, y0 - 10, x0 + fw, y0 - 10, colour);
  line(x0 + fw, y0 - 10, x0 + fw, y0, colour);
  rt::draw_set_halign(rt::fa_center);
  rt::draw_text_colour(rt::floor(x0 + fw / 2), y0 - 30, rt::string(nw) + "px", colour, colour, colour, colour, 1);
  rt::draw_set_halign(rt::fa_left);
  line(x0 + fw, y0, x0 + fw + 10, y0, colour);
  line(x0 + fw + 10, y0, x0 + fw + 10, y0 + fh, colour);
  line(x0 + fw, y0 + fh, x0 + fw + 10, y0 + fh, colour);
  rt::draw_text_colour(x0 + fw + 15, rt::floor(y0 + fh / 2), rt::string(nh) + "px", colour, colour, colour, colour,
                       1);
}

// A missing piece is made in one frame and drawn from the next. Resample takes its result from a
// buffer, Resize scales it from the main layer. The result is tested for existence, not size, so a
// new target size shows once the old surface has been dropped.
void image_preview_resample_resize(ImageTab& t, const ImageState& state, FrameInput& in) {
  const bool resample = t.imageToggleResample;
  if (resample && state.toggleDLLProcessing) return;
  const int W = t.imageMainStitchWidth, H = t.imageMainStitchHeight;
  const int nw = static_cast<int>(resample ? t.imageResampledStitchWidth : t.imageResizeImageStitchWidth);
  const int nh = static_cast<int>(resample ? t.imageResampledStitchHeight : t.imageResizeImageStitchHeight);
  if (W < 1 || H < 1 || nw < 1 || nh < 1 || !(t.imageZoomVal > 0)) return;
  // Screen pixels per result pixel, chosen so that the result fills the chart's old place. With W
  // 100, nw 50 and zoom 1, sx is 2 * 4 = 8, and 50 pixels of 8 cover the same 400 as 100 stitches
  // of 4.
  const double sx = (static_cast<double>(W) / nw) * t.imageZoomVal * 4;
  const double sy = (static_cast<double>(H) / nh) * t.imageZoomVal * 4;
  const double x0 = t.imageMainStitchTopLeftX, y0 = t.imageMainStitchTopLeftY;

  if (rt::surface_exists(t.surfImageBackgroundStitch)) {
    // Two fabric pixels per result stitch at half the scale span the same width as the result: 2 *
    // 50 pixels of 4 are again 400.
    rt::draw_surface_part_ext(t.surfImageBackgroundStitch, 0, 0, 2 * nw, 2 * nh, x0, y0, 0.5 * sx, 0.5 * sy,
                              rt::c_white, 1);
  } else if (!resample) {
    make_fabric(t, 2 * nw, 2 * nh);
  } else if (2 * W <= kMaxBackgroundPixels && 2 * H <= kMaxBackgroundPixels) {
    make_fabric(t, 2 * W, 2 * H);
  }

  // A reference to the tab's own slot, so a surface created below is still there in the next
  // frame.
  Owned<rt::Surface>& result = resample ? t.surfImageResampledStitch : t.surfImageIntermediateStitch[0];
  if (rt::surface_exists(result)) {
    const bool filter = sx < 2 || sy < 2;
    if (filter) rt::gpu_set_texfilter(true);
    rt::draw_surface_ext(result, x0, y0, sx, sy, 0, rt::c_white, 1);
    if (filter) rt::gpu_set_texfilter(false);
  } else if (resample) {
    if (rt::buffer_exists(t.buffImageResampleStitch)) {
      result = rt::surface_create(nw, nh);
      share_from_buffer(result, t.buffImageResampleStitch);
    }
  } else if (rt::surface_exists(t.surfImageMainStitch)) {
    result = rt::surface_create(nw, nh);
    rt::surface_set_target(result);
    rt::draw_clear_alpha(rt::c_black, 0);
    // The slider value is a percentage: at 50 the main layer is drawn at half size.
    rt::draw_surface_ext(t.surfImageMainStitch, 0, 0, t.imageSliderVal * 0.01, t.imageSliderVal * 0.01, 0, rt::c_white,
                         1);
    rt::surface_reset_target();
  } else {
    restore_lost_layers(t, in.currentBuffers);
  }

  draw_dimension_frame(x0, y0, t.imageStretch * W * t.imageZoomVal, t.imageStretch * H * t.imageZoomVal, nw, nh,
                       in.paletteColor7);
}

}  // namespace tavrin
