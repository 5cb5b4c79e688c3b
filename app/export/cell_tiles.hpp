#pragma once
// Chart pictures written by tiles: where every cell of one kind (its full
// pixel and its four quarter pixels) draws the same pixels wherever it lies,
// each kind is drawn once and its pixels copied to every place of that kind.
#include <cstdint>
#include <functional>
#include <optional>

#include "export/chart_export.hpp"

namespace tavrin {

// How a picture's cells lie: `pitch` pixels apart, each drawing within the
// square of `tile` pixels a side from `offset` pixels past its corner on
// both axes (a cell may reach into its neighbours, which cover it again).
struct CellTiling {
  int pitch = 0, tile = 0, offset = 0;
};
// Draws cell (x, y) with its corner at (X, Y) of the current target.
using CellDraw = std::function<void(int x, int y, double X, double Y)>;

// Writes every cell into out (w x h pixels), cell (0, 0)'s corner at
// (originX, originY), in drawing order: rows top to bottom, cells left to
// right, each cell's tile over what the cells before it left, clipped to out
// as a draw is. A kind is taken as a tile only when, drawn on a probe over
// two different grounds, each pixel of its square comes out the same over
// both or is left as it was (a sprite's clear corners; the tile keeps what
// lies below there), and nothing outside its square changes. False, with
// nothing written, when a kind fails that or when the kinds are more than one
// for every eight cells (tiles would save nothing).
// With a ground, the rows of out that the cells' squares reach need not be
// set beforehand: each is filled whole with the ground just before the first
// tile is written into it (while its pixels are at hand), which gives what
// out cleared to the ground first would.
bool write_cell_tiles(const ChartCells& cells, const CellTiling& tiling, const CellDraw& draw, uint32_t* out, int w,
                      int h, int originX, int originY, std::optional<uint32_t> ground = std::nullopt);

}  // namespace tavrin
