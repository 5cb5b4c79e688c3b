#pragma once
// Redrawing single cells of a build tab's layer surfaces after a command has
// changed its completed or searched buffers, so the layers show the change in
// the same frame without a full rebuild.
#include <span>

namespace tavrin {

struct Controller;
struct BuildTab;

// The layer surfaces of the stitch view that marking changes in place.
enum class BuildLayer {
  Completed,  // surfBuildCompletedStitch
  Symbols,    // surfBuildSymbolsStitch
  Searched,   // surfBuildSearchedStitch
};

// One cell of the padded chart (column x, row y).
struct BuildCell {
  int x = 0, y = 0;
  friend bool operator==(const BuildCell&, const BuildCell&) = default;
};

// Repaints each listed cell of `layer` of `tab` from the tab's buffers, exactly
// as the layer rebuild paints that cell (the cell is cleared first, then drawn
// from the current state). A missing layer surface is left missing: the layer
// rebuild makes it again. Cells outside the padded chart are ignored. The list
// may hold a cell more than once.
void build_repaint_cells(BuildTab& tab, BuildLayer layer, std::span<const BuildCell> cells);

}  // namespace tavrin
