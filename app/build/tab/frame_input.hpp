#pragma once
// Taking the build tab controller's input snapshot, the values it derives
// from the active tab, and the controller's program-wide state.
#include "build/tab/input.hpp"
#include "image/tab/frame_input.hpp"

namespace tavrin {

struct BuildState;
struct BuildTab;
struct ColourSchemeState;
struct SettingsState;

// The values the snapshot derives from a chart and cell size.
struct ChartCentre {
  int half, centre;
};
ChartCentre chart_centre(int stitches);
struct CappedCell {
  double size, step;
};
CappedCell capped_cell(double cellSize, double cellSizeVal);

// The controller's program-wide state.
struct BuildTabControlState {
  bool buildCanMoveZoomableStitch = false;  // a zoomable view is being dragged
  // Draw the stitch-view layers also where the inspect window hides them
  // (to compare the frames; off in the program).
  bool drawHiddenLayers = false;
};
BuildTabControlState& build_tab_control();

// Takes the snapshot for the call drawing `view` (advances the flash phase
// when the tab's flash is on).
BuildInput build_take_snapshot(const BuildTab& t, BuildState& state, const ColourSchemeState& schemes,
                               const SettingsState& settings, int view);

}  // namespace tavrin
