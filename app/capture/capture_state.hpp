#pragma once
// Chart capture: the exclusion-mask state of a tab and the capture dialog's
// choices.
#include <array>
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
  // Capture grid: stitches across and down, grid bias, centre weight, and
  // the knob positions of their four sliders.
  std::array<double, 4> imageCaptureGridCellValue{8, 8, 0, 0};
  std::array<double, 4> imageCaptureGridCellSliderCircleRelativeX{70, 70, 0, 0};
};

struct CaptureState {
  std::vector<std::string> imageCaptureChartColorRadioButtonName{"Color", "Black and White (coming soon)"};
  std::vector<std::string> imageCaptureChartGridRadioButtonName{"Grid", "No Grid (coming soon)"};
};

}  // namespace tavrin
