// The whole chart as one picture at 16 pixels per stitch, with its pixel copy.
#include "export/chart_export.hpp"
#include "lib/spinner.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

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
  rt::surface_set_target(target);
  rt::draw_clear_alpha(rt::Colour{0xFFFFFF}, 1);
  for (int j = 0; j < cells.height; ++j)
    for (int i = 0; i < cells.width; ++i) draw_chart_cell(cells, i, j, 16.0 * i, 16.0 * j);
  draw_chart_grid(0, 0, cells.width, cells.height);
  rt::surface_reset_target();
  e.buffImageExportChartStitch.reset();
  e.buffImageExportChartStitch =
      rt::buffer_create(int64_t{e.imageExportStitchWidth} * e.imageExportStitchHeight * 4, rt::buffer_fixed, 1);
  rt::buffer_get_surface(e.buffImageExportChartStitch, target, 0);
  loading_wheel_stop();
}

}  // namespace tavrin
