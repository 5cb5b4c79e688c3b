// The canvas view's opening and its picture: a panel's preview, the release
// notes, or the chart on its fabric with its layers, crop darkening, grid and
// frames.
#include "image/layer_mapping.hpp"
#include "image/tab/art.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/selection/overlays.hpp"
#include "image/tab/computed_values.hpp"
#include "image/tab/lazy_cache.hpp"
#include "image/tab/previews/working_copies.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "dialogs/message_box.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/input.hpp"
#include "rt/instance.hpp"
#include "rt/math.hpp"
#include "shell/settings_state.hpp"
#include "ui/draw_aids.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Caps the fabric surface, which has two pixels per stitch. A chart 501 stitches wide gives w =
// 1002, so draw_background returns without asking for new fabric.
constexpr int kMaxBackgroundPixels = 1000;

void rectangle(double x1, double y1, double x2, double y2, rt::Colour c, bool outline) {
  rt::draw_rectangle_colour(x1, y1, x2, y2, c, c, c, c, outline);
}

void draw_background(const SettingsState& settings, ImageTab& t, double x0, double y0) {
  const int w = 2 * t.imageMainStitchWidth, h = 2 * t.imageMainStitchHeight;
  const bool exists = rt::surface_exists(t.surfImageBackgroundStitch);
  // The size is compared as well as existence, so fabric left from a chart of other dimensions is
  // not stretched over this one but goes on to make_fabric.
  if (exists && rt::surface_get_width(t.surfImageBackgroundStitch) == w &&
      rt::surface_get_height(t.surfImageBackgroundStitch) == h) {
    // The setting governs only the drawing. With it off the function still returns here, so hiding
    // the fabric does not cause it to be made again. Two fabric pixels at 2 * zoom each cover one
    // stitch of 4 * zoom.
    if (settings.settingsToggleCheckerBoardBackground)
      rt::draw_surface_ext(t.surfImageBackgroundStitch, x0, y0, 2 * t.imageZoomVal, 2 * t.imageZoomVal, 0,
                           rt::c_white, 1);
    return;
  }
  if (w > kMaxBackgroundPixels || h > kMaxBackgroundPixels) return;
  make_fabric(t, w, h);
}

// A layer surface from the current step's buffer, or drawn when there.
void draw_layer(Owned<rt::Surface>& s, int w, int h, rt::Buffer source, double x0, double y0, double scale,
                double alpha, bool filter, const std::function<void(rt::Surface)>& afterFill = {}) {
  // One call either draws the surface or fills it. A surface of the wrong size counts as missing,
  // so a resized layer is taken from its buffer again.
  if (rt::surface_exists(s) && rt::surface_get_width(s) == w && rt::surface_get_height(s) == h) {
    // Filtering is switched on for this draw alone and off again after it, or later draws would be
    // smoothed too.
    if (filter) rt::gpu_set_texfilter(true);
    rt::draw_surface_ext(s, x0, y0, scale, scale, 0, rt::c_white, alpha);
    if (filter) rt::gpu_set_texfilter(false);
    return;
  }
  if (source.is_none() || !rt::buffer_exists(source)) return;
  lazy_surface(s, w, h, [&](rt::Surface made) {
    // The surface shows the step's buffer, which stays as it is, until it is
    // drawn on: a layer is not copied into fresh memory to be drawn.
    if (rt::buffer_get_size(source) == int64_t{w} * h * 4) rt::buffer_set_surface_shared(source, made);
    // The callback runs only while the surface is being made, after the buffer's pixels are
    // attached, so its drawing lands on top of them.
    if (afterFill) afterFill(made);
  });
}

// The crop darkening: black but for the crop rectangle.
void make_crop_darkening(ImageTab& t) {
  // One overlay pixel stands for one main stitch. The caller enlarges it by the same cell factor
  // as the main layer, so the two line up.
  lazy_surface(t.surfImageCropBlackOverlay, t.imageMainStitchWidth, t.imageMainStitchHeight, [&](rt::Surface s) {
    rt::surface_set_target(s);
    rt::draw_clear_alpha(rt::c_black, 1);
    // Blend mode 3 is needed only for cutting the rectangle out of the black. Mode 0 must be put
    // back, as the mode would otherwise carry over to whatever is drawn next.
    draw_set_blend_mode(3);
    rectangle(t.imageCropStartX, t.imageCropStartY, t.imageCropEndX, t.imageCropEndY, rt::c_black, false);
    draw_set_blend_mode(0);
    rt::surface_reset_target();
  });
}

}  // namespace

