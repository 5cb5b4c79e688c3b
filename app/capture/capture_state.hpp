#pragma once
// Chart capture: the per-tab record (capture_tab.hpp) and the capture
// dialog's choices.
#include <string>
#include <vector>

#include "capture/capture_tab.hpp"

namespace tavrin {

struct CaptureState {
  std::vector<std::string> imageCaptureChartColorRadioButtonName{"Color", "Black and White (coming soon)"};
  std::vector<std::string> imageCaptureChartGridRadioButtonName{"Grid", "No Grid (coming soon)"};
};

}  // namespace tavrin
