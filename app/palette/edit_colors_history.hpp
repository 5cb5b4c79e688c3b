#pragma once
// The Edit Colors undo history of the active tab: each palette result the
// panel reaches is a step (settings, palette, compressed intermediate layers).
#include "colorpicker/colour_picker_state.hpp"
#include "image/image_state.hpp"
#include "palette/palette_tab.hpp"

namespace tavrin {

// Records the intermediate layers, the palette list and the panel settings
// as a new current step, after the current one; the redo steps go once the
// step is made. At most 20 steps, the oldest dropped first. A failed
// compression adds nothing and changes nothing ("Edit Colors: compression
// failed, undo step not added").
void image_edit_colors_add_to_undo_redo_list(ImageTab& tab, PaletteTab& pal, const ColourPickerState& picker);
// The same step from the pixel copies as they are, for a caller whose copies
// already hold the surfaces' pixels (a copy missing or not of its surface's
// size is still read from the surface).
void image_edit_colors_add_step_from_pixel_copies(ImageTab& tab, PaletteTab& pal,
                                                  const ColourPickerState& picker);
// Frees every step; the index becomes -1.
void image_edit_colors_clear_undo_redo(PaletteTab& pal);
// Steps back (forward false) or forward and restores that step's layers,
// palette and settings; nothing at either end. A step that cannot be
// decompressed changes nothing ("Edit Colors: decompress failed, undo / redo
// skipped").
void image_edit_colors_undo_redo_changes(ImageTab& tab, PaletteTab& pal, bool forward);
// The tab's Edit Colors history has a step to move back or forward to.
bool edit_colors_can_undo(const PaletteTab& tab);
bool edit_colors_can_redo(const PaletteTab& tab);

}  // namespace tavrin
