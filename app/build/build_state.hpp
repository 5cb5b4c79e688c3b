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
  double buildMainStitchWidth = 0, buildMainStitchHeight = 0;  // the chart in stitches
  double buildCellSizeVal = 0;    // log2 of the cell size
  bool buildZoomUseLastRec = false;  // the zoom keeps the last chosen block centred
  // What the build toolbar switches and its labels show.
  bool buildTogglePencilSearchMode = false;  // true search mode, false pencil mode
  bool buildDisplayBlock = false;            // the inspect window is open
  bool buildToggleOneBlockAllBlocks = false, buildToggleShowSearchedStitches = false,
       buildToggleAllLocalColors = false, buildToggleDisplayBackStitches = false,
       buildToggleChangeTemplate = false, buildToggleShowSquaresStitches = false;
  double buildDisplaySymbolsType = 0;  // 0 hide, 1 local, 2 all
  // The build undo list (at most 20 entries) and its current entry, -1 empty.
  Owned<rt::DsList> listCompressedUndoRedo{};
  double undoRedoIndex = -1;
  bool buildAllowPadding = false, buildTogglePadding = false, buildToggleSearchedStitchesFlash = false;
};

struct BuildState {
  bool buildAdjustingLeftWindowX = false;
  // A pending jump of the work-area view, applied at the next Begin Step.
  bool buildJumpView = false;
  double buildViewTargetX = 0, buildViewTargetY = 0;
  double searchedStitchAlpha = 0;
};

}  // namespace tavrin
