#pragma once
// Searched marks: where a thread is used, per cell and per quarter.
//
// Flags per padded cell (buffBuildSearchedStitch): 0 nothing searched; 16 the
// whole stitch of a cell without quarter breakdown; bits 0-3 the top-left,
// top-right, bottom-left and bottom-right quarter of a cell with one.
#include <optional>

#include "build/view/repaint_cells.hpp"

namespace tavrin {

struct BuildTab;

// A search-mode click on padded cell (x, y): marks the searched stitches of
// the cell's symbol that are not completed, in the cell's 10 x 10 block or the
// whole chart (buildToggleOneBlockAllBlocks), or removes them when the cell is
// already searched; then records an undo step. A click on padding, bare
// fabric or a cell with quarter stitches of different colours does nothing;
// while the searched layer is hidden the click first shows it.
void build_remove_add_searched_stitch(BuildTab* active, int x, int y);

// Marks (mark true) or unmarks every searched stitch and quarter of `symbol`
// in the 10 x 10 block that holds `blockOf`, or in the whole chart when it is
// none, keeping buildSymbolsInfoFlash and repainting the changed cells.
// Records no undo step.
void build_mark_searched_stitches(BuildTab* active, int symbol, bool mark, std::optional<BuildCell> blockOf);

}  // namespace tavrin
