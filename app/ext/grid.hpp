#pragma once
// Script-side names of grid and stitch detection.
#include "api/grid.h"
#include "ext/binding.hpp"

namespace tavrin {

TAVRIN_EXT_DECLARE(ext_estimate_grid_image, EstimateGridImage);
TAVRIN_EXT_DECLARE(ext_estimate_borders, EstimateBorders);
TAVRIN_EXT_DECLARE(ext_estimate_stitch_count, EstimateStitchCount);

}  // namespace tavrin
