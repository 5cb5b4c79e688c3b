#pragma once
// The one painter of a build tab's stitch-view layer cells. A layer build
// paints every cell with it and in-place marks repaint single cells with it,
// so a marked layer is pixel for pixel the layer a rebuild would make.
#include <cstdint>

#include "rt/handles.hpp"

namespace tavrin {

struct BuildTab;

// Pixels per stitch on the layer surfaces (c, 16 for a 32-pixel cell size)
// and the frame of every cell-sized sprite (n, with c = 2^n).
struct LayerGeometry {
  int c = 8, n = 3;
  double cellSize = 8;  // buildCellSize
};
LayerGeometry layer_geometry(const BuildTab& t);
// The same for any cell size of 1 to 32 pixels.
LayerGeometry layer_geometry_for(double cellSize);

// Cell sprites of the game data, frame k for a 2^k-pixel cell, drawn at a
// cell's mark origin (one pixel up and left of it); every opaque pixel of
// frame k lies in the 2^k square that starts one pixel right and below the
// origin, so a sprite never reaches a neighbouring cell.
inline constexpr const char* kCellTileSprite = "sprCellTile";
inline constexpr const char* kCellStitchSprite = "sprCellStitch";
inline constexpr const char* kCellSquareSprite = "sprCellSquare";
inline constexpr const char* kQuarterStitchSprites[4] = {"sprQuarterStitchTL", "sprQuarterStitchTR",
                                                        "sprQuarterStitchBL", "sprQuarterStitchBR"};
inline constexpr const char* kQuarterSquareSprites[4] = {"sprQuarterSquareTL", "sprQuarterSquareTR",
                                                        "sprQuarterSquareBL", "sprQuarterSquareBR"};
inline constexpr const char* kSearchedSquareSprite = "sprSearchedSquare";
inline constexpr const char* kSearchedEdgeSprites[4] = {"sprSearchedEdgeLeft", "sprSearchedEdgeTop",
                                                       "sprSearchedEdgeRight", "sprSearchedEdgeBottom"};
inline constexpr const char* kCentreMarkerSprite = "spCentreMarkers";
inline constexpr int kCellSpriteFrames = 5;

// Colour of the white background layer where nothing is drawn.
inline constexpr uint32_t kLayerGround = 0xD7D7D7;

// A cell's quarter stitches: present false when the cell has none (all four
// quarter colours 0, or all four equal).
struct QuarterInfo {
  bool present = false;
  uint32_t col[4] = {0, 0, 0, 0};
  int index[4] = {0, 0, 0, 0};
  bool stitched[4] = {false, false, false, false};
};

// Cell tests on the padded chart: a whole stitch (an opaque full-stitch pixel,
// or four equal quarter colours without one), no stitch at all (padding, or
// neither a full stitch nor a quarter colour), the quarter stitches.
bool cell_has_whole_stitch(const BuildTab& t, int x, int y);
bool cell_has_no_stitch(const BuildTab& t, int x, int y);
QuarterInfo cell_quarter_info(const BuildTab& t, int x, int y, int symbol, uint32_t colour);
// The colour of a cell's whole stitch (0xBBGGRR): its full-stitch pixel, or
// its four equal quarters; 0 without one.
uint32_t cell_stitch_colour(const BuildTab& t, int x, int y);
// Whether the tab's per-cell tables hold the whole padded chart; the layer
// builders skip a tab that fails it.
bool chart_tables_complete(const BuildTab& t);
// The u32 values of the completed and searched grids at a padded cell.
uint32_t cell_completed(const BuildTab& t, int x, int y);
uint32_t cell_searched(const BuildTab& t, int x, int y);
// The colour of a symbol; 0 for a symbol outside the table.
uint32_t symbol_colour(const BuildTab& t, int symbol);

// The stitch-view layers the painter fills cell by cell.
enum class CellLayer { WhiteBackground, Completed, Searched, Symbols };

// The sprites the painter draws with, looked up once per batch of cells.
struct CellSprites {
  rt::Sprite tile, stitch, square, searched;
  rt::Sprite quarterStitch[4], quarterSquare[4], edges[4];
  rt::Sprite symbols[6];  // spSymbols
};
CellSprites cell_sprites();

// Paints cell (x, y) of the layer into the current drawing target: erases the
// cell's square (to the layer's ground) and draws what the layer shows there.
// Leaves normal blending.
void paint_layer_cell(const BuildTab& t, CellLayer layer, const LayerGeometry& g, const CellSprites& sp, int x,
                      int y);

// Whether symbol mode 1 shows the cell's symbol: completed, or searched while
// the searched layer is shown.
bool symbol_shown(const BuildTab& t, int x, int y);

// Where a glyph of w x h pixels at scale s goes in a square of `side` pixels
// at (x0, y0) whose preferred offset is (ox, oy): the offset, pulled in so
// the glyph stays inside the square.
struct GlyphPlace {
  double x, y;
};
GlyphPlace fit_glyph(double x0, double y0, double side, double ox, double oy, double w, double h, double s);

}  // namespace tavrin
