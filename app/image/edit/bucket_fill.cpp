// The fill tool: the connected area under a click painted in one colour.
#include "ext/fill.hpp"
#include "image/edit/image_tools.hpp"
#include "image/undo_history.hpp"
#include "lib/buffers.hpp"
#include "rt/debug.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

void image_bucket_flood_fill(ImageTab& t, int layer, int w, int h, int x, int y, double colour) {
  const rt::Surface surface = layer == kLayerPartial ? t.surfImagePartialStitch.get()
                              : layer == kLayerBack  ? t.surfImageBackStitch.get()
                                                     : t.surfImageMainStitch.get();
  // The layer must be there at the size the caller gave; otherwise the fill
  // has no pixels to work on and fails like a bad seed.
  if (w < 1 || h < 1 || rt::surface_get_width(surface) != w || rt::surface_get_height(surface) != h ||
      !ext_flood_fill_color.bound()) {
    rt::show_debug_message("Flood fill failed (invalid start position or seed pixel not opaque).");
    return;
  }
  const auto value = static_cast<uint32_t>(static_cast<int64_t>(colour));
  rt::Buffer block = rt::buffer_create(TAVRIN_FILL_COLOR_SIZE, rt::buffer_fixed, 1);
  ext::write_flood_fill_color(block, {w, h, x, y, static_cast<uint8_t>(value & 0xFF),
                                      static_cast<uint8_t>((value >> 8) & 0xFF),
                                      static_cast<uint8_t>((value >> 16) & 0xFF)});
  rt::Buffer pixels = rt::buffer_create(int64_t{w} * h * 4, rt::buffer_fixed, 1);
  rt::buffer_get_surface(pixels, surface, 0);
  const double painted = ext_flood_fill_color(rt::buffer_get_address(block), rt::buffer_get_address(pixels));
  if (painted >= 0) {
    rt::buffer_set_surface(pixels, surface, 0);
    image_add_buffer_to_undo_redo_list(t);
  } else {
    rt::show_debug_message("Flood fill failed (invalid start position or seed pixel not opaque).");
  }
  delete_buffer(block);
  delete_buffer(pixels);
}

}  // namespace tavrin
