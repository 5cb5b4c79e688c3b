#pragma once
// The build tab: its per-tab record and its controller-wide state.
#include "lib/owned.hpp"

namespace tavrin {

struct BuildTab {
  Owned<rt::Surface> surfBuildCompletedStitch;
  double buildMainStitchTopLeftX = 0;
  double buildRecTopLeftXArray = 0;
  double buildRecTopLeftYArray = 0;
  bool buildToggleShowLedger = false;
  double buildViewTypeIndex = 0;  // 0 and 1 stitch views, 2 progress, 3 preview
  double buildCellSize = 1;       // screen pixels per stitch
  double buildMainStitchTotalWidth = 0, buildMainStitchTotalHeight = 0;  // the chart on screen
  double buildMainStitchTopLeftY = 0;
  // Origin of the last chosen block, in stitches.
  double buildLastRecTopLeftXArray = 0, buildLastRecTopLeftYArray = 0;
  double buildSearchStitchesAlpha = 1;  // alpha of the search-mode cursor
  bool buildAllowPadding = false, buildTogglePadding = false, buildToggleSearchedStitchesFlash = false;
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
