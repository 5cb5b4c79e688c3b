// Replace colour: the layer goes to ReplaceColor as a pixel copy, and comes
// back, with a new image undo step, only when pixels changed.
#include "palette/replace_color.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ext/colour.hpp"
#include "image/layer_buffers.hpp"
#include "image/undo_history.hpp"
#include "lib/spinner.hpp"
#include "rt/debug.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

// The layer surface of a selector (-1 and 0 the full-stitch layer); null for
// any other selector.
Owned<rt::Surface>* layer_surface(ImageTab& tab, int layer) {
  switch (layer) {
    case -1:
    case 0: return &tab.surfImageMainStitch;
    case 1: return &tab.surfImagePartialStitch;
    case 2: return &tab.surfImageBackStitch;
    default: return nullptr;
  }
}

// A lost layer surface made again from the current step's buffer of that
// layer; false when there is none of the layer's size.
bool ensure_layer_surface(ImageTab& tab, int layer, Owned<rt::Surface>& surface, int w, int h) {
  if (rt::surface_exists(surface)) return true;
  const rt::Buffer raw = image_get_current_buffers(tab)[static_cast<size_t>(std::max(layer, 0))];
  if (raw.is_none() || rt::buffer_get_size(raw) != layer_bytes(w, h)) return false;
  surface = rt::surface_create(w, h);
  rt::buffer_set_surface(raw, surface, 0);
  return true;
}

double call_replace_color(rt::Buffer params, rt::Buffer pixels) {
  if (!ext_replace_color.bound()) return -1;  // an unbound export is a failed call
  return ext_replace_color(rt::buffer_get_address(params), rt::buffer_get_address(pixels));
}

}  // namespace

void image_replace_color(ImageTab& tab, LibraryState& lib, double layer, double width, double height,
                         double x, double y, double colour) {
  const int sel = std::isfinite(layer) ? static_cast<int>(layer) : -2;
  Owned<rt::Surface>* surface = layer_surface(tab, sel);
  const int w = std::isfinite(width) && width >= 1 && width <= INT32_MAX ? static_cast<int>(width) : 0;
  const int h = std::isfinite(height) && height >= 1 && height <= INT32_MAX ? static_cast<int>(height) : 0;
  if (surface == nullptr || w == 0 || h == 0) {
    rt::show_debug_message("Failed to replace color (invalid position).");
    return;
  }
  if (!ensure_layer_surface(tab, sel, *surface, w, h)) {
    rt::show_debug_message("Replace color: layer surface lost and no layer buffer to rebuild it from");
    return;
  }
  if (rt::surface_get_width(*surface) != w || rt::surface_get_height(*surface) != h) {
    rt::show_debug_message("Replace color: layer surface is not of the layer's size");
    return;
  }

  loading_wheel_start(lib);
  const auto v = std::isfinite(colour) ? static_cast<uint32_t>(static_cast<int64_t>(std::fmod(colour, 16777216.0))) & 0xFFFFFF : 0u;
  ext::ReplaceColorArgs args;
  args.width = w;
  args.height = h;
  // Seeds beyond the s32 range are outside every layer: the library refuses them.
  auto seed = [](double s) {
    const double f = std::floor(s);
    return std::isfinite(f) && f >= INT32_MIN && f <= INT32_MAX ? static_cast<int32_t>(f) : INT32_MIN;
  };
  args.seedX = seed(x);
  args.seedY = seed(y);
  args.red = v & 0xFF;
  args.green = (v >> 8) & 0xFF;
  args.blue = (v >> 16) & 0xFF;
  args.transparentMode = sel == -1 || sel == 0;
  Owned<rt::Buffer> params = rt::buffer_create(TAVRIN_COLOUR_REPLACE_SIZE, rt::buffer_fixed, 1);
  ext::write_replace_color(params, args);
  Owned<rt::Buffer> pixels = rt::buffer_create(layer_bytes(w, h), rt::buffer_fixed, 1);
  rt::buffer_get_surface(pixels, *surface, 0);
  const double result = call_replace_color(params, pixels);
  loading_wheel_stop();

  if (result < 0) {
    rt::show_debug_message("Failed to replace color (invalid position).");
  } else if (result > 0) {
    rt::buffer_set_surface(pixels, *surface, 0);
    image_add_buffer_to_undo_redo_list(tab);
  }
}

}  // namespace tavrin
