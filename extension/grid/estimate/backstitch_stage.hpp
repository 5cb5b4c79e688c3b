#pragma once
// The back-stitch stage of the grid estimate: recovers the back stitches the
// user marked in the cleaned mask, writes them into the capture segment
// list, recolours the mask and repaints the detection's debug markers.
#include <cstdint>
#include <vector>

#include "grid/backstitch/detect.hpp"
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

// Records the stage hands to detection: 4 per cell, at most the list's
// ceiling (in 64 bits, so no grid size overflows it).
int32_t StageSegmentCapacity(int32_t columns, int32_t rows) noexcept;

// Paints each marker's 3 x 3 box into the mask where its marks meet the
// marker's point.
void RepaintDetectMarkers(const Mask& mask, const std::vector<bs::DetectMarker>& markers, bool colouredMarkers);

BackStitchStageResult RunBackStitchStage(GridLog& log, const BackStitchStageInput& in);

}  // namespace tavrin::ext::grid
