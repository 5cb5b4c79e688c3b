// The Brightness, Sharpen and Saturation preview: working copies of the
// layers adjusted at the slider's strength, computed when missing.
#include <algorithm>

#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/previews/working_copies.hpp"
#include "lib/spinner.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "lib/program_state.hpp"

namespace tavrin {

namespace {

ImageAdjustment adjustment_of(const ImageTab& t) {
  if (t.imageToggleBrightness) return ImageAdjustment::brightness;
  if (t.imageToggleSharpen) return ImageAdjustment::sharpness;
  return ImageAdjustment::saturation;
}

// Adjusts copies of the n layers and counts the result's colours. Each layer
// is copied once into its working copy, which is adjusted and counted where
// its pixels lie; no pixel copy is kept.
void compute(LibraryState& lib, ImageTab& t, int n) {
  LoadingWheelScope wheel(lib);
  const ImageAdjustment kind = adjustment_of(t);
  std::array<LayerPixels, 3> counted;
  for (int k = 0; k < 3; ++k) {
    const size_t i = static_cast<size_t>(k);
    t.buffImageIntermediateStitch[i].reset();
    if (k >= n) {
      t.surfImageIntermediateStitch[i].reset();
      continue;
    }
    const auto [w, h] = layer_size(t, k);
    const rt::Surface copy = take_working_copy(t, k, w, h);
    // A layer of another size gives what of it fits the copy.
    rt::surface_copy(copy, 0, 0, layer_surface(t, k));
    const rt::SurfacePixels px = rt::surface_pixels(copy);
    image_adjust_pixels(kind, px.data, w, h, t.imageSliderVal);
    counted[i] = {px.data, px.size_bytes()};
  }
  image_count_unique_colors(t, counted);
}

}  // namespace

void image_preview_adjustments(ImageTab& t, LibraryState& lib, FrameInput& in) {
  working_copies_preview(t, in, [&](int n) { compute(lib, t, n); });
}

}  // namespace tavrin
