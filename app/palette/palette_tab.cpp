/*
 * Resets the undo record and keeps the palette list, whose clearing goes through the single-entry
 * delete so that each entry's map is destroyed with its slot.
 */
#include "palette/palette_tab.hpp"

#include "rt/ds.hpp"

namespace tavrin {

void reset_palette_tab(PaletteTab& tab) { tab = PaletteTab{}; }

rt::DsList palette_list(ImageTab& tab) {
  if (!rt::ds_exists(tab.listCentroids.get())) tab.listCentroids = rt::ds_list_create();
  return tab.listCentroids;
}

void palette_list_delete(rt::DsList list, int64_t pos) {
  const rt::Value v = rt::ds_list_find_value(list, pos);
  if (rt::is_map(v) && rt::ds_exists(rt::as_map(v))) rt::ds_map_destroy(rt::as_map(v));
  rt::ds_list_delete(list, pos);
}

void palette_list_clear(rt::DsList list) {
  while (!rt::ds_list_empty(list)) palette_list_delete(list, 0);
}

const EditColorsUndoEntry* edit_colors_current_step(const PaletteTab& tab) {
  const int i = tab.imageEditColorsUndoRedoIndex;
  // A fresh record's -1 and an index past the end both give null instead of reading outside the
  // list.
  if (i < 0 || i >= static_cast<int>(tab.listImageEditColorsUndoRedo.size())) return nullptr;
  return &tab.listImageEditColorsUndoRedo[static_cast<size_t>(i)];
}

}  // namespace tavrin
