// The stitch-view layers: white background, template, completed, searched
// and symbols, built cell by cell with the layer cell painter.
#include "build/view/layers.hpp"

#include <cstring>
#include <string>
#include <utility>

#include "build/build_state.hpp"
#include "build/project_pending.hpp"
#include "build/view/cell_painter.hpp"
#include "build/view/images.hpp"
#include "build/view/layer_surface.hpp"
#include "build/view/repaint_cells.hpp"
#include "lib/colour.hpp"
#include "rt/buffer.hpp"
#include "rt/debug.hpp"
#include "rt/error.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

// Builds a cell layer: creates it and paints every padded cell.
void build_cell_layer(BuildTab& t, Owned<rt::Surface>& surface, CellLayer layer, const char* name) {
  if (rt::surface_exists(surface)) return;
  const LayerGeometry g = layer_geometry(t);
  const int W = t.buildMainStitchWidth, H = t.buildMainStitchHeight;
  // Both checks come before a surface is made, so incomplete tables or an oversized chart leave
  // the layer missing and the next rebuild tries again.
  if (!chart_tables_complete(t) || !build_layers_fit(W, H, t.buildCellSize)) {
    rt::show_debug_message(std::string("Build layer ") + name + " skipped: too large");
    return;
  }
  const LayerSurface had = create_layer_surface(t, surface, int64_t{W} * g.c, int64_t{H} * g.c, name);
  if (had == LayerSurface::None) return;
  // `had` goes along because a reused spare may still hold old pixels, while a new surface starts
  // transparent.
  paint_layer_or_drop(t, surface, layer, g, name, had);
}

}  // namespace

// Works in 64 bits and tests the sides before multiplying them, so the byte product cannot
// overflow. With c = 8, a 1000 x 1000 chart needs 8000 * 8000 * 4 = 256,000,000 bytes a layer;
// four make 1,024,000,000, just under the budget of 1,073,741,824. With c = 16 the same chart
// needs four times as much and is refused, which is how a zoom step gets turned down.
bool build_layers_fit(int W, int H, double cellSize) {
  if (W < 1 || H < 1) return false;
  const int64_t c = layer_geometry_for(cellSize).c;
  const int64_t w = W * c, h = H * c;
  if (w > rt::kSurfaceMaxSide || h > rt::kSurfaceMaxSide) return false;
  const int64_t bytes = w * h * 4;
  return bytes <= rt::kSurfaceMaxBytes && 4 * bytes <= kLayerBudgetBytes;
}

void build_layer_white_background(BuildTab& t) {
  build_cell_layer(t, t.surfBuildWhiteBackgroundStitch, CellLayer::WhiteBackground, "white background");
}
void build_layer_completed(BuildTab& t) {
  build_cell_layer(t, t.surfBuildCompletedStitch, CellLayer::Completed, "completed");
}
void build_layer_searched(BuildTab& t) {
  build_cell_layer(t, t.surfBuildSearchedStitch, CellLayer::Searched, "searched");
}
void build_layer_symbols(BuildTab& t) { build_cell_layer(t, t.surfBuildSymbolsStitch, CellLayer::Symbols, "symbols"); }

// Unlike the cell layers, the template has a fixed scale of two pixels a cell side, so its size
// does not depend on the cell size and build_layers_fit is not asked. It is filled either from the
// saved pixel copy or from the chart, and only the second way makes a new copy.
void build_layer_template(BuildTab& t) {
  if (rt::surface_exists(t.surfBuildTemplateStitch)) return;
  const int W = t.buildMainStitchWidth, H = t.buildMainStitchHeight;
  if (!chart_tables_complete(t)) return;
  const LayerSurface had = create_layer_surface(t, t.surfBuildTemplateStitch, 2 * int64_t{W}, 2 * int64_t{H}, "template");
  if (had == LayerSurface::None) return;
  // Four pixels of four bytes make 16 bytes a cell: a 100 x 80 chart takes 200 * 160 * 4 =
  // 128,000. A saved copy smaller than this cannot fill the surface and is passed over.
  const int64_t bytes = int64_t{2 * W} * (2 * H) * 4;
  // A lost template comes back from its pixel copy without reading the chart.
  if (rt::buffer_exists(t.buffBuildTemplateStitch) && rt::buffer_get_size(t.buffBuildTemplateStitch) >= bytes) {
    rt::buffer_set_surface(t.buffBuildTemplateStitch, t.surfBuildTemplateStitch, 0);
    return;
  }
  // Two by two pixels a cell, opaque, written straight into the transparent
  // surface (a spare is cleared first).
  const rt::SurfacePixels px = rt::surface_pixels(t.surfBuildTemplateStitch);
  // The loop below writes stitched quarters only, so whatever a spare held elsewhere would show
  // through if it were not zeroed here.
  if (had == LayerSurface::Spare && px.data) std::memset(px.data, 0, static_cast<std::size_t>(px.size_bytes()));
  const LayerCells ch(t);
  const int pl = t.buildPadLeft, pt = t.buildPadTop;
  const int uw = W - pl - t.buildPadRight, uh = H - pt - t.buildPadBottom;
  const bool grey = t.buildToggleChangeTemplate;
  // Writes one opaque pixel and drops coordinates outside the surface, since nothing else guards
  // the raw memory. Alpha is forced to 255 whatever the top byte of `colour` holds.
  auto put = [&](int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= px.width || y >= px.height) return;
    const uint32_t v = 0xFF000000u | (colour & 0xFFFFFF);  // R, G, B, A in memory order
    std::memcpy(px.data + (static_cast<std::size_t>(y) * px.width + x) * 4, &v, 4);
  };
  // Walks the chart without its padding; xu and yu count from the first unpadded cell, while x and
  // y are the padded coordinates the chart lookups take.
  for (int yu = 0; yu < uh; ++yu)
    for (int xu = 0; xu < uw; ++xu) {
      const int x = pl + xu, y = pt + yu;
      const int symbol = ch.symbol(x, y);
      // A negative symbol or the padding index means there is nothing to draw, so these pixels
      // stay transparent.
      if (symbol < 0 || symbol == t.buildPaddingStitchIndex) continue;
      const uint32_t colour =
          grey ? static_cast<uint32_t>(t.black_and_white_at(x, y)) & 0xFFFFFF : ch.stitch_colour(x, y);
      const QuarterInfo q = ch.quarter_info(x, y, symbol, colour);
      const int ox = pl + 2 * xu, oy = pt + 2 * yu;
      if (q.present) {
        // k numbers the quarters row by row: 0 top left, 1 top right, 2 bottom left, 3 bottom
        // right. Each stitched quarter has its own colour, so the grey conversion is done per
        // quarter instead of using `colour`.
        for (int k = 0; k < 4; ++k)
          if (q.stitched[k])
            put(ox + k % 2, oy + k / 2, grey ? get_black_and_white_color(rt::Colour(q.col[k])).bgr : q.col[k]);
      } else if (ch.whole_stitch(x, y)) {
        // A whole stitch fills all four pixels with one colour; a cell with neither quarters nor a
        // whole stitch is left transparent.
        for (int k = 0; k < 4; ++k) put(ox + k % 2, oy + k / 2, colour);
      }
    }
  // The copy is only a shortcut for the next rebuild, so failing to make it must not lose the
  // finished template. The member is set after the pixels are read, so an error leaves it as it
  // was.
  try {
    rt::Buffer copy = rt::buffer_create(bytes, rt::buffer_fixed, 1);
    rt::buffer_get_surface(copy, t.surfBuildTemplateStitch, 0);
    t.buffBuildTemplateStitch = copy;
  } catch (const rt::Error& e) {
    rt::show_debug_message(std::string("Build template copy skipped: ") + e.what());
  }
}

