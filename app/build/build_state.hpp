#pragma once
// The build tab: its per-tab record and its controller-wide state.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "build/view/segment_index.hpp"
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
  bool buildZoomUseLastRec = false;     // the zoom keeps the last chosen block centred
  bool buildAllowPadding = false, buildTogglePadding = false, buildToggleSearchedStitchesFlash = false;

  // The chart and its stitching state, as the build project file holds them.
  // W x H is the padded chart, uw x uh the unpadded one (W less the padding).
  Owned<rt::Buffer> buffBuildMainStitch, buffBuildPartialStitch, buffBuildBackStitch;  // unpadded layers
  Owned<rt::Buffer> buffBuildCompletedStitch, buffBuildSearchedStitch;                 // W x H u32 each
  Owned<rt::Buffer> buffBuildPackedPartialStitch, buffBuildTemplateStitch, buffBuildBackStitchSegments;
  double buildBackStitchSegmentCount = 0;
  int buildMainStitchWidth = 0, buildMainStitchHeight = 0;
  int buildPartialStitchWidth = -1, buildPartialStitchHeight = -1, buildBackStitchWidth = -1,
      buildBackStitchHeight = -1;
  int buildPadLeft = 0, buildPadTop = 0, buildPadRight = 0, buildPadBottom = 0;
  bool buildToggleChangeTemplate = false, buildToggleShowSquaresStitches = false;
  double buildBackgroundColor = 0xFFFFFF;
  // Colour tables: colour -> symbol, symbol -> colour, colour -> thread.
  std::unordered_map<uint32_t, int> mapBuildColorsToSymbols;
  std::vector<uint32_t> buildSymbolsToColors;
  struct ThreadText {
    std::string descr, dmc, hex;
  };
  std::unordered_map<uint32_t, ThreadText> mapBuildColorInfo;
  ThreadText mapBuildAida{"Aida", "N/A", "N/A"};  // shown for fabric cells
  double buildTotalColors = 0, buildPaddingStitchIndex = -1;
  std::vector<bool> buildSymbolsInfoFlash;
  std::vector<double> buildStitchTotal;
  // Per padded cell (x, y), row-major: its symbol and its black-and-white
  // template colour, -1 on padding.
  std::vector<int> buildSymbols;
  std::vector<int64_t> buildBlackAndWhiteColors;
  int& symbol_at(int x, int y) {
    return buildSymbols[static_cast<std::size_t>(y) * buildMainStitchWidth + x];
  }
  int64_t& black_and_white_at(int x, int y) {
    return buildBlackAndWhiteColors[static_cast<std::size_t>(y) * buildMainStitchWidth + x];
  }
  double buildTotalPodsWidth = 0, buildTotalPodsHeight = 0;
  double buildTotalStitches = 0, buildProgress = 0;
  // Build undo history: completed and searched copies per step.
  struct BuildUndoEntry {
    Owned<rt::Buffer> buff_completed, buff_searched;
  };
  std::vector<BuildUndoEntry> listBuildCompressedUndoRedo;
  int buildUndoRedoIndex = -1;
  // View and interaction state the import resets.
  Owned<rt::Surface> surfBuildWhiteBackgroundStitch, surfBuildTemplateStitch, surfBuildSearchedStitch,
      surfBuildSymbolsStitch, surfBuildProgressStitch, surfBuildPreviewStitch,
      surfBuildBackStitchDisplayBlock;
  // The legend pages are the chart export's (ExportTab), the last camera
  // place the project's (ProjectTab) and the fade the layout's (UiTab).
  double buildCellSizeVal = 3, buildZoomableVal = 1;
  bool buildSetInitialZoomableStitch = true;
  double buildDisplaySymbolsType = 2, buildDisplayDmcLedgerStitchPage = 0;
  bool buildDisplayBlock = false;
  double buildBlockCols = 10, buildBlockRows = 10;
  bool buildBlockSelectDragging = false;
  double buildBlockSelectStartX = 0, buildBlockSelectStartY = 0;
  bool buildTogglePencilSearchMode = false, buildToggleAllLocalColors = false,
       buildPrevAllLocalColors = false;
  bool buildToggleShowSearchedStitches = true, buildToggleDisplayBackStitches = true,
       buildToggleOneBlockAllBlocks = true;
  bool buildToggleDisplayBlockShowSearched = true, buildToggleDisplayBlockMainStitches = true,
       buildToggleDisplayBlockBackStitches = true, buildToggleDisplayBlockRedBackStitches = false;
  bool buildPreviewColors = false;
  double buildPencilEraserImageIndex = 0, buildPencilEraserModeAlpha = 0;
  double buildPencilEraserInitial = 0, buildPencilEraserModeIndex = 0;
  bool showStitchInitialStitchCompleted = false;

  // Rendering of the tab (app/build/view/): the zoomable views' placement and
  // the back-stitch segments indexed by cell.
  double buildZoomableStitchTopLeftX = 0, buildZoomableStitchTopLeftY = 0;
  double buildZoomableStitchTopLeftXOffset = 0, buildZoomableStitchTopLeftYOffset = 0;
  double buildDMCLedgerMinZoom = 1;
  BackStitchIndex backStitchIndex;
  // Layer surfaces a clear let go of, kept until the next rebuild takes
  // those of its sizes: a surface made afresh pays for first touching all
  // its pages, a large part of a rebuild.
  std::vector<Owned<rt::Surface>> spareLayerSurfaces;

  // Progress model: the colour list's and legend's colour maps (colour ->
  // row index, colour -> stitch count), and the countable-cell mask with the
  // grid and layers it was made for.
  Owned<rt::DsMap> mapBuildColorsToIndices, mapBuildColorsToTotalCounts;
  std::vector<uint8_t> buildCellKinds;
  std::array<int64_t, 8> buildCellKindsKey{};

  // Tab controller (app/build/tab/): the pan anchor (pointer minus chart
  // origin at the pan press) and whether the pencil stroke under way has
  // changed a cell (its undo step is recorded on the release).
  double buildTopLeftXOffset = 0, buildTopLeftYOffset = 0;
  bool buildStrokeChanged = false;

  // Inspect window: a left stroke over its cells has changed a cell since
  // the last undo entry it recorded.
  bool buildInspectStrokeChanged = false;
};

struct BuildState {
  bool buildAdjustingLeftWindowX = false;
  // A pending jump of the work-area view, applied at the next Begin Step.
  bool buildJumpView = false;
  double buildViewTargetX = 0, buildViewTargetY = 0;
  double searchedStitchAlpha = 0;

  // Colour list: the symbols of the last rebuild in display order, and the
  // sort pool the rebuild fills and empties.
  std::vector<int> listColors;
  struct SortEntry {
    int symbol;
    double key;
  };
  std::vector<SortEntry> priSortSymbols;
};

}  // namespace tavrin
