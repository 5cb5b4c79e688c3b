// The whole chart as one picture at 16 pixels per stitch, with its pixel copy.
#include <algorithm>
#include <cstring>
#include <vector>

#include "export/cell_tiles.hpp"
#include "export/chart_export.hpp"
#include "lib/spinner.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

// The words a cleared sheet and its grid lines leave, read from a probe:
// white, and black where draw_chart_grid draws.
struct GridWords {
  uint32_t white = 0, black = 0;
};

// draw_chart_grid written straight into pixels (w x h, rows of stride): a
// line of width 1 at x covers column x, one of width 3 columns x - 1 to x + 1,
// from row 0 to the last line's row; rows alike.
void write_chart_grid(uint32_t* px, size_t stride, int w, int h, int columns, int rows, uint32_t black) {
  const int right = kChartCellSize * columns, bottom = kChartCellSize * rows;
  const auto span = [](int at, int line, int limit, int& from, int& to) {
    const int half = line % 10 == 0 ? 1 : 0;
    from = std::max(at - half, 0);
    to = std::min(at + half, limit - 1);
  };
  for (int i = 0; i <= columns; ++i) {
    int x0, x1;
    span(kChartCellSize * i, i, w, x0, x1);
    for (int y = 0; y <= std::min(bottom, h - 1); ++y)
      for (int x = x0; x <= x1; ++x) px[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] = black;
  }
  for (int j = 0; j <= rows; ++j) {
    int y0, y1;
    span(kChartCellSize * j, j, h, y0, y1);
    for (int y = y0; y <= y1; ++y)
      std::fill_n(px + static_cast<size_t>(y) * stride, std::min(right, w - 1) + 1, black);
  }
}

// Whether write_chart_grid leaves what draw_chart_grid draws on a cleared
// sheet of columns x rows cells; the words it found.
bool grid_writes_match(int columns, int rows, GridWords& words) {
  const int w = static_cast<int>(chart_image_side(columns)), h = static_cast<int>(chart_image_side(rows));
  const rt::Surface probe = rt::surface_create(w, h);
  rt::surface_set_target(probe);
  rt::draw_clear_alpha(rt::Colour{0xFFFFFF}, 1);
  rt::surface_reset_target();
  const auto* px = reinterpret_cast<const uint32_t*>(rt::surface_pixels(probe).data);
  std::vector<uint32_t> written(px, px + static_cast<size_t>(w) * h);
  rt::surface_set_target(probe);
  draw_chart_grid(0, 0, columns, rows);
  rt::surface_reset_target();
  px = reinterpret_cast<const uint32_t*>(rt::surface_pixels(probe).data);
  words = {written[0], px[0]};
  write_chart_grid(written.data(), static_cast<size_t>(w), w, h, columns, rows, words.black);
  const bool same = std::memcmp(written.data(), px, written.size() * sizeof(uint32_t)) == 0;
  rt::surface_free(probe);
  return same;
}

// Writes the whole chart image into out (the image's side by side pixels):
// white, every cell by tiles, the grid. False when a cell cannot be drawn as
// a tile, the kinds of cell are too many for tiles to save anything, or the
// grid written differs from the grid drawn; out is then to be drawn anew.
bool write_full_image(uint32_t* out, const ChartCells& cells) {
  // Both kinds of last line on each axis: a heavy right edge and a light
  // bottom one, then the other way round.
  GridWords words, again;
  if (!grid_writes_match(20, 11, words) || !grid_writes_match(11, 20, again) || again.white != words.white ||
      again.black != words.black)
    return false;
  const int w = static_cast<int>(chart_image_side(cells.width)), h = static_cast<int>(chart_image_side(cells.height));
  const size_t stride = static_cast<size_t>(w);
  std::fill_n(out, stride * static_cast<size_t>(h), words.white);
  // A cell's squares reach one pixel past its 16, into the next cell's first
  // column and row, which the next cell covers again.
  const CellTiling tiling{kChartCellSize, kChartCellSize + 1, 0};
  const CellDraw draw = [&](int x, int y, double X, double Y) { draw_chart_cell(cells, x, y, X, Y); };
  if (!write_cell_tiles(cells, tiling, draw, out, w, h, 0, 0)) return false;
  write_chart_grid(out, stride, w, h, cells.width, cells.height, words.black);
  return true;
}

}  // namespace

void image_export_chart_create_full_page(ExportRecords r) {
  ExportTab& e = r.tab;
  const rt::Surface target = e.surfImageExportChartStitch;
  ChartCells cells;
  // The caller made the surface at the chart's size; a chart whose layers
  // cannot be had, or a surface of another size, gets no picture.
  if (target.is_none() || !rt::surface_exists(target) || !chart_cells_of_tab(r.image, e, cells) ||
      rt::surface_get_width(target) != e.imageExportStitchWidth ||
      rt::surface_get_height(target) != e.imageExportStitchHeight ||
      e.imageExportStitchWidth != chart_image_side(cells.width) ||
      e.imageExportStitchHeight != chart_image_side(cells.height))
    return;
  loading_wheel_start(r.lib);
  const int64_t bytes = int64_t{e.imageExportStitchWidth} * e.imageExportStitchHeight * 4;
  e.buffImageExportChartStitch.reset();
  e.buffImageExportChartStitch = rt::buffer_create(bytes, rt::buffer_fixed, 1);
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
