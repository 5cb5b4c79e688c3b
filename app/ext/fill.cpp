/*
 * Binds the fill, wand and polyline operations to their library exports by name and fills the
 * parameter block for the colour fill. The other operations have no block writer here.
 */
#include "ext/fill.hpp"

#include "ext/block.hpp"

namespace tavrin {

TAVRIN_EXT_BIND(ext_flood_fill_color, FloodFillColor);
TAVRIN_EXT_BIND(ext_flood_fill_mask, FloodFillMask);
TAVRIN_EXT_BIND(ext_flood_fill_mask_all, FloodFillMaskAll);
TAVRIN_EXT_BIND(ext_flood_fill_mask_erase, FloodFillMaskErase);
TAVRIN_EXT_BIND(ext_flood_fill_mask_erase_all, FloodFillMaskEraseAll);
TAVRIN_EXT_BIND(ext_magic_wand_flood_fill_to_grid, MagicWandFloodFillToGrid);
TAVRIN_EXT_BIND(ext_magic_wand_draw_surfaces, MagicWandDrawSurfaces);
TAVRIN_EXT_BIND(ext_paint_polyline_to_mask, PaintPolylineToMask);

// Stores the values unchecked at the export's offsets; the seed is not tested against width and
// height.
void ext::write_flood_fill_color(rt::Buffer b, const FloodFillColorArgs& a) {
  put_s32(b, TAVRIN_FILL_COLOR_WIDTH, a.width);
  put_s32(b, TAVRIN_FILL_COLOR_HEIGHT, a.height);
  put_s32(b, TAVRIN_FILL_COLOR_SEED_X, a.seedX);
  put_s32(b, TAVRIN_FILL_COLOR_SEED_Y, a.seedY);
  put_u8(b, TAVRIN_FILL_COLOR_RED, a.red);
  put_u8(b, TAVRIN_FILL_COLOR_GREEN, a.green);
  put_u8(b, TAVRIN_FILL_COLOR_BLUE, a.blue);
}

}  // namespace tavrin
