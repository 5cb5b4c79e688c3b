/*
 * Ties the grid and stitch estimates to their library exports by name.
 */
#include "ext/grid.hpp"

namespace tavrin {

TAVRIN_EXT_BIND(ext_estimate_grid_image, EstimateGridImage);
TAVRIN_EXT_BIND(ext_estimate_borders, EstimateBorders);
TAVRIN_EXT_BIND(ext_estimate_stitch_count, EstimateStitchCount);

}  // namespace tavrin
