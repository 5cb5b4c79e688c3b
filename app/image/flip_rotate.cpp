#include "image/flip_rotate.hpp"

#include <algorithm>
#include <cstring>

#include "image/layer_buffers.hpp"
#include "image/undo_history.hpp"
#include "image/view_fit.hpp"
#include "rt/debug.hpp"
#include "rt/gfx_surface.hpp"
#include "shell/controller.hpp"

namespace tavrin {

namespace {

// Pixels are R, G, B, A bytes; alpha is the top byte of the little-endian word.
inline uint32_t keep(uint32_t p) { return (p >> 24) == 0 ? 0u : p; }

// Turns are done in square tiles so that both sides stay in the cache.
constexpr int kTile = 64;

// The layer's surface, made again from the current step when it was lost (an
// empty layer when the step has none either).
bool ensure_surface(ImageTab& tab, Owned<rt::Surface>& s, int layer, int w, int h) {
  if (rt::surface_exists(s)) return rt::surface_get_width(s) == w && rt::surface_get_height(s) == h;
  const rt::Buffer raw = image_get_current_buffers(tab)[static_cast<size_t>(layer)];
  if (layer == kLayerMain && (raw.is_none() || rt::buffer_get_size(raw) != layer_bytes(w, h))) return false;
  s = rt::surface_create(w, h);
  if (!raw.is_none() && rt::buffer_get_size(raw) == layer_bytes(w, h)) rt::buffer_set_surface(raw, s, 0);
  return true;
}

// Replaces the surface with its transformed picture.
void transform_surface(Owned<rt::Surface>& s, LayerTransform t) {
  const int w = rt::surface_get_width(s), h = rt::surface_get_height(s);
  const bool turn = t == LayerTransform::RotateCw || t == LayerTransform::RotateCcw;
  const rt::Buffer src = rt::buffer_create(layer_bytes(w, h), rt::buffer_fixed, 1);
  const rt::Buffer dst = rt::buffer_create(layer_bytes(w, h), rt::buffer_fixed, 1);
  rt::buffer_get_surface(src, s, 0);
  transform_layer_pixels(static_cast<const uint32_t*>(rt::buffer_get_address(src)),
                         static_cast<uint32_t*>(rt::buffer_get_address(dst)), w, h, t);
  rt::buffer_mark_written(dst, 0, layer_bytes(w, h));
  s = rt::surface_create(turn ? h : w, turn ? w : h);
  rt::buffer_set_surface(dst, s, 0);
  rt::buffer_delete(src);
  rt::buffer_delete(dst);
}

// Transforms every layer the tab has; false when the main layer cannot be
// read.
bool transform_layers(ImageTab& tab, LayerTransform t) {
  const bool sub = tab.imagePartialStitchWidth != -1 && tab.imageBackStitchWidth != -1;
  if (!ensure_surface(tab, tab.surfImageMainStitch, kLayerMain, tab.imageMainStitchWidth, tab.imageMainStitchHeight))
    return false;
  if (sub && (!ensure_surface(tab, tab.surfImagePartialStitch, kLayerPartial, tab.imagePartialStitchWidth,
                              tab.imagePartialStitchHeight) ||
              !ensure_surface(tab, tab.surfImageBackStitch, kLayerBack, tab.imageBackStitchWidth,
                              tab.imageBackStitchHeight)))
    return false;
  transform_surface(tab.surfImageMainStitch, t);
  if (sub) {
    transform_surface(tab.surfImagePartialStitch, t);
    transform_surface(tab.surfImageBackStitch, t);
  }
  return true;
}

}  // namespace

void transform_layer_pixels(const uint32_t* src, uint32_t* dst, int w, int h, LayerTransform t) {
  const auto W = static_cast<size_t>(w), H = static_cast<size_t>(h);
  switch (t) {
    case LayerTransform::FlipX:
      for (size_t y = 0; y < H; ++y) {
        const uint32_t* row = src + y * W;
        uint32_t* out = dst + y * W;
        for (size_t x = 0; x < W; ++x) out[x] = keep(row[W - 1 - x]);
      }
      return;
    case LayerTransform::FlipY:
      for (size_t y = 0; y < H; ++y) {
        const uint32_t* row = src + (H - 1 - y) * W;
        uint32_t* out = dst + y * W;
        for (size_t x = 0; x < W; ++x) out[x] = keep(row[x]);
      }
      return;
    case LayerTransform::RotateCw:
    case LayerTransform::RotateCcw: {
      // New layer H wide and W high; new (X, Y) is old (Y, H-1-X) clockwise,
      // old (W-1-Y, X) counter-clockwise. Walk the old picture tile by tile.
      const bool cw = t == LayerTransform::RotateCw;
      for (size_t ty = 0; ty < H; ty += kTile)
        for (size_t tx = 0; tx < W; tx += kTile) {
          const size_t ye = std::min(H, ty + kTile), xe = std::min(W, tx + kTile);
          for (size_t y = ty; y < ye; ++y)
            for (size_t x = tx; x < xe; ++x) {
              const size_t nx = cw ? H - 1 - y : y;
              const size_t ny = cw ? x : W - 1 - x;
              dst[ny * H + nx] = keep(src[y * W + x]);
            }
        }
      return;
    }
  }
}

void image_flip(Controller& c, bool vertical) {
  ImageTab& tab = c.image[c.projectState.tabIndex];
  if (!transform_layers(tab, vertical ? LayerTransform::FlipY : LayerTransform::FlipX)) {
    rt::show_debug_message("image_flip: the layers cannot be read, chart not flipped");
    return;
  }
  image_add_buffer_to_undo_redo_list(c);
}

void image_rotate(Controller& c, bool counterClockwise) {
  ImageTab& tab = c.image[c.projectState.tabIndex];
  if (!transform_layers(tab, counterClockwise ? LayerTransform::RotateCcw : LayerTransform::RotateCw)) {
    rt::show_debug_message("image_rotate: the layers cannot be read, chart not rotated");
    return;
  }
  tab.surfImageBackgroundStitch.reset();
  tab.buffImageBackgroundStitch.reset();
  std::swap(tab.imageMainStitchWidth, tab.imageMainStitchHeight);
  if (tab.imagePartialStitchWidth != -1 && tab.imageBackStitchWidth != -1) {
    std::swap(tab.imagePartialStitchWidth, tab.imagePartialStitchHeight);
    std::swap(tab.imageBackStitchWidth, tab.imageBackStitchHeight);
  }
  tab.imageSetInitialZoomVal = true;
  image_reset_view(c);
  image_add_buffer_to_undo_redo_list(c);
}

}  // namespace tavrin
