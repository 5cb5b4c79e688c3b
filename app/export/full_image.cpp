// The whole chart as one picture at 16 pixels per stitch, with its pixel copy.
#include <algorithm>

#include "export/cell_tiles.hpp"
#include "export/chart_export.hpp"
#include "export/grid_pixels.hpp"
#include "lib/spinner.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

// Writes the whole chart image into out (the image's side by side pixels):
// white, every cell by tiles, the grid. False when a cell cannot be drawn as
// a tile, the kinds of cell are too many for tiles to save anything, or the
// grid written differs from the grid drawn; out is then to be drawn anew.
bool write_full_image(uint32_t* out, const ChartCells& cells) {
  const std::optional<GridWords> words = written_grid_words();
  if (!words) return false;
  const int w = static_cast<int>(chart_image_side(cells.width)), h = static_cast<int>(chart_image_side(cells.height));
  const size_t stride = static_cast<size_t>(w);
  // A cell's squares reach one pixel past its 16, into the next cell's first
  // column and row, which the next cell covers again. The tiles whiten the
  // rows they reach as they go; the image's last row is past them.
  const CellTiling tiling{kChartCellSize, kChartCellSize + 1, 0};
  const CellDraw draw = [&](int x, int y, double X, double Y) { draw_chart_cell(cells, x, y, X, Y); };
  if (!write_cell_tiles(cells, tiling, draw, out, w, h, 0, 0, words->white)) return false;
  const int reached = std::min(h, kChartCellSize * (cells.height - 1) + tiling.tile);
  std::fill_n(out + stride * static_cast<size_t>(reached), stride * static_cast<size_t>(h - reached), words->white);
  write_chart_grid(out, w, h, 0, 0, cells.width, cells.height, words->black);
  return true;
}

}  // namespace

void image_export_chart_create_full_page(ExportRecords r) {
  ExportTab& e = r.tab;
  ChartCells cells;
  // The caller made the surface at the chart's size, or none: it is then
  // made after the pixel copy, so the memory of the image last freed at this
  // size (the chart in the other colour choice) goes to the pixels written,
  // not to the surface's own pixels, which are never touched while it shows
  // the copy. A chart whose layers cannot be had, or a surface of another
  // size, gets no picture.
  const bool made = !e.surfImageExportChartStitch.is_none() && rt::surface_exists(e.surfImageExportChartStitch);
  if (!chart_cells_of_tab(r.image, e, cells) ||
      (made && (rt::surface_get_width(e.surfImageExportChartStitch) != e.imageExportStitchWidth ||
                rt::surface_get_height(e.surfImageExportChartStitch) != e.imageExportStitchHeight)) ||
      e.imageExportStitchWidth != chart_image_side(cells.width) ||
      e.imageExportStitchHeight != chart_image_side(cells.height))
    return;
  loading_wheel_start(r.lib);
  const int64_t bytes = int64_t{e.imageExportStitchWidth} * e.imageExportStitchHeight * 4;
  e.buffImageExportChartStitch.reset();
  e.buffImageExportChartStitch = rt::buffer_create(bytes, rt::buffer_fixed, 1);
  if (!made) {
    e.surfImageExportChartStitch.reset();
    e.surfImageExportChartStitch = rt::surface_create(e.imageExportStitchWidth, e.imageExportStitchHeight);
  }
  const rt::Surface target = e.surfImageExportChartStitch;
  const rt::Buffer copy = e.buffImageExportChartStitch;
  if (write_full_image(static_cast<uint32_t*>(rt::buffer_get_address(copy)), cells)) {
    // A chart of few kinds of cell, written into the pixel copy, which the
    // surface shows: one block of pixels, never copied.
    rt::buffer_mark_written(copy, 0, bytes);
    rt::buffer_set_surface_shared(copy, target);
  } else {
    rt::surface_set_target(target);
    rt::draw_clear_alpha(rt::Colour{0xFFFFFF}, 1);
    for (int j = 0; j < cells.height; ++j)
      for (int i = 0; i < cells.width; ++i) draw_chart_cell(cells, i, j, 16.0 * i, 16.0 * j);
    draw_chart_grid(0, 0, cells.width, cells.height);
    rt::surface_reset_target();
    rt::buffer_get_surface(copy, target, 0);
  }
  loading_wheel_stop();
}

}  // namespace tavrin
