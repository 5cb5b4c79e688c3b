// The full release on its own, so that a test program may stand in for it.
#include "capture/release.hpp"

namespace tavrin {

void image_capture_clear_resources(CaptureRecords rec) { image_capture_clear_resources(rec, false); }

}  // namespace tavrin
