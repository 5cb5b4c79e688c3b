/*
 * Binds the colour operations to their library exports by name and fills the parameter block that
 * ReplaceColor reads. A caller creates the buffer, has it filled here and then passes its address
 * to the bound function.
 */
#include "ext/colour.hpp"

#include "ext/block.hpp"

namespace tavrin {

TAVRIN_EXT_BIND(ext_adjust_brightness, AdjustBrightness);
TAVRIN_EXT_BIND(ext_adjust_saturation, AdjustSaturation);
TAVRIN_EXT_BIND(ext_adjust_sharpness, AdjustSharpness);
TAVRIN_EXT_BIND(ext_buffer_has_alpha, BufferHasAlpha);
TAVRIN_EXT_BIND(ext_count_unique_colors, CountUniqueColors);
TAVRIN_EXT_BIND(ext_find_transparent_pixels, FindTransparentPixels);
TAVRIN_EXT_BIND(ext_find_non_dmc_pixels, FindNonDmcPixels);
TAVRIN_EXT_BIND(ext_replace_color, ReplaceColor);
TAVRIN_EXT_BIND(ext_import_converted_srgb, ConvertImageToSrgb);
TAVRIN_EXT_BIND(ext_paint_dmc_assigned_cells, PaintDmcAssignedCells);

// Sizes and seed go in as signed 32-bit values, colour channels as single bytes. The colour is
// written even in transparent mode, and nothing is range-checked.
void ext::write_replace_color(rt::Buffer b, const ReplaceColorArgs& a) {
  put_s32(b, TAVRIN_COLOUR_REPLACE_WIDTH, a.width);
  put_s32(b, TAVRIN_COLOUR_REPLACE_HEIGHT, a.height);
  put_s32(b, TAVRIN_COLOUR_REPLACE_SEED_X, a.seedX);
  put_s32(b, TAVRIN_COLOUR_REPLACE_SEED_Y, a.seedY);
  put_u8(b, TAVRIN_COLOUR_REPLACE_RED, a.red);
  put_u8(b, TAVRIN_COLOUR_REPLACE_GREEN, a.green);
  put_u8(b, TAVRIN_COLOUR_REPLACE_BLUE, a.blue);
  put_u8(b, TAVRIN_COLOUR_REPLACE_TRANSPARENT, a.transparentMode ? 1 : 0);
}

}  // namespace tavrin
