#pragma once
// The one painter of a build tab's stitch-view layer cells. A layer build
// paints each distinct cell look with it (layer_tiles) and in-place marks
// repaint single cells with it, so a marked layer is pixel for pixel the
// layer a rebuild would make.
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Read-only cell access to a tab's chart: the buffers are looked up once, so
// whole-layer passes (and worker threads, which must not call the runtime)
// read plain memory. Valid while the tab's buffers and tables are unchanged.
class LayerCells {
 public:
  explicit LayerCells(const BuildTab& t);
  int width() const { return W_; }
  int height() const { return H_; }

  bool in_chart(int x, int y) const {
    return x >= 0 && y >= 0 && x < W_ && y < H_ && static_cast<std::size_t>(y) * W_ + x < symbolCount_;
  }
  // The cell's symbol; -1 outside the chart.
  int symbol(int x, int y) const { return in_chart(x, y) ? symbols_[static_cast<std::size_t>(y) * W_ + x] : -1; }
  bool padding_symbol(int symbol) const;
  uint32_t completed(int x, int y) const { return padded(completed_, x, y); }
  uint32_t searched(int x, int y) const { return padded(searched_, x, y); }
  // An opaque full-stitch pixel.
  bool full_opaque(int x, int y) const;
  // The four packed quarter colours (zeros on padding).
  void quarters(int x, int y, uint32_t out[4]) const;
  bool whole_stitch(int x, int y) const;
  bool no_stitch(int x, int y) const;
  uint32_t stitch_colour(int x, int y) const;
  QuarterInfo quarter_info(int x, int y, int symbol, uint32_t colour) const;
  uint32_t symbol_colour(int symbol) const;
  bool symbol_shown(int x, int y) const {
    return completed(x, y) != 0 || (showSearched_ && searched(x, y) != 0);
  }
  const BuildTab& tab() const { return *t_; }

 private:
  static uint32_t word(const uint8_t* p, int64_t index) {
    uint32_t v;
    std::memcpy(&v, p + index * 4, 4);
    return v;
  }
  uint32_t padded(const uint8_t* p, int x, int y) const {
    return p && in_chart(x, y) ? word(p, int64_t{y} * W_ + x) : 0;
  }
  bool unpadded(int x, int y, int& xu, int& yu) const {
    xu = x - padLeft_;
    yu = y - padTop_;
    return xu >= 0 && yu >= 0 && xu < uw_ && yu < uh_;
  }
  const BuildTab* t_;
  int W_, H_, padLeft_, padTop_, uw_, uh_;
  bool showSearched_;
  const int* symbols_;
  std::size_t symbolCount_;
  const uint8_t *main_, *quarters_, *completed_, *searched_;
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

// The layers the painter fills cell by cell: the four cell layers at the
// tab's cell size, and the progress and preview images at 8 pixels.
enum class CellLayer { WhiteBackground, Completed, Searched, Symbols, Progress, Preview };

// The sprites the painter draws with, looked up once per batch of cells.
struct CellSprites {
  rt::Sprite tile, stitch, square, searched;
  rt::Sprite quarterStitch[4], quarterSquare[4], edges[4];
  rt::Sprite symbols[6];  // spSymbols
};
CellSprites cell_sprites();

// What a layer shows in one cell, as the values its draws depend on: cells
// of equal looks have equal pixels. kind 0 draws nothing (over the erased
// cell); the rest is the layer's own (colours, quarter or edge bits, glyphs).
struct CellLook {
  uint32_t kind = 0, bits = 0, tint = 0;
  uint32_t v[4] = {0, 0, 0, 0};
  friend bool operator==(const CellLook&, const CellLook&) = default;
};
// Setting the layers are drawn in, read once per batch of cells.
struct CellStyle {
  bool stitches = false;  // buildToggleShowSquaresStitches
  double symbolMode = 0;  // buildDisplaySymbolsType
  uint32_t fabric = 0xFFFFFF;
};
CellStyle cell_style(const BuildTab& t);
CellLook cell_look(const LayerCells& ch, const CellStyle& st, CellLayer layer, int x, int y);
// Whether the layer's cells start from the opaque ground colour (else from
// transparent).
bool layer_has_ground(CellLayer layer);
// Draws a look into the current target for the cell whose top-left pixel is
// (x0, y0), over the cell's erased square. Leaves normal blending.
void draw_cell_look(CellLayer layer, const CellLook& look, const LayerGeometry& g, const CellSprites& sp,
                    double x0, double y0);
// Erases the cell's square (to the layer's ground) and draws its look there;
// the first form for a batch of cells of one chart.
void paint_layer_cell(const LayerCells& ch, const CellStyle& st, CellLayer layer, const LayerGeometry& g,
                      const CellSprites& sp, int x, int y);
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
