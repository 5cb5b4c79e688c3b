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
  if (!rt::buffer_exists(b) || rt::buffer_get_size(b) < cells * 4) return nullptr;
  return static_cast<const uint8_t*>(rt::buffer_get_address(b));
}

uint32_t read_u32(const uint8_t* p, int64_t index) {
  uint32_t v;
  std::memcpy(&v, p + index * 4, 4);
  return v;
}

int unpadded_width(const BuildTab& t) { return t.buildMainStitchWidth - t.buildPadLeft - t.buildPadRight; }
int unpadded_height(const BuildTab& t) { return t.buildMainStitchHeight - t.buildPadTop - t.buildPadBottom; }

bool in_chart(const BuildTab& t, int x, int y) {
  return x >= 0 && y >= 0 && x < t.buildMainStitchWidth && y < t.buildMainStitchHeight &&
         static_cast<std::size_t>(y) * t.buildMainStitchWidth + x < t.buildSymbols.size();
}

// The unpadded cell of a padded one, or false on padding.
bool unpadded(const BuildTab& t, int x, int y, int& xu, int& yu) {
  xu = x - t.buildPadLeft;
  yu = y - t.buildPadTop;
  return xu >= 0 && yu >= 0 && xu < unpadded_width(t) && yu < unpadded_height(t);
}

// The four packed quarter colours of a padded cell (zeros on padding).
void quarter_colours(const BuildTab& t, int x, int y, uint32_t out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0;
  int xu, yu;
  if (!unpadded(t, x, y, xu, yu)) return;
  const int64_t cells = int64_t{unpadded_width(t)} * unpadded_height(t);
  const uint8_t* p = grid(t.buffBuildPackedPartialStitch, cells * 4);
  if (!p) return;
  const int64_t base = (int64_t{yu} * unpadded_width(t) + xu) * 4;
  for (int k = 0; k < 4; ++k) out[k] = read_u32(p, base + k);
}

bool full_pixel_opaque(const BuildTab& t, int x, int y) {
  int xu, yu;
  if (!unpadded(t, x, y, xu, yu)) return false;
  const uint8_t* p = grid(t.buffBuildMainStitch, int64_t{unpadded_width(t)} * unpadded_height(t));
  return p && (read_u32(p, int64_t{yu} * unpadded_width(t) + xu) >> 24) != 0;
}

uint32_t padded_value(const BuildTab& t, rt::Buffer b, int x, int y) {
  if (!in_chart(t, x, y)) return 0;
  const uint8_t* p = grid(b, int64_t{t.buildMainStitchWidth} * t.buildMainStitchHeight);
  return p ? read_u32(p, int64_t{y} * t.buildMainStitchWidth + x) : 0;
}

int symbol_of(const BuildTab& t, int x, int y) {
  return in_chart(t, x, y) ? t.buildSymbols[static_cast<std::size_t>(y) * t.buildMainStitchWidth + x] : -1;
}

bool is_padding_symbol(const BuildTab& t, int symbol) { return rt::eq(symbol, t.buildPaddingStitchIndex) || symbol < 0; }

void draw_cell_sprite(rt::Sprite s, int frame, double x, double y, uint32_t colour) {
  if (rt::sprite_exists(s)) rt::draw_sprite_ext(s, frame, x, y, 1, 1, 0, rt::Colour(colour), 1);
}

// Erases the cell's square to transparent, or to the ground colour.
void erase_cell(const LayerGeometry& g, int x, int y, bool ground) {
  const double x0 = static_cast<double>(x) * g.c, y0 = static_cast<double>(y) * g.c, x1 = x0 + g.c - 1, y1 = y0 + g.c - 1;
  const double alpha = rt::draw_get_alpha();
  rt::draw_set_alpha(1);
  if (ground) {
    rt::gpu_set_blendmode(rt::bm_normal);
    const rt::Colour k(kLayerGround);
    rt::draw_rectangle_colour(x0, y0, x1, y1, k, k, k, k, false);
  } else {
    rt::gpu_set_blendmode_ext(rt::bm_zero, rt::bm_zero);
    rt::draw_rectangle(x0, y0, x1, y1, false);
    rt::gpu_set_blendmode(rt::bm_normal);
  }
  rt::draw_set_alpha(alpha);
}

// Draws glyph `frame` of a symbol set; a symbol past the set draws nothing.
void draw_glyph(rt::Sprite set, int frame, const GlyphPlace& at, double scale) {
  if (!rt::sprite_exists(set) || frame < 0 || frame >= rt::sprite_get_number(set)) return;
  rt::draw_sprite_ext(set, frame, at.x, at.y, scale, scale, 0, rt::Colour(0xFFFFFF), 1);
}

void paint_background(const BuildTab& t, const LayerGeometry& g, const CellSprites& sp, int x, int y) {
  erase_cell(g, x, y, true);
  const uint32_t tint =
      cell_has_no_stitch(t, x, y) ? static_cast<uint32_t>(t.buildBackgroundColor) & 0xFFFFFF : 0xFFFFFF;
  draw_cell_sprite(sp.tile, g.n, static_cast<double>(x) * g.c - 1, static_cast<double>(y) * g.c - 1, tint);
}