void image_canvas_opening(const ImageTab& t, const SettingsState& settings, const UiState& ui, FrameInput& in) {
  const double vx = view_get(0, kViewWorkArea), vy = view_get(1, kViewWorkArea);
  const double vw = view_get(2, kViewWorkArea), vh = view_get(3, kViewWorkArea);
  // The whole work area is painted first, covering the last frame's picture. The ornaments and
  // chart layers have to come after it.
  rectangle(vx, vy, vx + vw, vy + vh, in.paletteColor0, false);
  const bool notes = settings.settingsDisplayReleaseNotesOnLoad || settings.settingsDisplayReleaseNotes;
  const double offset = corner_ornament_offset(program().tavrin_updating, in.panelOpen,
                                               rt::instance_exists<o_messageBox>(), ui.toastTimer, notes, vh);
  // A negative vertical scale turns the upper ornament upside down while the release notes are
  // shown.
  const double flip = notes ? -1 : 1;
  const rt::Sprite corner = rt::sprite_find(kCanvasCornerSprite);
  const double scheme = settings.settingsToggleLightMode;
  rt::gpu_set_texfilter(true);
  rt::draw_sprite_ext(corner, scheme, vx + 15, vy + offset, 0.25, 0.25 * flip, 0, rt::c_white, 1);
  rt::draw_sprite_ext(corner, scheme, vx + vw - 15, vy + vh - 15, 0.25, 0.25, 180, rt::c_white, 1);
  rt::gpu_set_texfilter(false);
  // Worked out from the chart's current position and zoom and left in the frame input, so a later
  // change to either makes this value stale for the frame.
  in.mouseStitch = image_translate_xy_to_main_stitch_coordinates(t, rt::mouse_x(), rt::mouse_y());
}

std::optional<CanvasPlace> image_draw_canvas_layers(ImageTab& t, const SettingsState& settings, bool modal,
                                                    const FrameInput& in) {
  // Position, zoom and size are copied once and returned, so the grid and frames drawn afterwards
  // use the same geometry as the layers.
  const CanvasPlace place{t.imageMainStitchTopLeftX, t.imageMainStitchTopLeftY, t.imageZoomVal,
                          t.imageMainStitchWidth, t.imageMainStitchHeight};
  const double x0 = place.x0, y0 = place.y0, z = place.zoom;
  const int w = place.width, h = place.height;
  // Screen pixels per main stitch. The other layers are scaled to match: two partial pixels at 2 *
  // z, or eight back stitch pixels at 0.5 * z, span one cell. At zoom 1 each of these comes to 4.
  const double cell = 4 * z;
  // Written as !(z > 0) so that a NaN zoom is refused along with zero and negative ones. The empty
  // result tells the caller there is no place to draw a grid on.
  if (w < 1 || h < 1 || !(z > 0)) return std::nullopt;

  draw_background(settings, t, x0, y0);
  // A hidden layer is drawn with alpha 0 rather than skipped, so its surface is still made when
  // missing. Filtering starts when a stitch is under two screen pixels, that is below zoom 0.5.
  draw_layer(t.surfImageMainStitch, w, h, in.currentBuffers[kLayerMain], x0, y0, cell,
             t.imageToggleMainStitch ? 1 : 0, cell < 2, [&](rt::Surface s) {
               // A lifted selection leaves its place empty.
               if (!rt::buffer_exists(t.buffImageSelectMainStitch) || !t.imageSelectLifted) return;
               // The hole is cut only when the surface is filled. A surface that already exists
               // when the selection is lifted must be dropped for this code to run.
               rt::surface_set_target(s);
               draw_set_blend_mode(3);
               rectangle(t.imageSelectPrevStartX, t.imageSelectPrevStartY, t.imageSelectPrevEndX,
                         t.imageSelectPrevEndY, rt::c_black, false);
               draw_set_blend_mode(0);
               rt::surface_reset_target();
             });
  // Meets the edge of the layers when imageStretch is 4, the factor that cell is built from.
  rectangle(x0, y0, x0 + t.imageStretch * w * z, y0 + t.imageStretch * h * z, rt::c_black, true);
  if (t.imagePartialStitchWidth > 0 && t.imagePartialStitchHeight > 0)
    draw_layer(t.surfImagePartialStitch, t.imagePartialStitchWidth, t.imagePartialStitchHeight,
               in.currentBuffers[kLayerPartial], x0, y0, 2 * z, t.imageTogglePartialStitch ? 1 : 0, false);
  if (t.imageBackStitchWidth > 0 && t.imageBackStitchHeight > 0)
    draw_layer(t.surfImageBackStitch, t.imageBackStitchWidth, t.imageBackStitchHeight, in.currentBuffers[kLayerBack],
               x0, y0, 0.5 * z, t.imageToggleBackStitch ? 1 : 0, false);

  if (t.imageToggleCrop) {
    // The overlay is made in one frame and drawn from the next. A modal dialog hides it but does
    // not stop it being made.
    if (rt::surface_exists(t.surfImageCropBlackOverlay)) {
      if (!modal) rt::draw_surface_ext(t.surfImageCropBlackOverlay, x0, y0, cell, cell, 0, rt::c_white, 0.75);
    } else {
      make_crop_darkening(t);
    }
  }

  return place;
}

