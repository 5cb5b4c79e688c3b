// The Resize Canvas preview: the chart placed on the new canvas, cut or
// padded to it and moved with the right button, rendered into the working
// copies that the panel's Apply writes into the layers.
#include <algorithm>
#include <cmath>

#include "image/tab/blocks.hpp"
#include "image/tab/previews/working_copies.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "ui/cursor.hpp"

namespace tavrin {

namespace {

// Turns a right-button drag into a pan measured in stitches, reduces it to a whole-stitch offset,
// and renders the layers at that offset into the intermediate surfaces. The pan is updated and
// clamped first, then the fabric is matched to the canvas, and the copies are rendered again when
// one is missing, has the wrong size or the offset moved. The pan and the copies live in the tab,
// so between changes a frame just draws what is there.
constexpr int kPanCursor = 11;
constexpr int kScale[3] = {1, 2, 8};

}  // namespace

// With W 100 and NW 60 the centred offset is -20; a pan of 7.8 counts as 7 and gives -13, within
// the limits -99 and 59. Sizes of at least 1 keep the lower limit from passing the upper one,
// which std::clamp requires.
std::array<double, 2> resize_canvas_offset(double panX, double panY, double W, double H, double NW, double NH) {
  const double ox = std::floor((NW - W) * 0.5), oy = std::floor((NH - H) * 0.5);
  return {std::clamp(std::floor(panX) + ox, 1 - W, NW - 1), std::clamp(std::floor(panY) + oy, 1 - H, NH - 1)};
}

void image_preview_resize_canvas(ImageTab& t, FrameInput& in) {
  const double W = t.imageMainStitchWidth, H = t.imageMainStitchHeight;
  const double NW = t.imageResizeCanvasStitchWidth, NH = t.imageResizeCanvasStitchHeight;
  if (W < 1 || H < 1 || NW < 1 || NH < 1 || !(t.imageZoomVal > 0)) return;
  const double X0 = t.imageMainStitchTopLeftX, Y0 = t.imageMainStitchTopLeftY, cell = 4 * t.imageZoomVal;
  const double pw = NW * cell, ph = NH * cell;
  const double ox = std::floor((NW - W) * 0.5), oy = std::floor((NH - H) * 0.5);
  const auto before = resize_canvas_offset(t.imageResizeCanvasPanX, t.imageResizeCanvasPanY, W, H, NW, NH);
  const double mx = rt::mouse_x(), my = rt::mouse_y();

  if (in.mouseRightPressed && rt::point_in_rectangle(mx, my, X0, Y0, X0 + pw, Y0 + ph) && !in.mouseOverPanel) {
    t.imageResizeCanvasPanLatched = true;
    t.imageResizeCanvasPanMouseX = mx;
    t.imageResizeCanvasPanMouseY = my;
  }
  if (t.imageResizeCanvasPanLatched) {
    if (in.mouseRight) {
      // The pan keeps fractions, so slow drags add up: at zoom 2 a cell is 8 pixels, and two moves
      // of 4 pixels make one stitch. Storing the mouse position afterwards makes the next step
      // count from here.
      t.imageResizeCanvasPanX += (mx - t.imageResizeCanvasPanMouseX) / cell;
      t.imageResizeCanvasPanY += (my - t.imageResizeCanvasPanMouseY) / cell;
      t.imageResizeCanvasPanMouseX = mx;
      t.imageResizeCanvasPanMouseY = my;
      change_cursor(kPanCursor);
    } else {
      t.imageResizeCanvasPanLatched = false;
    }
  }
  // Without this limit a drag past the edge would pile up hidden distance that has to be dragged
  // back before the chart moves again.
  t.imageResizeCanvasPanX = std::clamp(t.imageResizeCanvasPanX, 1 - W - ox, NW - 1 - ox);
  t.imageResizeCanvasPanY = std::clamp(t.imageResizeCanvasPanY, 1 - H - oy, NH - 1 - oy);
  const auto off = resize_canvas_offset(t.imageResizeCanvasPanX, t.imageResizeCanvasPanY, W, H, NW, NH);

  const int bw = static_cast<int>(2 * NW), bh = static_cast<int>(2 * NH);
  if (rt::surface_exists(t.surfImageBackgroundStitch) &&
      (rt::surface_get_width(t.surfImageBackgroundStitch) != bw ||
       rt::surface_get_height(t.surfImageBackgroundStitch) != bh)) {
    // The pixel copy goes together with the surface, so that make_fabric has no bytes of the old
    // canvas size to fill from.
    t.surfImageBackgroundStitch.reset();
    t.buffImageBackgroundStitch.reset();
  }
  draw_fabric(t, bw, bh, X0, Y0, cell / 2, cell / 2);

  const int n = t.imagePartialStitchWidth > 0 && NW <= kMaxSubLayerStitches && NH <= kMaxSubLayerStitches ? 3 : 1;
  for (int k = n; k < 3; ++k) t.surfImageIntermediateStitch[static_cast<size_t>(k)].reset();
  auto fits = [&](int k) {
    const rt::Surface s = t.surfImageIntermediateStitch[static_cast<size_t>(k)];
    return rt::surface_exists(s) && rt::surface_get_width(s) == kScale[k] * NW &&
           rt::surface_get_height(s) == kScale[k] * NH;
  };
  bool ready = true;
  for (int k = 0; k < n; ++k) ready = ready && fits(k);
  // A pan from 7.2 to 7.8 leaves the offset alone and costs no rendering; crossing to 8 renders
  // the copies again.
  if (!ready || off != before) {
    bool layers = true;
    for (int k = 0; k < n; ++k) layers = layers && rt::surface_exists(layer_surface(t, k));
    if (layers) {
      for (int k = 0; k < n; ++k) {
        auto& copy = t.surfImageIntermediateStitch[static_cast<size_t>(k)];
        if (!fits(k)) copy = rt::surface_create(static_cast<int>(kScale[k] * NW), static_cast<int>(kScale[k] * NH));
        rt::surface_set_target(copy);
        // A reused surface still shows the chart at its former offset, and the padding has to be
        // transparent for the fabric to show through.
        rt::draw_clear_alpha(rt::c_black, 0);
        // The offset is in stitches, so it grows with the layer's resolution: 5 stitches are 5, 10
        // and 40 pixels. What lands outside the copy is cut off.
        rt::draw_surface(layer_surface(t, k), kScale[k] * off[0], kScale[k] * off[1]);
        rt::surface_reset_target();
      }
      ready = true;
    } else {
      restore_lost_layers(t, in.currentBuffers);
    }
  }
  if (ready) draw_working_copies(t, n);
  draw_dimension_frame(X0, Y0, pw, ph, std::floor(NW), NH, in.paletteColor3);
}

}  // namespace tavrin
