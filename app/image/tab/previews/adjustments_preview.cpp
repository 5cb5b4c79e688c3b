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

using Adjust = void (*)(rt::Surface, double);

Adjust adjustment_of(const ImageTab& t) {
  if (t.imageToggleBrightness) return image_adjust_brightness;
  if (t.imageToggleSharpen) return image_adjust_sharpen;
  return image_adjust_saturation;
}

// Adjusts copies of the n layers and counts the result's colours. The pixel
// copies serve as the count's buffers and are kept for the next preview.
void compute(Controller& c, ImageTab& t, int n) {
  LoadingWheelScope wheel(c.lib);
  const Adjust adjust = adjustment_of(t);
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
    rt::surface_copy(copy, 0, 0, layer_surface(t, k));
    adjust(copy, t.imageSliderVal);
    Owned<rt::Buffer>& pixels = t.buffImageIntermediateStitch[i];
    if (!rt::buffer_exists(pixels) || rt::buffer_get_size(pixels) != layer_bytes(w, h))
      pixels = rt::buffer_create(layer_bytes(w, h), rt::buffer_fixed, 1);
    rt::buffer_get_surface(pixels, copy, 0);
    counted[i] = pixels;
  }
  image_count_unique_colors(c, counted);
}

}  // namespace

void image_preview_adjustments(Controller& c, FrameInput& in) {
  working_copies_preview(c, in, [&](int n) { compute(c, c.image[c.projectState.tabIndex], n); });
}

}  // namespace tavrin
