#pragma once
// The build tab: its per-tab record and its controller-wide state.
#include "lib/owned.hpp"

namespace tavrin {

struct BuildTab {
  Owned<rt::Surface> surfBuildCompletedStitch;
  double buildMainStitchTopLeftX = 0;
  double buildRecTopLeftXArray = 0;
  double buildRecTopLeftYArray = 0;
};

struct BuildState {
  double buildStitchInfoX = 0;  // slider handle positions
  double buildStitchInfoY = 0;
  bool buildAdjustingLeftWindowX = false;
  // A pending jump of the work-area view, applied at the next Begin Step.
  bool buildJumpView = false;
  double buildViewTargetX = 0, buildViewTargetY = 0;
  double searchedStitchAlpha = 0;
};

}  // namespace tavrin
