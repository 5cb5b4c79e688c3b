#include "grid/estimate/backstitch_stage.hpp"

#include "api/grid.h"
#include "core/args.hpp"

namespace tavrin::ext::grid {

BackStitchStageResult RunBackStitchStage(GridLog& log, const BackStitchStageInput& in) {
  BackStitchStageResult result;
  log.line("--- back-stitch segments ---");
  if (in.segmentsOut == nullptr) {
    log.line("  no segment buffer supplied by the caller -- skipped.");
    return result;
  }
  block_put<int32_t>(in.segmentsOut, TAVRIN_CAPTURE_SEGMENTS_COUNT, 0);
  if (in.mask.px == nullptr) {
    log.line("  no back-stitch mask supplied -- nothing to recover; count written as 0.");
    return result;
  }
  // Segment recovery from the mask is not built yet: the stage acts as one
  // that did not run.
  log.line("  back-stitch recovery is not available in this build -- count written as 0.");
  return result;
}

}  // namespace tavrin::ext::grid
