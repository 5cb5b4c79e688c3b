// The Edit Colors undo history. A step holds its layers compressed; the
// current step's layers also stay uncompressed as the intermediate layers'
// pixel copies, which double as the preview's cache.
#include "palette/edit_colors_history.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "image/layer_buffers.hpp"
#include "lib/buffers.hpp"
#include "palette/palette_tab.hpp"
#include "rt/debug.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

// The tab's current size of each layer.
std::array<std::array<int, 2>, 3> layer_sizes(const ImageTab& tab) {
  return {{{tab.imageMainStitchWidth, tab.imageMainStitchHeight},
           {tab.imagePartialStitchWidth, tab.imagePartialStitchHeight},
           {tab.imageBackStitchWidth, tab.imageBackStitchHeight}}};
}

std::vector<SavedPaletteRow> save_palette(rt::DsList list) {
  std::vector<SavedPaletteRow> rows;
  if (list.is_none() || !rt::ds_exists(list)) return rows;
  for (int64_t k = 0; k < rt::ds_list_size(list); ++k) {
    const rt::Value v = rt::ds_list_find_value(list, k);
    if (!rt::is_map(v)) continue;
    const rt::DsMap m = rt::as_map(v);
    SavedPaletteRow row;
    const rt::Value colour = rt::ds_map_find_value(m, "color");
    const rt::Value name = rt::ds_map_find_value(m, "name");
    row.color = rt::is_number(colour) ? rt::as_number(colour) : 0;
    row.name = rt::is_string(name) ? rt::as_string(name) : "";
    row.modified = rt::ds_map_find_value(m, "modified");
    row.subText = rt::ds_map_find_value(m, "subText");
    rows.push_back(std::move(row));
  }
  return rows;
}

void restore_palette(rt::DsList list, const std::vector<SavedPaletteRow>& rows) {
  palette_list_clear(list);
  for (const SavedPaletteRow& row : rows) {
    rt::DsMap m = rt::ds_map_create();
    rt::ds_map_set(m, "color", row.color);
    rt::ds_map_set(m, "name", row.name);
    rt::ds_map_set(m, "modified", row.modified);
    rt::ds_map_set(m, "subText", rt::is_string(row.subText) ? row.subText : rt::Value(std::string()));
    rt::ds_list_add_map(list, m);
  }
}

// The frame size layer i most likely compresses to: its frame in the last
// step when that step has the layer at this size, else what the layer's
// non-zero blocks give (an empty layer's frame is tiny). The outputs are then
// made about that size instead of the raw size, whose fresh pages would cost
// more than the compression itself.
int64_t likely_frame_bytes(const PaletteTab& pal, size_t i, const LayerPixels& layer) {
  const auto& list = pal.listImageEditColorsUndoRedo;
  if (!list.empty()) {
    const rt::Buffer last = list.back().buffs[i].get();
    if (!last.is_none() && frame_raw_bytes(last) == layer.bytes) return rt::buffer_get_size(last);
  }
  return std::max<int64_t>(1, nonzero_block_bytes(layer.data, layer.bytes) / 2);
}

// Records the step from the pixel copies, refreshed from the surfaces first
// with `refresh` (a copy missing or of the wrong size always is).
void add_step(ImageTab& tab, PaletteTab& pal, const ColourPickerState& picker, bool refresh) {
  // The pixel copies are what gets compressed; a copy of the right size is
  // reused. A layer without a surface goes as none and keeps its copy.
  std::array<LayerPixels, 3> inputs{};
  std::array<int64_t, 3> likely{};
  for (size_t i = 0; i < 3; ++i) {
    const rt::Surface s = tab.surfImageIntermediateStitch[i];
    if (!rt::surface_exists(s)) continue;
    const int64_t n = layer_bytes(rt::surface_get_width(s), rt::surface_get_height(s));
    Owned<rt::Buffer>& copy = tab.buffImageIntermediateStitch[i];
    const bool fits = rt::buffer_exists(copy) && rt::buffer_get_size(copy) == n;
    if (!fits) copy = rt::buffer_create(n, rt::buffer_fixed, 1);
    if (refresh || !fits) rt::buffer_get_surface(copy, s, 0);
    inputs[i] = {rt::buffer_get_read_address(copy), n};
    likely[i] = likely_frame_bytes(pal, i, inputs[i]);
  }

  auto packed = image_compress_layer_pixels(inputs, likely);
  if (!packed || (*packed)[kLayerMain].is_none()) {
    if (packed)
      for (rt::Buffer b : *packed) delete_buffer(b);
    rt::show_debug_message("Edit Colors: compression failed, undo step not added");
    return;
  }

  EditColorsUndoEntry entry;
  for (size_t i = 0; i < 3; ++i) entry.buffs[i] = (*packed)[i];
  entry.slider_val = tab.imageSliderVal;
  entry.slider_x = tab.imageSliderCircleRelativeX;
  entry.use_dmc = tab.imageToggleEditColorsUseDmc;
  entry.allow_substitutes = tab.imageToggleEditColorsSubstituteWithStash;
  entry.my_stash_version = picker.myStashVersion;
  entry.centroids = save_palette(tab.listCentroids);

  // The step is made: only now do the redo steps go.
  auto& list = pal.listImageEditColorsUndoRedo;
  while (!list.empty() && pal.imageEditColorsUndoRedoIndex != static_cast<int>(list.size()) - 1) list.pop_back();
  list.push_back(std::move(entry));
  pal.imageEditColorsUndoRedoIndex = static_cast<int>(list.size()) - 1;
  if (pal.imageEditColorsUndoRedoIndex > kMaxEditColorsSteps - 1) {
    list.erase(list.begin());
    --pal.imageEditColorsUndoRedoIndex;
  }
}

}  // namespace

