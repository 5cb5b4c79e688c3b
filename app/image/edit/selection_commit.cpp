// Putting a floating rectangular selection down into the layers.
#include <string>

#include "image/edit/image_tools.hpp"
#include "image/edit/piece_layers.hpp"
#include "image/undo_history.hpp"
#include "rt/debug.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

void image_draw_select_surfaces_to_main_surface(ImageTab& t, bool reset) {
  bool committed = false;
  for (int i = 0; i < 3; ++i) {
    SelectPiece p = select_pieces(t)[static_cast<size_t>(i)];
    if (!rt::buffer_exists(*p.buffer)) continue;
    const double w = *p.width, h = *p.height;
    const bool fits = w >= 1 && h >= 1 && w <= rt::kSurfaceMaxSide && h <= rt::kSurfaceMaxSide &&
                      rt::buffer_get_size(*p.buffer) == static_cast<int64_t>(w) * static_cast<int64_t>(h) * 4;
    if (!fits) {
      // A piece whose buffer disagrees with its stored size cannot be drawn:
      // it is dropped and the layer keeps what it holds.
      rt::show_debug_message("image_draw_select_surfaces_to_main_surface: layer " + std::to_string(i) +
                             " piece is " + std::to_string(rt::buffer_get_size(*p.buffer)) +
                             " bytes but stored size is " + std::to_string(static_cast<int64_t>(w)) + " x " +
                             std::to_string(static_cast<int64_t>(h)) + " -- layer skipped");
      p.surface->reset();
      p.buffer->reset();
      continue;
    }
    if (!rt::surface_exists(*p.surface)) {
      *p.surface = rt::surface_create(static_cast<int>(w), static_cast<int>(h));
      rt::buffer_set_surface(*p.buffer, *p.surface, 0);
    }
    if (rt::surface_exists(p.layer)) {
      // Normal alpha blending: opaque piece pixels replace, empty ones keep
      // what lies below.
      const int blend = rt::gpu_get_blendmode();
      rt::gpu_set_blendmode(rt::bm_normal);
      rt::surface_set_target(p.layer);
      rt::draw_surface(*p.surface, p.scale * t.imageSelectStartX, p.scale * t.imageSelectStartY);
      rt::surface_reset_target();
      rt::gpu_set_blendmode(blend);
    }
    p.surface->reset();
    p.buffer->reset();
    committed = true;
  }
  if (reset) {
    t.imageSelectState = SelectState::Empty;
    t.imageSelectStartX = t.imageSelectStartY = -1;
  }
  if (committed) image_add_buffer_to_undo_redo_list(t);
}

}  // namespace tavrin
