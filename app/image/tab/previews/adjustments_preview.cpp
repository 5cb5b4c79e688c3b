// The Brightness, Sharpen and Saturation preview: working copies of the
// layers adjusted at the slider's strength, computed when missing.
#include <algorithm>

#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/previews/working_copies.hpp"
#include "lib/spinner.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "shell/controller.hpp"

namespace tavrin {

namespace {

ImageAdjustment adjustment_of(const ImageTab& t) {
  if (t.imageToggleBrightness) return ImageAdjustment::brightness;
  if (t.imageToggleSharpen) return ImageAdjustment::sharpness;
  return ImageAdjustment::saturation;
}

// Adjusts copies of the n layers and counts the result's colours. Each layer
// is copied once into its pixel buffer, adjusted there and copied once into
// the working surface; the buffers serve as the count's and are kept for the
// next preview.
void compute(Controller& c, ImageTab& t, int n) {
  LoadingWheelScope wheel(c.lib);
  const ImageAdjustment kind = adjustment_of(t);
  LayerBuffers counted{rt::Buffer::none(), rt::Buffer::none(), rt::Buffer::none()};
  for (int k = 0; k < 3; ++k) {
    const size_t i = static_cast<size_t>(k);
    if (k >= n) {
      t.surfImageIntermediateStitch[i].reset();
      t.buffImageIntermediateStitch[i].reset();
      continue;
    }
    const auto [w, h] = layer_size(t, k);
    const rt::Surface copy = take_working_copy(t, k, w, h);
    Owned<rt::Buffer>& pixels = t.buffImageIntermediateStitch[i];
    if (!rt::buffer_exists(pixels) || rt::buffer_get_size(pixels) != layer_bytes(w, h))
      pixels = rt::buffer_create(layer_bytes(w, h), rt::buffer_fixed, 1);
    const rt::Surface layer = layer_surface(t, k);
    if (rt::surface_exists(layer) && rt::surface_get_width(layer) == w && rt::surface_get_height(layer) == h) {
      rt::buffer_get_surface(pixels, layer, 0);
    } else {  // a layer of another size: what of it fits the copy
      rt::surface_copy(copy, 0, 0, layer);
      rt::buffer_get_surface(pixels, copy, 0);
    }
    image_adjust_pixels(kind, rt::buffer_get_address(pixels), w, h, t.imageSliderVal);
    rt::buffer_set_surface(pixels, copy, 0);
    counted[i] = pixels;
  }
  image_count_unique_colors(c, counted);
}

}  // namespace

void image_preview_adjustments(Controller& c, FrameInput& in) {
  working_copies_preview(c, in, [&](int n) { compute(c, c.image[c.projectState.tabIndex], n); });
}

}  // namespace tavrin