void paint_completed(const BuildTab& t, const LayerGeometry& g, const CellSprites& sp, int x, int y) {
  erase_cell(g, x, y, false);
  const int symbol = symbol_of(t, x, y);
  if (is_padding_symbol(t, symbol) || cell_completed(t, x, y) == 0) return;
  const bool stitches = t.buildToggleShowSquaresStitches;
  const uint32_t colour = symbol_colour(t, symbol);
  const QuarterInfo q = cell_quarter_info(t, x, y, symbol, colour);
  const double mx = static_cast<double>(x) * g.c - 1, my = static_cast<double>(y) * g.c - 1;
  if (q.present) {
    for (int k = 0; k < 4; ++k)
      if (q.stitched[k])
        draw_cell_sprite(stitches ? sp.quarterStitch[k] : sp.quarterSquare[k], g.n, mx, my, q.col[k]);
  } else if (cell_has_whole_stitch(t, x, y)) {
    draw_cell_sprite(stitches ? sp.stitch : sp.square, g.n, mx, my, colour);
  }
}

void paint_searched(const BuildTab& t, const LayerGeometry& g, const CellSprites& sp, int x, int y) {
  erase_cell(g, x, y, false);
  const int symbol = symbol_of(t, x, y);
  const uint32_t s = cell_searched(t, x, y);
  if (is_padding_symbol(t, symbol) || s == 0) return;
  const uint32_t colour = symbol_colour(t, symbol);
  const QuarterInfo q = cell_quarter_info(t, x, y, symbol, colour);
  if (q.present) {
    // Each searched quarter's mark fills its own quarter of the cell.
    const int f = std::max(0, g.n - 1), half = g.c / 2;
    for (int k = 0; k < 4; ++k)
      if (s >> k & 1)
        draw_cell_sprite(sp.searched, f, static_cast<double>(x) * g.c + (k % 2) * half - 1, static_cast<double>(y) * g.c + (k / 2) * half - 1,
                         q.col[k]);
    return;
  }
  if (!cell_has_whole_stitch(t, x, y)) return;
  const double mx = static_cast<double>(x) * g.c - 1, my = static_cast<double>(y) * g.c - 1;
  draw_cell_sprite(sp.searched, g.n, mx, my, colour);
  const int nx[4] = {x - 1, x, x + 1, x}, ny[4] = {y, y - 1, y, y + 1};
  for (int k = 0; k < 4; ++k) {
    if (!in_chart(t, nx[k], ny[k])) continue;
    if (symbol_of(t, nx[k], ny[k]) != symbol || cell_has_no_stitch(t, nx[k], ny[k]))
      draw_cell_sprite(sp.edges[k], g.n, mx, my, colour);
  }
}

void paint_symbols(const BuildTab& t, const LayerGeometry& g, const CellSprites& sp, int x, int y) {
  erase_cell(g, x, y, false);
  const int symbol = symbol_of(t, x, y);
  if (is_padding_symbol(t, symbol)) return;
  const double mode = t.buildDisplaySymbolsType;
  if (!(rt::eq(mode, 2) || (rt::eq(mode, 1) && symbol_shown(t, x, y)))) return;
  // Below 8 pixels the 16-pixel glyphs are drawn scaled, offsets with them.
  const bool small = g.cellSize < 8 && !rt::eq(g.cellSize, 8);
  const double scale = small ? g.cellSize / 16 : 1;
  const rt::Sprite whole = small ? sp.symbols[4] : sp.symbols[std::clamp(g.n, 0, 5)];
  const rt::Sprite quarter = sp.symbols[std::clamp(g.n - 1, 0, 5)];
  const QuarterInfo q = cell_quarter_info(t, x, y, symbol, symbol_colour(t, symbol));
  const double x0 = static_cast<double>(x) * g.c, y0 = static_cast<double>(y) * g.c;
  if (q.present) {
    if (!rt::sprite_exists(quarter)) return;
    const double half = g.c >= 2 ? g.c / 2 : g.c;
    const double w = rt::sprite_get_width(quarter), h = rt::sprite_get_height(quarter);
    for (int k = 0; k < 4; ++k) {
      if (!q.stitched[k]) continue;
      const int col = k % 2, row = k / 2;
      const GlyphPlace at = fit_glyph(x0 + col * (g.c - half), y0 + row * (g.c - half), half,
                                      (col ? 3 : 4) * scale, (row ? 2 : 3) * scale, w, h, scale);
      draw_glyph(quarter, q.index[k], at, scale);
    }
  } else if (cell_has_whole_stitch(t, x, y) && rt::sprite_exists(whole)) {
    const GlyphPlace at = fit_glyph(x0, y0, g.c, 4 * scale, 3 * scale, rt::sprite_get_width(whole),
                                    rt::sprite_get_height(whole), scale);
    draw_glyph(whole, symbol, at, scale);
  }
}

}  // namespace