void image_draw_canvas_grid_and_frames(ImageTab& t, const UiTab& ui, const CanvasPlace& place, bool modal,
                                       const FrameInput& in) {
  const double x0 = place.x0, y0 = place.y0, z = place.zoom;
  const int w = place.width, h = place.height;
  const double cell = 4 * z;
  const double g = t.imageGridCellSize;
  // Lines are g * cell = 4 * g * z pixels apart, so the test drops a grid with gaps of four pixels
  // or less. With g = 10, zoom 0.2 gives 8 pixels and is drawn. The g >= 1 test also guards the
  // division below.
  if (ui.toggleGrid && g * z > 1 && g >= 1) {
    // Incomplete blocks are cut off: 25 stitches with g = 10 give cols = 2 and lines at 0, 10 and
    // 20. The far edge is then left to the chart's outline.
    const int cols = static_cast<int>(w / g), rows = static_cast<int>(h / g);
    for (int i = 0; i <= cols; ++i) {
      const double x = x0 + g * i * cell;
      rt::draw_line_width_colour(x, y0, x, y0 + h * cell, 1, rt::c_black, rt::c_black);
    }
    for (int i = 0; i <= rows; ++i) {
      const double y = y0 + g * i * cell;
      rt::draw_line_colour(x0, y, x0 + w * cell, y, rt::c_black, rt::c_black);
    }
  }

  // A corner of -1 means no crop has been set, so there is nothing to frame.
  if (t.imageToggleCrop && rt::surface_exists(t.surfImageCropBlackOverlay) && t.imageCropStartX != -1 &&
      t.imageCropStartY != -1 && !modal) {
    // The corners may come in either order, hence min and max, and the end stitch is included by
    // the + 1. Start 7 and end 3 with a cell of 8 give 24 to 64 from x0, which is stitches 3 to 7.
    rectangle(rt::floor(rt::min(t.imageCropStartX, t.imageCropEndX) * cell + x0),
              rt::floor(rt::min(t.imageCropStartY, t.imageCropEndY) * cell + y0),
              rt::floor((rt::max(t.imageCropStartX, t.imageCropEndX) + 1) * cell + x0),
              rt::floor((rt::max(t.imageCropStartY, t.imageCropEndY) + 1) * cell + y0), rt::c_red, true);
  }

  // Comes last so that the chart's frame lies over the grid lines and the crop outline.
  draw_chart_frame_at(t.surfImageChartFrame, x0, y0, z, w, h, in.paletteColor2);
}

}  // namespace tavrin
