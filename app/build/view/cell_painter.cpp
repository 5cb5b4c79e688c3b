// The build layers' cell painter and the cell tests it draws from.
#include "build/view/cell_painter.hpp"

#include <algorithm>
#include <cstring>

#include "build/build_state.hpp"
#include "export/symbols.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/math.hpp"

namespace tavrin {

namespace {

// The u32 grid of a buffer holding at least `cells` values, or null.
const uint8_t* grid(rt::Buffer b, int64_t cells) {
  // The size test counts four bytes a cell and accepts a larger buffer. A missing or short one
  // gives null, which full_opaque and quarters read as a cell without stitches.
  if (!rt::buffer_exists(b) || rt::buffer_get_size(b) < cells * 4) return nullptr;
  return static_cast<const uint8_t*>(rt::buffer_get_address(b));
}

void draw_cell_sprite(rt::Sprite s, int frame, double x, double y, uint32_t colour) {
  if (rt::sprite_exists(s)) rt::draw_sprite_ext(s, frame, x, y, 1, 1, 0, rt::Colour(colour), 1);
}

// Erases the cell's square to transparent, or to the ground colour.
void erase_cell(const LayerGeometry& g, double x0, double y0, bool ground) {
  // The rectangle's corners are inclusive, hence the minus one: a 16-pixel cell at 32 ends at 47
  // and leaves its neighbour alone.
  const double x1 = x0 + g.c - 1, y1 = y0 + g.c - 1;
  // The erase must work at full strength whatever alpha the caller has set, so that alpha is saved
  // here and restored at the end.
  const double alpha = rt::draw_get_alpha();
  rt::draw_set_alpha(1);
  if (ground) {
    rt::gpu_set_blendmode(rt::bm_normal);
    const rt::Colour k(kLayerGround);
    rt::draw_rectangle_colour(x0, y0, x1, y1, k, k, k, k, false);
  } else {
    // With both blend factors zero the result is zero in colour and alpha, which normal blending
    // could not reach. Normal mode has to return before any sprite is drawn.
    rt::gpu_set_blendmode_ext(rt::bm_zero, rt::bm_zero);
    rt::draw_rectangle(x0, y0, x1, y1, false);
    rt::gpu_set_blendmode(rt::bm_normal);
  }
  rt::draw_set_alpha(alpha);
}

// Draws glyph `frame` of a symbol set; a symbol past the set draws nothing.
void draw_glyph(rt::Sprite set, int frame, const GlyphPlace& at, double scale) {
  // The frame comes from chart data, so it is checked against the set's frame count before
  // drawing.
  if (!rt::sprite_exists(set) || frame < 0 || frame >= rt::sprite_get_number(set)) return;
  rt::draw_sprite_ext(set, frame, at.x, at.y, scale, scale, 0, rt::Colour(0xFFFFFF), 1);
}

// Look kinds.
constexpr uint32_t kNothing = 0, kWhole = 1, kQuarters = 2, kPaddingImage = 3;
// The low four bits stand for quarters or edges, so the flags start at 16. Quarters 0 and 3 in
// stitch style give 1 + 8 + 16 = 25.
constexpr uint32_t kStitchStyle = 16;  // in bits: stitches rather than squares
constexpr uint32_t kWhiteBase = 32;    // in bits of an image look: white first tile

CellLook background_look(const LayerCells& ch, const CellStyle& st, int x, int y) {
  CellLook l;
  l.kind = kWhole;
  // A cell without any stitch shows the fabric colour; one that has a stitch gets a white tint,
  // which leaves the tile's own colours unchanged.
  l.tint = ch.no_stitch(x, y) ? st.fabric : 0xFFFFFF;
  return l;
}

// The cell's stitches in their thread colours: its stitched quarters, or its
// whole stitch; the kind stays kNothing without either.
void add_stitches(const LayerCells& ch, int x, int y, int symbol, CellLook& l) {
  const uint32_t colour = ch.symbol_colour(symbol);
  const QuarterInfo q = ch.quarter_info(x, y, symbol, colour);
  // Quarters are tested before the whole stitch because a cell can have both. quarter_info then
  // gives the uncovered quarters the colour of the stitch beneath.
  if (q.present) {
    l.kind = kQuarters;
    for (int k = 0; k < 4; ++k)
      if (q.stitched[k]) {
        // Bit k and v[k] belong to the same quarter; draw_cell_look reads v[k] just where the bit
        // is set.
        l.bits |= 1u << k;
        l.v[k] = q.col[k];
      }
  } else if (ch.whole_stitch(x, y)) {
    l.kind = kWhole;
    l.v[0] = colour;
  }
}

CellLook completed_look(const LayerCells& ch, const CellStyle& st, int x, int y) {
  CellLook l;
  const int symbol = ch.symbol(x, y);
  // Padding and cells not marked completed keep the empty look, so after the erase they stay
  // transparent.
  if (ch.padding_symbol(symbol) || ch.completed(x, y) == 0) return l;
  add_stitches(ch, x, y, symbol, l);
  if (l.kind != kNothing && st.stitches) l.bits |= kStitchStyle;
  return l;
}

// The searched value is a mask of quarters when the cell's quarters differ: 5 marks quarters 0 and
// 2. For a whole stitch any nonzero value marks the entire cell.
CellLook searched_look(const LayerCells& ch, int x, int y) {
  CellLook l;
  const int symbol = ch.symbol(x, y);
  const uint32_t s = ch.searched(x, y);
  if (ch.padding_symbol(symbol) || s == 0) return l;
  const uint32_t colour = ch.symbol_colour(symbol);
  const QuarterInfo q = ch.quarter_info(x, y, symbol, colour);
  if (q.present) {
    l.kind = kQuarters;
    for (int k = 0; k < 4; ++k)
      if (s >> k & 1) {
        l.bits |= 1u << k;
        l.v[k] = q.col[k];
      }
    return l;
  }
  if (!ch.whole_stitch(x, y)) return l;
  l.kind = kWhole;
  l.v[0] = colour;
  // An edge where the neighbour is another symbol or has no stitch.
  const int nx[4] = {x - 1, x, x + 1, x}, ny[4] = {y, y - 1, y, y + 1};
  // The bits run left, up, right, down, so differing neighbours to the right and below give 4 + 8
  // = 12. A neighbour outside the chart adds no edge. The look depends on these four cells, so a
  // change to a cell's symbol or stitch can also alter its neighbours' edges.
  for (int k = 0; k < 4; ++k)
    if (ch.in_chart(nx[k], ny[k]) && (ch.symbol(nx[k], ny[k]) != symbol || ch.no_stitch(nx[k], ny[k])))
      l.bits |= 1u << k;
  return l;
}

CellLook symbols_look(const LayerCells& ch, const CellStyle& st, int x, int y) {
  CellLook l;
  const int symbol = ch.symbol(x, y);
  if (ch.padding_symbol(symbol)) return l;
  // Mode 2 shows every symbol and mode 1 those that symbol_shown accepts; any other mode shows
  // none.
  if (!(rt::eq(st.symbolMode, 2) || (rt::eq(st.symbolMode, 1) && ch.symbol_shown(x, y)))) return l;
  const QuarterInfo q = ch.quarter_info(x, y, symbol, ch.symbol_colour(symbol));
  if (q.present) {
    l.kind = kQuarters;
    for (int k = 0; k < 4; ++k)
      if (q.stitched[k]) {
        l.bits |= 1u << k;
        // In this layer v holds glyph frames and not colours, and draw_symbols uses them as such.
        l.v[k] = static_cast<uint32_t>(q.index[k]);
      }
  } else if (ch.whole_stitch(x, y)) {
    l.kind = kWhole;
    l.v[0] = static_cast<uint32_t>(symbol);
  }
  return l;
}

// The progress image shows completed stitches, the preview all of them.
CellLook image_look(const LayerCells& ch, const CellStyle& st, bool onlyCompleted, int x, int y) {
  CellLook l;
  // The tint is set before the early returns so that a cell not yet completed is still painted as
  // bare fabric.
  l.tint = st.fabric;
  const int symbol = ch.symbol(x, y);
  if (symbol < 0) l.bits |= kWhiteBase;
  // Cells with a negative symbol and padding cells both end up white; the negative ones also get a
  // white base tile.
  if (symbol < 0 || symbol == ch.tab().buildPaddingStitchIndex) {
    l.kind = kPaddingImage;
    return l;
  }
  if (onlyCompleted && ch.completed(x, y) == 0) return l;
  add_stitches(ch, x, y, symbol, l);
  return l;
}

void draw_symbols(const CellLook& l, const LayerGeometry& g, const CellSprites& sp, double x0, double y0) {
  // Below 8 pixels the 16-pixel glyphs are drawn scaled, offsets with them.
  const bool small = g.cellSize < 8 && !rt::eq(g.cellSize, 8);
  // At cell size 4 the scale is 0.25, which brings a 16-pixel glyph down to the cell's 4 pixels.
  const double scale = small ? g.cellSize / 16 : 1;
  if (l.kind == kQuarters) {
    const rt::Sprite quarter = sp.symbols[std::clamp(g.n - 1, 0, 5)];
    if (!rt::sprite_exists(quarter)) return;
    // A one-pixel cell cannot be halved, so half stays 1 and all four quarters fall on the same
    // pixel.
    const double half = g.c >= 2 ? g.c / 2 : g.c;
    const double w = rt::sprite_get_width(quarter), h = rt::sprite_get_height(quarter);
    for (int k = 0; k < 4; ++k) {
      if (!(l.bits >> k & 1)) continue;
      // Quarters count row by row: 0 and 1 at the top, 2 and 3 at the bottom, with the odd ones on
      // the right.
      const int col = k % 2, row = k / 2;
      const GlyphPlace at = fit_glyph(x0 + col * (g.c - half), y0 + row * (g.c - half), half,
                                      (col ? 3 : 4) * scale, (row ? 2 : 3) * scale, w, h, scale);
      draw_glyph(quarter, static_cast<int>(l.v[k]), at, scale);
    }
  } else if (l.kind == kWhole) {
    const rt::Sprite whole = small ? sp.symbols[4] : sp.symbols[std::clamp(g.n, 0, 5)];
    if (!rt::sprite_exists(whole)) return;
    const GlyphPlace at = fit_glyph(x0, y0, g.c, 4 * scale, 3 * scale, rt::sprite_get_width(whole),
                                    rt::sprite_get_height(whole), scale);
    draw_glyph(whole, static_cast<int>(l.v[0]), at, scale);
  }
}

}  // namespace

// Keeps the table and buffer addresses so that cell tests need no lookup. An instance must
// therefore not outlive the tab or be used after its tables or buffers are replaced, as
// build_undo_redo_changes can do with the completed and searched marks.
LayerCells::LayerCells(const BuildTab& t)
    : t_(&t),
      W_(t.buildMainStitchWidth),
      H_(t.buildMainStitchHeight),
      padLeft_(t.buildPadLeft),
      padTop_(t.buildPadTop),
      uw_(t.buildMainStitchWidth - t.buildPadLeft - t.buildPadRight),
      uh_(t.buildMainStitchHeight - t.buildPadTop - t.buildPadBottom),
      showSearched_(t.buildToggleShowSearchedStitches),
      symbols_(t.buildSymbols.data()),
      symbolCount_(t.buildSymbols.size()) {
  // The stitch grids cover the chart without its padding, while the marks below cover it with
  // padding. Sizes that are not positive count as no cells, and the product is taken in 64 bits so
  // it cannot overflow.
  const int64_t cells = uw_ > 0 && uh_ > 0 ? int64_t{uw_} * uh_ : 0;
  main_ = grid(t.buffBuildMainStitch, cells);
  // Each cell has four 32-bit words here, one for each quarter.
  quarters_ = grid(t.buffBuildPackedPartialStitch, cells * 4);
  const int64_t padded = W_ > 0 && H_ > 0 ? int64_t{W_} * H_ : 0;
  completed_ = grid(t.buffBuildCompletedStitch, padded);
  searched_ = grid(t.buffBuildSearchedStitch, padded);
}

bool LayerCells::padding_symbol(int symbol) const { return rt::eq(symbol, t_->buildPaddingStitchIndex) || symbol < 0; }

bool LayerCells::full_opaque(int x, int y) const {
  int xu, yu;
  // A nonzero top byte means there is a stitch: 0xFF112233 counts and 0x00112233 does not. The
  // order of the tests matters, since xu and yu are usable only once unpadded has succeeded.
  return main_ && unpadded(x, y, xu, yu) && (word(main_, int64_t{yu} * uw_ + xu) >> 24) != 0;
}

void LayerCells::quarters(int x, int y, uint32_t out[4]) const {
  // The output is cleared first, so a missing buffer or a cell in the padding reads as four empty
  // quarters.
  out[0] = out[1] = out[2] = out[3] = 0;
  int xu, yu;
  if (!quarters_ || !unpadded(x, y, xu, yu)) return;
  // With 10 cells a row, cell (3, 2) is number 23 and its words are 92 to 95.
  const int64_t base = (int64_t{yu} * uw_ + xu) * 4;
  for (int k = 0; k < 4; ++k) out[k] = word(quarters_, base + k);
}

bool LayerCells::whole_stitch(int x, int y) const {
  if (full_opaque(x, y)) return true;
  uint32_t q[4];
  quarters(x, y, q);
  // Four equal quarters in one colour count as a whole stitch even when the main grid has none.
  return q[0] != 0 && q[0] == q[1] && q[0] == q[2] && q[0] == q[3];
}

// This is not the opposite of whole_stitch: a cell with one stitched quarter and no main stitch
// fails both tests.
bool LayerCells::no_stitch(int x, int y) const {
  if (full_opaque(x, y)) return false;
  uint32_t q[4];
  quarters(x, y, q);
  return q[0] == 0 && q[1] == 0 && q[2] == 0 && q[3] == 0;
}

uint32_t LayerCells::stitch_colour(int x, int y) const {
  int xu, yu;
  if (!unpadded(x, y, xu, yu)) return 0;
  if (full_opaque(x, y)) return word(main_, int64_t{yu} * uw_ + xu) & 0xFFFFFF;
  uint32_t q[4];
  quarters(x, y, q);
  // Zero stands for an empty cell, for quarters that differ and also for a black stitch, so it
  // cannot tell a caller that there is no stitch.
  return q[0] != 0 && q[0] == q[1] && q[0] == q[2] && q[0] == q[3] ? q[0] & 0xFFFFFF : 0;
}

QuarterInfo LayerCells::quarter_info(int x, int y, int symbol, uint32_t colour) const {
  QuarterInfo info;
  uint32_t q[4];
  quarters(x, y, q);
  const bool none = q[0] == 0 && q[1] == 0 && q[2] == 0 && q[3] == 0;
  const bool equal = q[0] == q[1] && q[0] == q[2] && q[0] == q[3];
  // Empty or equal quarters are left to the whole-stitch test, so present is set just for cells
  // whose quarters differ.
  if (none || equal) return info;
  info.present = true;
  const bool whole = full_opaque(x, y);
  for (int k = 0; k < 4; ++k) {
    if (q[k] != 0) {
      const uint32_t c = q[k] & 0xFFFFFF;
      info.col[k] = c;
      auto it = t_->mapBuildColorsToSymbols.find(c);
      // A quarter's colour picks its own symbol; a colour missing from the map falls back to the
      // cell's symbol.
      info.index[k] = it != t_->mapBuildColorsToSymbols.end() ? it->second : symbol;
      info.stitched[k] = true;
    } else {
      // An empty quarter takes the cell's colour and counts as stitched if a main stitch lies
      // beneath. With only quarter 0 filled, an opaque main stitch makes all four stitched;
      // without one, just quarter 0 is.
      info.col[k] = colour;
      info.index[k] = symbol;
      info.stitched[k] = whole;
    }
  }
  return info;
}

// The namespace has to be written out, because the plain name would find this member and hide the
// free function.
uint32_t LayerCells::symbol_colour(int symbol) const { return tavrin::symbol_colour(*t_, symbol); }

LayerGeometry layer_geometry_for(double cellSize) {
  LayerGeometry g;
  g.cellSize = cellSize;
  // Picks the largest power of two that fits the cell size, up to 16: size 10 gives n 3 and c 8,
  // size 40 gives n 4 and c 16, and below 2 it stays at n 0 and c 1. The small tolerance lets
  // 7.999995 count as 8.
  int n = 0;
  while (n < 4 && (1 << (n + 1)) <= cellSize + 1e-5) ++n;
  g.n = n;
  g.c = 1 << n;
  return g;
}

LayerGeometry layer_geometry(const BuildTab& t) { return layer_geometry_for(t.buildCellSize); }

// These single-cell forms build a LayerCells on every call and so look up all four buffers; a loop
// over many cells should keep one instance instead.
bool cell_has_whole_stitch(const BuildTab& t, int x, int y) { return LayerCells(t).whole_stitch(x, y); }
uint32_t cell_stitch_colour(const BuildTab& t, int x, int y) { return LayerCells(t).stitch_colour(x, y); }
bool cell_has_no_stitch(const BuildTab& t, int x, int y) { return LayerCells(t).no_stitch(x, y); }
QuarterInfo cell_quarter_info(const BuildTab& t, int x, int y, int symbol, uint32_t colour) {
  return LayerCells(t).quarter_info(x, y, symbol, colour);
}

bool chart_tables_complete(const BuildTab& t) {
  const int64_t cells = int64_t{t.buildMainStitchWidth} * t.buildMainStitchHeight;
  // Pads may fill the whole chart but not exceed it. Negative pads are refused because they would
  // make the unpadded grid larger than the chart.
  const bool pads = t.buildPadLeft >= 0 && t.buildPadTop >= 0 && t.buildPadRight >= 0 && t.buildPadBottom >= 0 &&
                    t.buildPadLeft + t.buildPadRight <= t.buildMainStitchWidth &&
                    t.buildPadTop + t.buildPadBottom <= t.buildMainStitchHeight;
  return pads && t.buildMainStitchWidth > 0 && t.buildMainStitchHeight > 0 &&
         static_cast<int64_t>(t.buildSymbols.size()) >= cells &&
         static_cast<int64_t>(t.buildBlackAndWhiteColors.size()) >= cells;
}

namespace {

// One cell's value of a padded grid, looking up only that buffer.
uint32_t padded_value(const BuildTab& t, rt::Buffer b, int x, int y) {
  // The negative tests come first, since the cast to size_t would turn a negative row into a huge
  // one. The cell must also lie within the symbol table.
  if (x < 0 || y < 0 || x >= t.buildMainStitchWidth || y >= t.buildMainStitchHeight ||
      static_cast<std::size_t>(y) * t.buildMainStitchWidth + x >= t.buildSymbols.size())
    return 0;
  const uint8_t* p = grid(b, int64_t{t.buildMainStitchWidth} * t.buildMainStitchHeight);
  uint32_t v = 0;
  // Copying the four bytes needs no alignment, and a missing or short buffer leaves the value at
  // zero.
  if (p) std::memcpy(&v, p + (int64_t{y} * t.buildMainStitchWidth + x) * 4, 4);
  return v;
}

}  // namespace

uint32_t cell_completed(const BuildTab& t, int x, int y) { return padded_value(t, t.buffBuildCompletedStitch, x, y); }
uint32_t cell_searched(const BuildTab& t, int x, int y) { return padded_value(t, t.buffBuildSearchedStitch, x, y); }

uint32_t symbol_colour(const BuildTab& t, int symbol) {
  // A symbol outside the table gives 0, the same value as black; the top byte is dropped so that
  // just the colour remains.
  return symbol >= 0 && static_cast<std::size_t>(symbol) < t.buildSymbolsToColors.size()
             ? t.buildSymbolsToColors[symbol] & 0xFFFFFF
             : 0;
}

bool symbol_shown(const BuildTab& t, int x, int y) {
  // Searched marks count only while they are being shown; completed marks count regardless.
  return cell_completed(t, x, y) != 0 || (t.buildToggleShowSearchedStitches && cell_searched(t, x, y) != 0);
}

GlyphPlace fit_glyph(double x0, double y0, double side, double ox, double oy, double w, double h, double s) {
  // The wanted offset shrinks until the glyph fits: side 16, width 14, scale 1 and offset 4 give
  // 2. A glyph larger than the side starts at the edge and runs over the far one.
  return {x0 + std::max(0.0, std::min(ox, side - w * s)), y0 + std::max(0.0, std::min(oy, side - h * s))};
}

// Finds every sprite by name, so callers painting many cells should fetch the set once and pass it
// on. Names that are not found are handled when drawing, which checks that each sprite exists.
CellSprites cell_sprites() {
  CellSprites sp;
  sp.tile = rt::sprite_find(kCellTileSprite);
  sp.stitch = rt::sprite_find(kCellStitchSprite);
  sp.square = rt::sprite_find(kCellSquareSprite);
  sp.searched = rt::sprite_find(kSearchedSquareSprite);
  for (int k = 0; k < 4; ++k) {
    sp.quarterStitch[k] = rt::sprite_find(kQuarterStitchSprites[k]);
    sp.quarterSquare[k] = rt::sprite_find(kQuarterSquareSprites[k]);
    sp.edges[k] = rt::sprite_find(kSearchedEdgeSprites[k]);
  }
  for (int k = 0; k < 6; ++k) sp.symbols[k] = chart_symbol_sprite(k);
  return sp;
}

CellStyle cell_style(const BuildTab& t) {
  CellStyle st;
  st.stitches = t.buildToggleShowSquaresStitches;
  st.symbolMode = t.buildDisplaySymbolsType;
  st.fabric = static_cast<uint32_t>(t.buildBackgroundColor) & 0xFFFFFF;
  return st;
}

// Decides what a cell shows without drawing anything; draw_cell_look turns the result into
// sprites. Both must read kind, bits and v in the same way for a given layer.
CellLook cell_look(const LayerCells& ch, const CellStyle& st, CellLayer layer, int x, int y) {
  switch (layer) {
    case CellLayer::WhiteBackground: return background_look(ch, st, x, y);
    case CellLayer::Completed: return completed_look(ch, st, x, y);
    case CellLayer::Searched: return searched_look(ch, x, y);
    case CellLayer::Symbols: return symbols_look(ch, st, x, y);
    case CellLayer::Progress: return image_look(ch, st, true, x, y);
    case CellLayer::Preview: return image_look(ch, st, false, x, y);
  }
  return {};
}

// These layers are erased to the ground colour, the others to transparent so that what lies
// beneath them shows through.
bool layer_has_ground(CellLayer layer) {
  return layer == CellLayer::WhiteBackground || layer == CellLayer::Progress || layer == CellLayer::Preview;
}

void draw_cell_look(CellLayer layer, const CellLook& l, const LayerGeometry& g, const CellSprites& sp, double x0,
                    double y0) {
  // Cell sprites go at the mark origin, one pixel up and left of the cell.
  const double mx = x0 - 1, my = y0 - 1;
  switch (layer) {
    case CellLayer::WhiteBackground: draw_cell_sprite(sp.tile, g.n, mx, my, l.tint); break;
    case CellLayer::Completed: {
      const bool stitches = l.bits & kStitchStyle;
      if (l.kind == kQuarters) {
        for (int k = 0; k < 4; ++k)
          if (l.bits >> k & 1) draw_cell_sprite(stitches ? sp.quarterStitch[k] : sp.quarterSquare[k], g.n, mx, my, l.v[k]);
      } else if (l.kind == kWhole) {
        draw_cell_sprite(stitches ? sp.stitch : sp.square, g.n, mx, my, l.v[0]);
      }
      break;
    }
    case CellLayer::Searched:
      if (l.kind == kQuarters) {
        // Each searched quarter's mark fills its own quarter of the cell.
        const int f = std::max(0, g.n - 1), half = g.c / 2;
        // At 16 pixels half is 8, so quarter 3 goes 8 right and 8 down using frame 3, the tile one
        // size smaller.
        for (int k = 0; k < 4; ++k)
          if (l.bits >> k & 1) draw_cell_sprite(sp.searched, f, mx + (k % 2) * half, my + (k / 2) * half, l.v[k]);
      } else if (l.kind == kWhole) {
        // The mark goes down first so that its edges are drawn over it and not hidden.
        draw_cell_sprite(sp.searched, g.n, mx, my, l.v[0]);
        for (int k = 0; k < 4; ++k)
          if (l.bits >> k & 1) draw_cell_sprite(sp.edges[k], g.n, mx, my, l.v[0]);
      }
      break;
    case CellLayer::Symbols: draw_symbols(l, g, sp, x0, y0); break;
    case CellLayer::Progress:
    case CellLayer::Preview:
      // The fabric tile (white off the chart), then the stitches over it, in
      // stitch style.
      draw_cell_sprite(sp.tile, g.n, mx, my, l.bits & kWhiteBase ? 0xFFFFFF : l.tint);
      if (l.kind == kPaddingImage) {
        // A padding cell's first tile may carry the fabric tint, so this white one covers it.
        draw_cell_sprite(sp.tile, g.n, mx, my, 0xFFFFFF);
      } else if (l.kind == kQuarters) {
        draw_cell_sprite(sp.tile, g.n, mx, my, l.tint);
        for (int k = 0; k < 4; ++k)
          if (l.bits >> k & 1) draw_cell_sprite(sp.quarterStitch[k], g.n, mx, my, l.v[k]);
      } else if (l.kind == kWhole) {
        draw_cell_sprite(sp.stitch, g.n, mx, my, l.v[0]);
      }
      break;
  }
}

void paint_layer_cell(const LayerCells& ch, const CellStyle& st, CellLayer layer, const LayerGeometry& g,
                      const CellSprites& sp, int x, int y) {
  // Cells are spaced by the power-of-two size and not by cellSize: cell (3, 2) at c 16 starts at
  // (48, 32).
  const double x0 = static_cast<double>(x) * g.c, y0 = static_cast<double>(y) * g.c;
  // The old content has to go first, since a look of kNothing draws no marks and would leave
  // earlier ones standing.
  erase_cell(g, x0, y0, layer_has_ground(layer));
  draw_cell_look(layer, cell_look(ch, st, layer, x, y), g, sp, x0, y0);
}

void paint_layer_cell(const BuildTab& t, CellLayer layer, const LayerGeometry& g, const CellSprites& sp, int x,
                      int y) {
  // Builds the cell reader and the style afresh for one cell; the other overload lets a loop share
  // them.
  paint_layer_cell(LayerCells(t), cell_style(t), layer, g, sp, x, y);
}

}  // namespace tavrin
