#pragma once
// Chart capture: the exclusion-mask state of a tab and the capture dialog's
// choices.
#include <string>
#include <vector>

#include "lib/owned.hpp"

namespace tavrin {

struct CaptureTab {
  Owned<rt::Buffer> buffImageCaptureYellowOverlayStitch;
  Owned<rt::DsMap> mapImageCaptureCurrentBuffs;
  double imageCaptureUndoRedoIndex = 0;
  Owned<rt::DsList> listImageCaptureCompressedUndoRedo;
  // The capture introduction's choices, option 0 set.
  std::vector<bool> imageCaptureChartColorRadioButton{true, false};
  std::vector<bool> imageCaptureChartGridRadioButton{true, false};
  std::vector<Owned<rt::Buffer>> imageCaptureSpareBuffs;  // spare buffers reused by size
  Owned<rt::Buffer> buffImageCaptureDmcStitches;          // the DMC colour of each grid cell
};

struct CaptureState {
  std::vector<std::string> imageCaptureChartColorRadioButtonName{"Color", "Black and White (coming soon)"};
  std::vector<std::string> imageCaptureChartGridRadioButtonName{"Grid", "No Grid (coming soon)"};
};

}  // namespace tavrin