void image_edit_colors_add_to_undo_redo_list(ImageTab& tab, PaletteTab& pal,
                                             const ColourPickerState& picker) {
  add_step(tab, pal, picker, true);
}

void image_edit_colors_add_step_from_pixel_copies(ImageTab& tab, PaletteTab& pal,
                                                  const ColourPickerState& picker) {
  add_step(tab, pal, picker, false);
}

void image_edit_colors_clear_undo_redo(PaletteTab& pal) {
  pal.listImageEditColorsUndoRedo.clear();
  pal.imageEditColorsUndoRedoIndex = -1;
}

void image_edit_colors_undo_redo_changes(ImageTab& tab, PaletteTab& pal, bool forward) {
  auto& list = pal.listImageEditColorsUndoRedo;
  if (list.empty()) return;
  const int index = pal.imageEditColorsUndoRedoIndex, last = static_cast<int>(list.size()) - 1;
  int target = index;
  if (forward && index < last) target = index + 1;
  if (!forward && index > 0) target = index - 1;
  if (target == index || target < 0 || target > last) return;

  const EditColorsUndoEntry& entry = list[static_cast<size_t>(target)];
  auto raw = image_decompress_compress_buffers({entry.buffs[0], entry.buffs[1], entry.buffs[2]}, false);
  if (!raw || (*raw)[kLayerMain].is_none()) {
    if (raw)
      for (rt::Buffer b : *raw) delete_buffer(b);
    rt::show_debug_message("Edit Colors: decompress failed, undo / redo skipped");
    return;
  }
  pal.imageEditColorsUndoRedoIndex = target;

  const auto sizes = layer_sizes(tab);
  for (size_t i = 0; i < 3; ++i) {
    Owned<rt::Buffer> layer = (*raw)[i];
    const int w = sizes[i][0], h = sizes[i][1];
    // A layer that is not of the layer's present size is never drawn into a
    // surface: that intermediate layer stays as it was.
    if (!layer.is_none() && rt::buffer_get_size(layer) != layer_bytes(w, h)) {
      rt::show_debug_message("Edit Colors: step layer " + std::to_string(i) + " is not of the layer's size, skipped");
      continue;
    }
    tab.surfImageIntermediateStitch[i].reset();
    tab.buffImageIntermediateStitch[i].reset();
    if (layer.is_none()) continue;
    tab.surfImageIntermediateStitch[i] = rt::surface_create(w, h);
    rt::buffer_set_surface(layer, tab.surfImageIntermediateStitch[i], 0);
    tab.buffImageIntermediateStitch[i] = layer.release();
  }

  restore_palette(palette_list(tab), entry.centroids);

  tab.imageStartingSliderVal = tab.imageSliderVal;
  tab.imageSliderVal = entry.slider_val;
  tab.imageSliderCircleRelativeX = entry.slider_x;
  tab.imageToggleEditColorsUseDmc = entry.use_dmc;
  tab.imageToggleEditColorsSubstituteWithStash = entry.allow_substitutes.value_or(false);
}

bool edit_colors_can_undo(const PaletteTab& tab) { return tab.imageEditColorsUndoRedoIndex > 0; }

bool edit_colors_can_redo(const PaletteTab& tab) {
  return tab.imageEditColorsUndoRedoIndex < static_cast<int>(tab.listImageEditColorsUndoRedo.size()) - 1;
}

}  // namespace tavrin