LayerGeometry layer_geometry_for(double cellSize) {
  LayerGeometry g;
  g.cellSize = cellSize;
  int n = 0;
  while (n < 4 && (1 << (n + 1)) <= cellSize + 1e-5) ++n;
  g.n = n;
  g.c = 1 << n;
  return g;
}

LayerGeometry layer_geometry(const BuildTab& t) { return layer_geometry_for(t.buildCellSize); }

bool cell_has_whole_stitch(const BuildTab& t, int x, int y) {
  if (full_pixel_opaque(t, x, y)) return true;
  uint32_t q[4];
  quarter_colours(t, x, y, q);
  return q[0] != 0 && q[0] == q[1] && q[0] == q[2] && q[0] == q[3];
}

uint32_t cell_stitch_colour(const BuildTab& t, int x, int y) {
  int xu, yu;
  if (!unpadded(t, x, y, xu, yu)) return 0;
  if (full_pixel_opaque(t, x, y)) {
    const uint8_t* p = grid(t.buffBuildMainStitch, int64_t{unpadded_width(t)} * unpadded_height(t));
    return read_u32(p, int64_t{yu} * unpadded_width(t) + xu) & 0xFFFFFF;
  }
  uint32_t q[4];
  quarter_colours(t, x, y, q);
  return q[0] != 0 && q[0] == q[1] && q[0] == q[2] && q[0] == q[3] ? q[0] & 0xFFFFFF : 0;
}

bool cell_has_no_stitch(const BuildTab& t, int x, int y) {
  if (full_pixel_opaque(t, x, y)) return false;
  uint32_t q[4];
  quarter_colours(t, x, y, q);
  return q[0] == 0 && q[1] == 0 && q[2] == 0 && q[3] == 0;
}

QuarterInfo cell_quarter_info(const BuildTab& t, int x, int y, int symbol, uint32_t colour) {
  QuarterInfo info;
  uint32_t q[4];
  quarter_colours(t, x, y, q);
  const bool none = q[0] == 0 && q[1] == 0 && q[2] == 0 && q[3] == 0;
  const bool equal = q[0] == q[1] && q[0] == q[2] && q[0] == q[3];
  if (none || equal) return info;
  info.present = true;
  const bool whole = full_pixel_opaque(t, x, y);
  for (int k = 0; k < 4; ++k) {
    if (q[k] != 0) {
      const uint32_t c = q[k] & 0xFFFFFF;
      info.col[k] = c;
      auto it = t.mapBuildColorsToSymbols.find(c);
      info.index[k] = it != t.mapBuildColorsToSymbols.end() ? it->second : symbol;
      info.stitched[k] = true;
    } else {
      info.col[k] = colour;
      info.index[k] = symbol;
      info.stitched[k] = whole;
    }
  }
  return info;
}

bool chart_tables_complete(const BuildTab& t) {
  const int64_t cells = int64_t{t.buildMainStitchWidth} * t.buildMainStitchHeight;
  const bool pads = t.buildPadLeft >= 0 && t.buildPadTop >= 0 && t.buildPadRight >= 0 && t.buildPadBottom >= 0 &&
                    t.buildPadLeft + t.buildPadRight <= t.buildMainStitchWidth &&
                    t.buildPadTop + t.buildPadBottom <= t.buildMainStitchHeight;
  return pads && t.buildMainStitchWidth > 0 && t.buildMainStitchHeight > 0 &&
         static_cast<int64_t>(t.buildSymbols.size()) >= cells &&
         static_cast<int64_t>(t.buildBlackAndWhiteColors.size()) >= cells;
}

uint32_t cell_completed(const BuildTab& t, int x, int y) { return padded_value(t, t.buffBuildCompletedStitch, x, y); }
uint32_t cell_searched(const BuildTab& t, int x, int y) { return padded_value(t, t.buffBuildSearchedStitch, x, y); }

uint32_t symbol_colour(const BuildTab& t, int symbol) {
  return symbol >= 0 && static_cast<std::size_t>(symbol) < t.buildSymbolsToColors.size()
             ? t.buildSymbolsToColors[symbol] & 0xFFFFFF
             : 0;
}

bool symbol_shown(const BuildTab& t, int x, int y) {
  return cell_completed(t, x, y) != 0 || (t.buildToggleShowSearchedStitches && cell_searched(t, x, y) != 0);
}

GlyphPlace fit_glyph(double x0, double y0, double side, double ox, double oy, double w, double h, double s) {
  return {x0 + std::max(0.0, std::min(ox, side - w * s)), y0 + std::max(0.0, std::min(oy, side - h * s))};
}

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

void paint_layer_cell(const BuildTab& t, CellLayer layer, const LayerGeometry& g, const CellSprites& sp, int x,
                      int y) {
  switch (layer) {
    case CellLayer::WhiteBackground: paint_background(t, g, sp, x, y); break;
    case CellLayer::Completed: paint_completed(t, g, sp, x, y); break;
    case CellLayer::Searched: paint_searched(t, g, sp, x, y); break;
    case CellLayer::Symbols: paint_symbols(t, g, sp, x, y); break;
  }
}

}  // namespace tavrin