void build_stitch_view_layers(BuildTab& t) {
  build_layer_white_background(t);
  build_layer_template(t);
  build_layer_completed(t);
  build_layer_searched(t);
  build_layer_symbols(t);
}

void build_rebuild_missing_layers(BuildTab& t, const UiTab& u) {
  // Spares this rebuild cannot use go first (it makes four cell layers,
  // the template and two images), the rest after it, so that they never
  // add to the layers' memory for long.
  const int64_t W = t.buildMainStitchWidth, H = t.buildMainStitchHeight, side = layer_geometry(t).c;
  // The sizes are those the builders will ask for: the cell size goes in four times, once per cell
  // layer, and the two images take 8 pixels a cell. For a 100 x 80 chart the images are 800 x 640
  // and the template 200 x 160. Keep this list in step with the builders, or usable spares are
  // dropped too early.
  const std::pair<int64_t, int64_t> cell{W * side, H * side}, image{8 * W, 8 * H};
  drop_spare_layer_surfaces(t, {cell, cell, cell, cell, {2 * W, 2 * H}, image, image});
  build_stitch_view_layers(t);
  build_image_progress(t, u);
  build_image_preview(t, u);
  drop_spare_layer_surfaces(t);
}

void build_clear_layer_surfaces(BuildTab& t) {
  for (Owned<rt::Surface>* s : {&t.surfBuildWhiteBackgroundStitch, &t.surfBuildTemplateStitch,
                                &t.surfBuildCompletedStitch, &t.surfBuildSearchedStitch, &t.surfBuildSymbolsStitch,
                                &t.surfBuildProgressStitch, &t.surfBuildPreviewStitch})
    retire_layer_surface(t, *s);
  // With the copy left in place, the next template build would restore the old pixels instead of
  // reading the chart.
  t.buffBuildTemplateStitch.reset();
}

// The order matters: clearing turns the layers into spares, and only then can dropping the spares
// release them.
void build_free_tab_surfaces(BuildTab& t) {
  build_clear_layer_surfaces(t);
  drop_spare_layer_surfaces(t);
}

void build_repaint_cells(BuildTab& tab, BuildLayer layer, std::span<const BuildCell> cells) {
  // Stays null for a value outside the enum, which the test below turns into a plain return.
  Owned<rt::Surface>* surface = nullptr;
  CellLayer painted = CellLayer::Completed;
  switch (layer) {
    case BuildLayer::Completed: surface = &tab.surfBuildCompletedStitch; break;
    case BuildLayer::Searched:
      surface = &tab.surfBuildSearchedStitch;
      painted = CellLayer::Searched;
      break;
    case BuildLayer::Symbols:
      surface = &tab.surfBuildSymbolsStitch;
      painted = CellLayer::Symbols;
      break;
  }
  // Everything that can end the call early is tested before the draw target changes, so the target
  // set below is reset on the normal way out.
  if (!surface || !rt::surface_exists(*surface) || cells.empty()) return;
  const LayerGeometry g = layer_geometry(tab);
  const CellSprites sp = cell_sprites();
  const LayerCells ch(tab);
  const CellStyle style = cell_style(tab);
  // Target, geometry, sprites and style are set up once for the whole list, which makes one call
  // with many cells cheaper than many calls with one.
  rt::surface_set_target(*surface);
  for (const BuildCell& cell : cells)
    if (cell.x >= 0 && cell.y >= 0 && cell.x < tab.buildMainStitchWidth && cell.y < tab.buildMainStitchHeight)
      paint_layer_cell(ch, style, painted, g, sp, cell.x, cell.y);
  rt::surface_reset_target();
}

}  // namespace tavrin
