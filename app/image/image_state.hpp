#pragma once
// The image tab: its per-tab record and the controller-wide state of the
// image tools and panels.
#include <string>
#include <vector>

#include "lib/owned.hpp"

namespace tavrin {

struct ImageTab {
  bool imageToggleCapture = false;  // chart-capture mode is on
};

struct ImageState {
  double openClosedHandImageIndex = 0;
  double imageBackStitchHelpTimer = -1;
  double imageSelectMagicWandTimer = -1, imageMagicWandSelectAnimate = 0;
  double imageEraseLayer = -1;
  bool imageCanMoveZoomableStitch = false, imageAllowGrab = false;
  double imageDropperDoubleClickTimer = -1;
  double imageEditColorsPressedRow = -1, imageEditColorsPressedRemove = -1;
  // A running extension job and what the frame loop polls for.
  bool toggleDLLProcessing = false;
  double pollTypeIndex = -1;
  double loadTypeIndex = -1;
  Owned<rt::DsList> listColors;  // the colour list of the active tab
  std::vector<std::string> imageResampleRadioButtonName{"Top Left", "Center", "Mean",    "Median RGB", "Median",
                                                        "Mode",     "Cluster", "Palette", "Weighted",  "Edge Detection"};
};

}  // namespace tavrin
