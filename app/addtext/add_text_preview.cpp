/*
 * Shows the text mask magnified in an area of the dialog and lets the mouse zoom and pan it. In
 * each frame follow_mask first settles the view for the present mask size and returns the fitting
 * scale, follow_mouse bases its lower zoom limit on that scale, and draw_mask paints the result
 * into an area-sized surface. The view is a scale and an offset kept on the dialog, so mask point
 * p appears at offset + p * scale. Zooming or dragging clears addTextViewFit, which stops the
 * refitting.
 */
#include "addtext/add_text_preview.hpp"

#include "addtext/add_text_render.hpp"
#include "lib/program_state.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "shell/controller.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"

namespace tavrin {

namespace {

constexpr double kFitMargin = 32;
// Lower bounds for the divisors, so an empty mask divides by 10 and 6 instead of 0.
constexpr double kFitMinWidth = 10, kFitMinHeight = 6;
constexpr double kFitMaxScale = 40;
constexpr double kZoomStep = 1.15;
constexpr double kZoomMinOfFit = 0.85;
constexpr double kZoomMax = 60;
constexpr double kGridFromScale = 4;
constexpr uint32_t kGridColour = 0xDEDEDE, kGridTenthColour = 0x969696;
constexpr int kCursorHandKind = 5;

void line_rect(double x1, double y1, double x2, double y2, rt::Colour col) {
  rt::draw_rectangle_colour(x1, y1, x2, y2, col, col, col, col, false);
}

rt::Colour grid_colour(double i) {
  return rt::Colour(rt::floor(i / 10) * 10 == i ? kGridTenthColour : kGridColour);
}

// The scale that fits the mask in the area; the view fits it while fitting
// is on, else keeps the mask point under the centre when the mask's size
// changes.
double follow_mask(MessageBoxState& d, double w, double h) {
  const double mw = d.addTextMaskWidth, mh = d.addTextMaskHeight;
  // For an area of 432 x 232 and a mask of 50 x 20 the candidates are 400 / 50 = 8, 200 / 20 = 10
  // and 40, so the scale is 8 and the fitted offsets are 16 and 36.
  const double fit =
      rt::min({(w - kFitMargin) / rt::max(mw, kFitMinWidth), (h - kFitMargin) / rt::max(mh, kFitMinHeight), kFitMaxScale});
  if (d.addTextViewFit) {
    d.addTextViewScale = fit;
    d.addTextViewX = (w - mw * fit) / 2;
    d.addTextViewY = (h - mh * fit) / 2;
  } else if ((mw != d.addTextViewMaskWidth || mh != d.addTextViewMaskHeight) && d.addTextViewMaskWidth > 0 &&
             d.addTextViewMaskHeight > 0 && mw > 0 && mh > 0) {
    // The mask point under the area's centre stays under it.
    const double s = d.addTextViewScale;
    // u and v are fractions of the mask, not cells. With w = 400, offset 100, scale 4 and a width
    // going from 50 to 80, u is 0.5 and the new offset 200 - 0.5 * 80 * 4 = 40.
    const double u = (w / 2 - d.addTextViewX) / (d.addTextViewMaskWidth * s);
    const double v = (h / 2 - d.addTextViewY) / (d.addTextViewMaskHeight * s);
    d.addTextViewX = w / 2 - u * mw * s;
    d.addTextViewY = h / 2 - v * mh * s;
  }
  // Stored while fitting as well, so that the first size change after fitting ends is measured
  // against the size last shown.
  d.addTextViewMaskWidth = mw;
  d.addTextViewMaskHeight = mh;
  return fit;
}

// Wheel zoom about the pointer, then panning by a left-button drag; either
// ends fitting.
void follow_mouse(MessageBoxState& d, double x, double y, bool hover, double fit) {
  const bool up = rt::mouse_wheel_up(), down = rt::mouse_wheel_down();
  if (hover && (up || down) && d.addTextViewScale > 0) {
    const double s = d.addTextViewScale;
    // fit is at most 40, so the lower limit is at most 34 and cannot pass the upper limit of 60.
    const double n = rt::clamp(s * (up ? kZoomStep : 1 / kZoomStep), kZoomMinOfFit * fit, kZoomMax);
    const double mx = rt::mouse_x() - x, my = rt::mouse_y() - y;
    // Keeps the mask point under the pointer: offset 20, pointer 120 and a scale going from 4 to
    // 4.6 give 120 - 100 * 1.15 = 5, and both (120 - 20) / 4 and (120 - 5) / 4.6 are 25.
    d.addTextViewX = mx - (mx - d.addTextViewX) * n / s;
    d.addTextViewY = my - (my - d.addTextViewY) * n / s;
    d.addTextViewScale = n;
    d.addTextViewFit = false;
  }
  if (hover && rt::mouse_check_button_pressed(rt::mb_left)) {
    d.addTextPanning = true;
    d.addTextPanMouseX = rt::mouse_x();
    d.addTextPanMouseY = rt::mouse_y();
    d.addTextPanViewX = d.addTextViewX;
    d.addTextPanViewY = d.addTextViewY;
  }
  if (!rt::mouse_check_button(rt::mb_left)) d.addTextPanning = false;
  // A click without movement does not end fitting. The offset is taken from the press point rather
  // than added up per frame.
  if (d.addTextPanning && (rt::mouse_x() != d.addTextPanMouseX || rt::mouse_y() != d.addTextPanMouseY)) {
    d.addTextViewX = d.addTextPanViewX + rt::mouse_x() - d.addTextPanMouseX;
    d.addTextViewY = d.addTextPanViewY + rt::mouse_y() - d.addTextPanMouseY;
    d.addTextViewFit = false;
  }
}

// Draws the mask, the grid (from kGridFromScale) and the back stitches into
// the area image.
void draw_mask(Controller& c, MessageBoxState& d, double w, double h) {
  const double s = d.addTextViewScale, vx = d.addTextViewX, vy = d.addTextViewY;
  add_text_restore_mask(d);
  if (rt::surface_exists(d.addTextMaskSurf)) {
    // With filtering off, stitches keep hard edges when enlarged; the earlier setting is put back
    // for later drawing.
    const bool filter = rt::gpu_get_texfilter();
    rt::gpu_set_texfilter(false);
    rt::draw_surface_ext(d.addTextMaskSurf, vx, vy, s, s, 0, rt::Colour(0xFFFFFF), 1);
    rt::gpu_set_texfilter(filter);
  }
  if (s >= kGridFromScale) {
    for (double i = rt::floor(-vx / s), last = rt::ceil((w - vx) / s); i <= last; ++i) {
      const double px = rt::round(vx + i * s);
      line_rect(px, 0, px, h, grid_colour(i));
    }
    for (double j = rt::floor(-vy / s), last = rt::ceil((h - vy) / s); j <= last; ++j) {
      const double py = rt::round(vy + j * s);
      line_rect(0, py, w, py, grid_colour(j));
    }
  }
  const rt::Colour back(static_cast<uint32_t>(static_cast<int64_t>(c.addText.addTextBackStitchColor)) & 0xFFFFFF);
  const double width = rt::max(1.5, 0.2 * s);
  const std::vector<double>& a = d.addTextBackSegs;
  // A segment is four numbers in half stitches, so a value of 7 at scale 10 lies 35 pixels from
  // the offset. An incomplete group at the end is skipped.
  for (size_t k = 0; k + 3 < a.size(); k += 4)
    rt::draw_line_width_colour(vx + a[k] * 0.5 * s, vy + a[k + 1] * 0.5 * s, vx + a[k + 2] * 0.5 * s,
                               vy + a[k + 3] * 0.5 * s, width, back, back);
}

}  // namespace

void show_message_box_add_text_preview(Controller& c, MessageBoxState& d, double x, double y, double w, double h) {
  const rt::Colour frame(d.lightMode != 0 ? 0xFFFFFF : 0x000000);
  const bool hover = program().cursorInWindow == 1 && rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), x, y, x + w, y + h);
  const double fit = follow_mask(d, w, h);
  follow_mouse(d, x, y, hover, fit);

  add_text_fit_surface(d.addTextPreviewSurf, static_cast<int>(w), static_cast<int>(h));
  rt::surface_set_target(d.addTextPreviewSurf);
  rt::draw_clear(rt::Colour(0xFFFFFF));
  if (d.addTextMaskWidth > 0) draw_mask(c, d, w, h);
  rt::surface_reset_target();
  rt::draw_surface(d.addTextPreviewSurf, x, y);
  draw_rectangle_color_outline(x, y, x + w, y + h, 1, frame);

  if (hover || d.addTextPanning) {
    program().cursorHandFrame = d.addTextPanning ? 1 : 0;
    change_cursor(kCursorHandKind);
  }
}

}  // namespace tavrin
