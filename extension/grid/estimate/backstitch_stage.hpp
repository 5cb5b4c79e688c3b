#pragma once
// The back-stitch stage of the grid estimate: where the segments recovered
// from the cleaned mask join the capture segment list. The recovery itself
// comes later; until then the stage reports no segments.
#include <cstdint>

#include "grid/estimate/grid_types.hpp"

namespace tavrin::ext::grid {

struct BackStitchStageInput {
  Picture source;
  Mask mask;                    // px null: no mask
  unsigned char* segmentsOut;   // null: no segment list
  int32_t columns, rows;
  const AxisLines* horizontal;
  const AxisLines* vertical;
  bool colouredMarkers;
};

struct BackStitchStageResult {
  int32_t segments = 0;
  int32_t markedPixels = -1;  // -1: the stage did not run
};

BackStitchStageResult RunBackStitchStage(GridLog& log, const BackStitchStageInput& in);

}  // namespace tavrin::ext::grid
