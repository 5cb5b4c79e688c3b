// The magic wand (tool 6): a press on a stitch selects the connected region
// of its colour on the layer under the pointer; a press on the region lifts
// it and drags it; a press elsewhere puts it down.
#include <cmath>

#include "image/edit/image_tools.hpp"
#include "image/layer_mapping.hpp"
#include "image/tab/blocks.hpp"
#include "rt/buffer.hpp"
#include "rt/input.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"

namespace tavrin {

namespace {

constexpr int kWandCursor = 8, kWandMoveCursor = 11;

// The pointer's pixel on the region's layer.
std::array<double, 2> pointer_pixel(const ImageTab& t, const FrameInput& in) {
  const int layer = t.imageMagicWandSurfaceIndex;
  if (layer == kLayerPartial) {
    const LayerPoint q = image_translate_xy_to_partial_stitch_coordinates(t, rt::mouse_x(), rt::mouse_y(), false);
    return {q[0], q[1]};
  }
  if (layer == kLayerBack) {
    const LayerPoint b = image_translate_xy_to_back_stitch_coordinates(t, rt::mouse_x(), rt::mouse_y(), false);
    return {b[0], b[1]};
  }
  return {std::floor(in.mouseStitch[0]), std::floor(in.mouseStitch[1])};
}

bool over_region(const ImageTab& t, double px, double py) {
  const WandGrid* g = t.imageMagicWandGrid.get();
  if (g == nullptr) return false;
  const double gx = px - t.imageMagicWandTopLeftX, gy = py - t.imageMagicWandTopLeftY;
  if (gx < 0 || gy < 0 || gx >= g->width || gy >= g->height) return false;
  return g->at(static_cast<int>(gx), static_cast<int>(gy)) == 1;
}

}  // namespace

void image_tool_magic_wand(ImageRecords r, UiState& ui, FrameInput& in) {
  if (in.keyQ) return change_cursor(0);
  ImageTab& t = r.tab;
  const LayerHit u = image_determine_surface_to_draw(t, false);
  const auto outline = [&] { draw_rectangle_cursor_outline(u[3], u[4], u[3] + u[5], u[4] + u[5]); };
  const MagicWandState state = t.imageMagicWandState;
  if (state == MagicWandState::Empty) {
    if (!in.mouseLeftPressed) {
      outline();
      return change_cursor(kWandCursor);
    }
    // A press on nothing, or a refused region, ends this step only and
    // leaves the wand as it was.
    if (u[0] == -1) return;
    const double layer = t.imageMagicWandSurfaceIndex, ix = t.imageMagicWandInputX, iy = t.imageMagicWandInputY;
    if (!image_magic_wand_select_at(r, ui, static_cast<int>(u[0]), static_cast<int>(u[1]), static_cast<int>(u[2]))) {
      t.imageMagicWandSurfaceIndex = static_cast<int>(layer);
      t.imageMagicWandInputX = static_cast<int>(ix);
      t.imageMagicWandInputY = static_cast<int>(iy);
    }
    return;
  }
  const auto p = pointer_pixel(t, in);
  if (state == MagicWandState::Selected) {
    if (over_region(t, p[0], p[1])) {
      change_cursor(kWandMoveCursor);
      if (!in.mouseLeftPressed) return;
      t.imageMagicWandXOffset = p[0] - t.imageMagicWandTopLeftX;
      t.imageMagicWandYOffset = p[1] - t.imageMagicWandTopLeftY;
      if (!rt::buffer_exists(t.buffImageMagicWandBase)) image_magic_wand_lift(t, r.project, r.exports);
      t.imageMagicWandState = MagicWandState::Dragging;
      return;
    }
    if (in.mouseLeftPressed) image_draw_magic_wand_surface_to_main_surface(t);
    outline();
    return change_cursor(kWandCursor);
  }
  if (state == MagicWandState::Dragging) {
    change_cursor(kWandMoveCursor);
    if (in.mouseLeft) {
      // Not clamped: the region may leave its layer.
      t.imageMagicWandTopLeftX = static_cast<int>(p[0] - t.imageMagicWandXOffset);
      t.imageMagicWandTopLeftY = static_cast<int>(p[1] - t.imageMagicWandYOffset);
    } else {
      t.imageMagicWandState = MagicWandState::Selected;
    }
  }
}

}  // namespace tavrin
