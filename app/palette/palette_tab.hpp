#pragma once
// The palette's per-tab record: the Edit Colors undo history with its index,
// reset together with the image tab; and the helpers of the Edit Colors
// palette list, which is the image tab's (listCentroids).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/image_state.hpp"
#include "lib/owned.hpp"
#include "rt/value.hpp"

namespace tavrin {

// The Edit Colors history keeps at most this many steps.
inline constexpr int kMaxEditColorsSteps = 20;

// One palette row as a step saves it: the entry's "color", "name", "modified"
// and "subText" (undefined when the entry had none).
struct SavedPaletteRow {
  double color = 0;
  std::string name;
  rt::Value modified;
  rt::Value subText;
};

// One step of the Edit Colors history: the panel settings it was made with,
// the palette, and the three intermediate layers compressed (none for a layer
// that had no intermediate surface).
struct EditColorsUndoEntry {
  double slider_val = 0;
  double slider_x = 0;
  bool use_dmc = false;
  std::optional<bool> allow_substitutes;  // a step without it restores the option as off
  double my_stash_version = 0;
  std::vector<SavedPaletteRow> centroids;
  std::array<Owned<rt::Buffer>, 3> buffs;  // main_buff, part_buff, back_buff
};

struct PaletteTab {
  std::vector<EditColorsUndoEntry> listImageEditColorsUndoRedo;
  int imageEditColorsUndoRedoIndex = -1;
};

// Makes the record that of a fresh image tab: an empty history, index -1;
// frees what it held.
void reset_palette_tab(PaletteTab& tab);
// The image tab's Edit Colors palette (maps {"color", "name", "subText"},
// and "modified" once restored from a step, owned by the list), created
// empty when it does not exist.
rt::DsList palette_list(ImageTab& tab);
// Deletes entry pos of a palette list and destroys its map.
void palette_list_delete(rt::DsList list, int64_t pos);
// Deletes every entry of a palette list, destroying their maps.
void palette_list_clear(rt::DsList list);
// The current step of the history; null when there is none.
const EditColorsUndoEntry* edit_colors_current_step(const PaletteTab& tab);

}  // namespace tavrin
