#pragma once
// Painting every cell of a layer surface: each distinct cell look is
// painted once into a small tile with the runtime's drawing, and the tiles
// are copied into the surface row by row, the rows of cells split over
// worker threads. The result is pixel for pixel the cells painted one by one.
#include "rt/handles.hpp"

namespace tavrin {

struct BuildTab;
struct LayerGeometry;
enum class CellLayer;

// Paints all W x H cells of the tab's chart into `surface`, a surface of
// W x H cells of g.c pixels. When `fresh` (just made, transparent
// everywhere) cells whose look is transparent are left as they are; else
// every pixel is written. Raises std::bad_alloc when the working memory
// cannot be had (the surface is then partly painted).
void paint_all_cells(const BuildTab& t, rt::Surface surface, CellLayer layer, const LayerGeometry& g, bool fresh);

}  // namespace tavrin
