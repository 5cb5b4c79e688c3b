#pragma once
// Script-side names of the fill, wand and polyline operations and the
// FloodFillColor block.
#include <cstdint>

#include "api/fill.h"
#include "ext/binding.hpp"
#include "rt/buffer.hpp"

namespace tavrin {

TAVRIN_EXT_DECLARE(ext_flood_fill_color, FloodFillColor);
TAVRIN_EXT_DECLARE(ext_flood_fill_mask, FloodFillMask);
TAVRIN_EXT_DECLARE(ext_flood_fill_mask_all, FloodFillMaskAll);
TAVRIN_EXT_DECLARE(ext_flood_fill_mask_erase, FloodFillMaskErase);
TAVRIN_EXT_DECLARE(ext_flood_fill_mask_erase_all, FloodFillMaskEraseAll);
TAVRIN_EXT_DECLARE(ext_magic_wand_flood_fill_to_grid, MagicWandFloodFillToGrid);
TAVRIN_EXT_DECLARE(ext_magic_wand_draw_surfaces, MagicWandDrawSurfaces);
TAVRIN_EXT_DECLARE(ext_paint_polyline_to_mask, PaintPolylineToMask);

namespace ext {

struct FloodFillColorArgs {
  int32_t width = 0, height = 0, seedX = 0, seedY = 0;
  uint8_t red = 0, green = 0, blue = 0;
};
// FloodFillColorParams into b (at least TAVRIN_FILL_COLOR_SIZE bytes).
void write_flood_fill_color(rt::Buffer b, const FloodFillColorArgs& a);

}  // namespace ext
}  // namespace tavrin
