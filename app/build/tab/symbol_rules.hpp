#pragma once
// The small rules the build tab works out on every call: the layer scale of
// the zoom level, where the hover symbol goes, the searched-mark opacity, the
// work area's corner marks, a hovered cell's quarter symbols and the texts of
// the info boxes. Pure functions of their arguments (and of the tab's tables
// for the symbol and text rules).
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {

struct BuildTab;
struct PartialStitchInfo;

// A cell size within 0.00001 of 32 (the largest zoom, drawn from 16-pixel
// layers at twice their size).
bool build_cell_size_is_32(double cellSize);

// What the zoom level gives: layer pixels per stitch L, its size step sigma,
// the screen scale k of the layers and the hover symbol's quarter spacing d.
struct BuildLayerScale {
  double cellSize = 8;  // buildCellSize
  double L = 8;
  int sigma = 3;
  double k = 1;
  double d = 3;
  // spSymbols entries: sigma for a whole cell, sigma - 1 (never below 0) for
  // a quarter.
  int full_entry() const { return sigma; }
  int quarter_entry() const { return sigma > 0 ? sigma - 1 : 0; }
};
BuildLayerScale build_layer_scale(double cellSize, double cellSizeVal);

// The hover symbol's offset from its cell's top-left corner on screen, for
// the whole cell (qx = qy = 0) or the quarter qx (1 right), qy (1 bottom):
// k * (4 + qx * (L / 2 - 1), 3 + qy * (L / 2 - 1)).
struct SymbolOffset {
  double x = 0, y = 0;
};
SymbolOffset build_hover_symbol_offset(const BuildLayerScale& s, int qx, int qy);

// One symbol to draw: frame `frame` of spSymbols entry `entry` at (x, y),
// scaled by `scale` both ways.
struct SymbolDraw {
  int entry = 0, frame = 0;
  double x = 0, y = 0, scale = 1;
  friend bool operator==(const SymbolDraw&, const SymbolDraw&) = default;
};
// The hover symbol of padded cell (col, row) whose top-left corner on screen
// is (cellX, cellY): its four quarter symbols (top-left, top-right,
// bottom-left, bottom-right, skipping unstitched ones) for a cell with quarter
// stitches, else its whole-cell symbol. Nothing for padding, bare fabric, a
// cell outside the chart or a tab whose tables do not hold the chart.
std::vector<SymbolDraw> build_hover_symbol_draws(const BuildTab& t, const BuildLayerScale& s, int col, int row,
                                                 double cellX, double cellY);

// The searched marks' opacity for this call: with the flash on,
// 0.5 + 0.5 * sin(phase degrees) from the phase as it stands, after which the
// phase advances by one; with it off, 1 and the phase stays.
double build_searched_alpha(bool flash, double& phase);

// The two corner marks of the work area: the first at (x1, y1) with scales
// (0.25, yscale1), the second at (x2, y2), scale 0.25, turned 180 degrees.
struct CornerMarks {
  double x1 = 0, y1 = 0, yscale1 = 0.25;
  double x2 = 0, y2 = 0;
};
// releaseNotes: the release notes are shown; ledger: the DMC ledger view;
// grid, cellSize: the tab's toggleGrid and buildCellSize; cam*: view 1's
// camera.
CornerMarks build_corner_marks(bool releaseNotes, bool ledger, bool grid, double cellSize, double camX,
                               double camY, double camW, double camH);

// A cell's quarter symbols in the order top-left, top-right, bottom-left,
// bottom-right: the quarter's symbol where something is stitched there, -1
// elsewhere.
std::array<int, 4> build_quarter_symbols(const PartialStitchInfo& info);

// The two lines of an info box.
struct InfoLines {
  std::string first, second;
  friend bool operator==(const InfoLines&, const InfoLines&) = default;
};
// The whole-cell box for `symbol` (-1 for the fabric): "Aida" over "DMC N/A"
// for a record named "Aida", else "<symbol + 1>.) <name>" over "DMC <number>".
// None when the symbol has no thread record (a damaged project), so no box
// is drawn.
std::optional<InfoLines> build_cell_info_lines(const BuildTab& t, int symbol);
// The box of quarter `quarter` (0 top-left ... 3 bottom-right) showing
// `symbol`: "TL: <symbol + 1>.) <name>" over "DMC <number>"; none without a
// thread record.
std::optional<InfoLines> build_quarter_info_lines(const BuildTab& t, int quarter, int symbol);
// The vertical offsets of the four quarter boxes below the first one's place.
inline constexpr std::array<double, 4> kQuarterInfoBoxOffsets{0, 50, 100, 150};

}  // namespace tavrin
