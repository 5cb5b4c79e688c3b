#pragma once
// The inspect window's drawing and input steps, in the order the window runs
// them each frame: cells, grid and back stitches, side panel, pointer (which
// runs the marking), coordinate labels.
#include <array>
#include <optional>

#include "build/tab/inspect/inspect_window.hpp"
#include "build/tab/inspect/layout.hpp"

namespace tavrin {

struct Controller;
struct ColourSchemeState;
struct SettingsState;
struct BuildTab;
struct CatalogueState;
struct BuildInput;

// The cell under the pointer, for the marking: its padded cell, symbol and
// quarter breakdown.
struct InspectHover {
  int col = 0, row = 0;    // block column and row
  int cellX = 0, cellY = 0;
  int symbol = -1;
  bool quarters = false;   // the cell has a quarter breakdown
  std::array<bool, 4> stitched{};
};

void inspect_draw_cells(const BuildTab& t, const InspectLayout& l, double searchedAlpha);
// The rectangle inspect_draw_cells paints opaque over whatever lies under it:
// none when the cells leave gaps (outside the chart, tables missing).
std::optional<InspectCover> inspect_cells_cover(const BuildTab& t, const InspectLayout& l);
void inspect_draw_grid(BuildTab& t, InspectLayout& l, const BuildInput& in);
void inspect_panel(const InspectRecords& r, int slot, BuildTab& t, const InspectLayout& l, BuildInput& in);
void inspect_pointer(const ColourSchemeState& schemes, const SettingsState& settings, BuildTab& t,
                     const CatalogueState& catalogue, const InspectLayout& l, BuildInput& in);
void inspect_mark(BuildTab& t, const InspectHover& h, const BuildInput& in);
void inspect_draw_labels(const BuildTab& t, const InspectLayout& l);

// The help dialog's text.
extern const char kInspectHelpText[];

}  // namespace tavrin
