// The build tab's per-call rules: layer scale, hover symbol, searched-mark
// opacity, corner marks, quarter symbols and info texts.
#include "build/tab/symbol_rules.hpp"

#include <cmath>

#include "build/build_state.hpp"
#include "build/cell_queries.hpp"
#include "rt/math.hpp"

namespace tavrin {

namespace {

// The sine of a whole number of degrees, exact at the multiples of 90.
double sine_degrees(double deg) {
  // fmod keeps the sign of its argument, so a negative angle is lifted by one turn: -90 becomes
  // 270 and gives -1.
  const double r = std::fmod(deg, 360.0);
  const double a = r < 0 ? r + 360.0 : r;
  if (a == 0 || a == 180) return 0;
  if (a == 90) return 1;
  if (a == 270) return -1;
  return rt::dsin(a);
}

bool cell_inside(const BuildTab& t, int col, int row) {
  // Stricter than build_cell_symbol, which checks a single entry: the table must hold the whole
  // chart. The product is taken in size_t so that it cannot overflow an int.
  return col >= 0 && row >= 0 && col < t.buildMainStitchWidth && row < t.buildMainStitchHeight &&
         static_cast<std::size_t>(t.buildMainStitchWidth) * static_cast<std::size_t>(t.buildMainStitchHeight) <=
             t.buildSymbols.size();
}

}  // namespace

bool build_cell_size_is_32(double cellSize) { return rt::eq(cellSize, 32); }

BuildLayerScale build_layer_scale(double cellSize, double cellSizeVal) {
  BuildLayerScale s;
  s.cellSize = cellSize;
  const bool big = build_cell_size_is_32(cellSize);
  s.L = big ? 16 : cellSize;
  // At 32-pixel cells the layers have 16-pixel cells, so the symbol entry is one step smaller: a
  // cellSizeVal of 5 gives 4. The clamp then keeps sigma within 0 to 5.
  s.sigma = static_cast<int>(rt::trunc_int32(big ? cellSizeVal - 1 : cellSizeVal));
  if (s.sigma < 0) s.sigma = 0;
  if (s.sigma > 5) s.sigma = 5;
  s.k = big ? 2 : 1;
  // Equal to k * (L / 2 - 1): 14 for 32-pixel cells and 3 for 8-pixel cells.
  s.d = big ? cellSize * 0.5 - 2 : cellSize * 0.5 - 1;
  return s;
}

SymbolOffset build_hover_symbol_offset(const BuildLayerScale& s, int qx, int qy) {
  // At 32-pixel cells L is 16 and k is 2, so the step is 7: left quarters start at x = 8 and right
  // ones at 2 * (4 + 7) = 22.
  const double step = s.L / 2 - 1;
  return {s.k * (4 + qx * step), s.k * (3 + qy * step)};
}

std::vector<SymbolDraw> build_hover_symbol_draws(const BuildTab& t, const BuildLayerScale& s, int col, int row,
                                                 double cellX, double cellY) {
  std::vector<SymbolDraw> draws;
  if (!cell_inside(t, col, row)) return draws;
  // Indexing is within bounds here only because cell_inside has passed.
  const int sym = t.buildSymbols[static_cast<std::size_t>(row) * t.buildMainStitchWidth + col];
  if (sym < 0 || build_is_main_stitch_transparent_without_partial_stitches(t, col, row)) return draws;
  const auto info = build_get_partial_stitch_info(t, col - t.buildPadLeft, row - t.buildPadTop, sym,
                                                  build_symbol_colour(t, sym));
  if (info) {
    const std::array<int, 4> q = build_quarter_symbols(*info);
    for (int i = 0; i < 4; ++i) {
      if (q[static_cast<std::size_t>(i)] < 0) continue;
      // The remainder picks the column and the quotient the row, so i = 2 is bottom-left.
      const SymbolOffset o = build_hover_symbol_offset(s, i % 2, i / 2);
      draws.push_back({s.quarter_entry(), q[static_cast<std::size_t>(i)], cellX + o.x, cellY + o.y, s.k});
    }
    // A cell with a quarter breakdown returns here even if no quarter gave a symbol; it never
    // falls back to the whole-cell glyph.
    return draws;
  }
  const SymbolOffset o = build_hover_symbol_offset(s, 0, 0);
  draws.push_back({s.full_entry(), sym, cellX + o.x, cellY + o.y, s.k});
  return draws;
}

double build_searched_alpha(bool flash, double& phase) {
  if (!flash) return 1;
  // Phase 0 gives 0.5, 90 gives 1 and 270 gives 0. Every flashing call moves the phase on, so a
  // second call in a frame would double the speed; a full cycle takes 360 calls.
  const double p = phase;
  phase += 1;
  return 0.5 + sine_degrees(p) * 0.5;
}

CornerMarks build_corner_marks(bool releaseNotes, bool ledger, bool grid, double cellSize, double camX,
                               double camY, double camW, double camH) {
  // The first mark moves in to 50 only with the grid on and cells larger than 2, and never in the
  // ledger.
  const double m = ledger ? 15 : (grid && rt::gt(cellSize, 2) ? 50 : 15);
  CornerMarks k;
  k.x1 = camX + (releaseNotes ? 15 : m);
  // Release notes override that margin and put the first mark at the bottom, flipped by the
  // negative scale: a camera at 0 with height 600 gives y1 = 585.
  k.y1 = camY + (releaseNotes ? camH - 15 : m);
  k.yscale1 = releaseNotes ? -0.25 : 0.25;
  k.x2 = camX + camW - 15;
  k.y2 = camY + camH - 15;
  return k;
}

std::array<int, 4> build_quarter_symbols(const PartialStitchInfo& info) {
  std::array<int, 4> q{};
  for (std::size_t i = 0; i < 4; ++i) q[i] = info.q[i].stitched ? info.q[i].index : -1;
  return q;
}

std::optional<InfoLines> build_cell_info_lines(const BuildTab& t, int symbol) {
  const BuildTab::ThreadText* rec = build_get_color_info_from_symbol(t, symbol);
  if (rec == nullptr) return std::nullopt;
  // Tested before the numbered form, because the fabric's symbol of -1 would otherwise read "0.)
  // Aida".
  if (rec->descr == "Aida") return InfoLines{"Aida", "DMC N/A"};
  return InfoLines{std::to_string(symbol + 1) + ".) " + rec->descr, "DMC " + rec->dmc};
}

std::optional<InfoLines> build_quarter_info_lines(const BuildTab& t, int quarter, int symbol) {
  static constexpr const char* kNames[4] = {"TL: ", "TR: ", "BL: ", "BR: "};
  // The quarter indexes kNames, so it is checked first. Unlike the whole-cell text, a negative
  // symbol gives no lines.
  if (quarter < 0 || quarter > 3 || symbol < 0) return std::nullopt;
  const BuildTab::ThreadText* rec = build_get_color_info_from_symbol(t, symbol);
  if (rec == nullptr) return std::nullopt;
  return InfoLines{kNames[quarter] + std::to_string(symbol + 1) + ".) " + rec->descr, "DMC " + rec->dmc};
}

}  // namespace tavrin
