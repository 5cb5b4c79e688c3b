// The Edit Colors preview: the layers reduced to the panel's palette, drawn
// from working copies. A preview of the current Edit Colors step's settings
// comes back from its pixel copies; any other is computed and recorded as a
// step. Working copies and pixel copies of the chart's size are reused, so a
// recompute copies pixels instead of making whole layers anew.
#include "image/layer_buffers.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/previews/working_copies.hpp"
#include "lib/spinner.hpp"
#include "palette/colour_reduction.hpp"
#include "palette/edit_colors_history.hpp"
#include "palette/palette_apply.hpp"
#include "palette/palette_tab.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "colorpicker/colour_picker_state.hpp"
#include "lib/program_state.hpp"
#include "ui/o_slider_button.hpp"

namespace tavrin {

namespace {

bool matches_current_step(const PaletteTab& palette, const ColourPickerState& picker, const ImageTab& t) {
  const EditColorsUndoEntry* step = edit_colors_current_step(palette);
  return step != nullptr && step->slider_val == t.imageSliderVal && step->use_dmc == t.imageToggleEditColorsUseDmc &&
         step->allow_substitutes.value_or(false) == t.imageToggleEditColorsSubstituteWithStash &&
         step->my_stash_version == picker.myStashVersion;
}

void restore(ImageTab& t) {
  drop_working_copies(t);
  for (int k = 0; k < 3; ++k) {
    const auto [w, h] = layer_size(t, k);
    const rt::Buffer pixels = t.buffImageIntermediateStitch[static_cast<size_t>(k)];
    if (w < 1 || h < 1 || !rt::buffer_exists(pixels) || rt::buffer_get_size(pixels) != int64_t{w} * h * 4) continue;
    buffer_set_surface_changes(pixels, take_working_copy(t, k, w, h));
  }
}

// Each layer is read straight into its working copy's pixel copy (reused
// when of the layer's size), reduced there and written once into the working
// copy; pruning and the step read the pixel copies as they are. A layer
// surface not of its recorded size goes through its working copy, as the
// copy shows it.
void compute(PaletteTab& palette, const ColourPickerState& picker, ImageTab& t, int n) {
  drop_working_copies(t);
  auto read_layers = [&] {
    for (int k = 0; k < n; ++k) {
      const auto [w, h] = layer_size(t, k);
      const rt::Surface copy = take_working_copy(t, k, w, h);
      const rt::Surface layer = layer_surface(t, k);
      Owned<rt::Buffer>& pixels = t.buffImageIntermediateStitch[static_cast<size_t>(k)];
      if (!rt::buffer_exists(pixels) || rt::buffer_get_size(pixels) != layer_bytes(w, h))
        pixels = rt::buffer_create(layer_bytes(w, h), rt::buffer_fixed, 1);
      if (rt::surface_get_width(layer) == w && rt::surface_get_height(layer) == h) {
        buffer_get_surface_changes(pixels, layer);
      } else {
        rt::surface_copy(copy, 0, 0, layer);
        rt::buffer_get_surface(pixels, copy, 0);
      }
    }
  };
  read_layers();
  if (!image_generate_centroids_in_pixel_copies(t, picker, t.imageSliderVal, t.imageToggleEditColorsUseDmc,
                                                t.imageToggleEditColorsSubstituteWithStash)) {
    // Unreduced: the working copies show the layers and the pixel copies
    // hold them again.
    read_layers();
    for (int k = 0; k < n; ++k) {
      const size_t i = static_cast<size_t>(k);
      buffer_set_surface_changes(t.buffImageIntermediateStitch[i], t.surfImageIntermediateStitch[i]);
    }
  }
  image_prune_centroids_to_pixel_copies(t);
  scroll_left_pane_list_to_top();
  image_edit_colors_add_step_from_pixel_copies(t, palette, picker);
}

}  // namespace

void image_preview_edit_colors(ImageTab& t, PaletteTab& palette, const ColourPickerState& picker, LibraryState& lib,
                               FrameInput& in) {
  working_copies_preview(t, in, [&](int n) {
    LoadingWheelScope wheel(lib);
    if (matches_current_step(palette, picker, t))
      restore(t);
    else
      compute(palette, picker, t, n);
  });
}

}  // namespace tavrin
