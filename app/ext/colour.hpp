#pragma once
// Script-side names of the colour operations and the ReplaceColor block.
#include <cstdint>

#include "api/colour.h"
#include "ext/binding.hpp"
#include "rt/buffer.hpp"

namespace tavrin {

TAVRIN_EXT_DECLARE(ext_adjust_brightness, AdjustBrightness);
TAVRIN_EXT_DECLARE(ext_adjust_saturation, AdjustSaturation);
TAVRIN_EXT_DECLARE(ext_adjust_sharpness, AdjustSharpness);
TAVRIN_EXT_DECLARE(ext_buffer_has_alpha, BufferHasAlpha);
TAVRIN_EXT_DECLARE(ext_count_unique_colors, CountUniqueColors);
TAVRIN_EXT_DECLARE(ext_find_transparent_pixels, FindTransparentPixels);
TAVRIN_EXT_DECLARE(ext_find_non_dmc_pixels, FindNonDmcPixels);
TAVRIN_EXT_DECLARE(ext_replace_color, ReplaceColor);
TAVRIN_EXT_DECLARE(ext_import_converted_srgb, ConvertImageToSrgb);
TAVRIN_EXT_DECLARE(ext_paint_dmc_assigned_cells, PaintDmcAssignedCells);

namespace ext {

struct ReplaceColorArgs {
  int32_t width = 0, height = 0, seedX = 0, seedY = 0;
  uint8_t red = 0, green = 0, blue = 0;
  bool transparentMode = false;
};
// ReplaceColorParams into b (at least TAVRIN_COLOUR_REPLACE_SIZE bytes).
void write_replace_color(rt::Buffer b, const ReplaceColorArgs& a);

}  // namespace ext
}  // namespace tavrin
