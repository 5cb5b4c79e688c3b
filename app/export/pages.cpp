// Chart pages of at most 60 x 80 stitches at 16 pixels per stitch, and the
// cell rendering rules they share with the full chart image.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "export/chart_export.hpp"
#include "export/grid_pixels.hpp"
#include "export/symbols.hpp"
#include "image/layer_buffers.hpp"
#include "lib/colour.hpp"
#include "lib/spinner.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/value.hpp"

namespace tavrin {

rt::Sprite chart_symbol_sprite(int entry) { return rt::sprite_find(kSymbolSprites[std::clamp(entry, 0, 5)]); }

std::unordered_map<uint32_t, int> symbol_indices(rt::DsMap map) {
  std::unordered_map<uint32_t, int> out;
  if (map.is_none() || !rt::ds_exists(map)) return out;
  rt::ds_map_for_each(map, [&](const rt::Value& key, const rt::Value& value) {
    if (rt::is_number(key) && rt::is_number(value))
      out[static_cast<uint32_t>(rt::as_number(key)) & 0xFFFFFFu] = static_cast<int>(rt::as_number(value));
  });
  return out;
}

std::vector<int64_t> colours_by_symbol(rt::DsMap map) {
  std::vector<int64_t> order;
  if (map.is_none() || !rt::ds_exists(map)) return order;
  order.assign(static_cast<size_t>(rt::ds_map_size(map)), -1);
  rt::ds_map_for_each(map, [&](const rt::Value& key, const rt::Value& value) {
    if (!rt::is_number(key) || !rt::is_number(value)) return;
    const double i = rt::as_number(value);
    if (i >= 0 && i < static_cast<double>(order.size()))
      order[static_cast<size_t>(i)] = static_cast<int64_t>(rt::as_number(key));
  });
  return order;
}

bool chart_cells_of_tab(ImageTab& tab, const ExportTab& e, ChartCells& cells) {
  const LayerBuffers layers = image_get_current_buffers(tab);
  const int w = tab.imageMainStitchWidth, h = tab.imageMainStitchHeight;
  if (w < 1 || h < 1 || layers[kLayerMain].is_none() || !rt::buffer_exists(layers[kLayerMain]) ||
      rt::buffer_get_size(layers[kLayerMain]) < layer_bytes(w, h))
    return false;
  cells.width = w;
  cells.height = h;
  cells.full = static_cast<const uint32_t*>(rt::buffer_get_address(layers[kLayerMain]));
  // A quarter layer of another size than 2W x 2H (or none, above 500
  // stitches) reads as no quarters.
  const rt::Buffer part = layers[kLayerPartial];
  cells.quarters = nullptr;
  if (!part.is_none() && rt::buffer_exists(part) && tab.imagePartialStitchWidth == 2 * w &&
      tab.imagePartialStitchHeight == 2 * h && rt::buffer_get_size(part) >= layer_bytes(2 * w, 2 * h))
    cells.quarters = static_cast<const uint32_t*>(rt::buffer_get_address(part));
  cells.symbols = symbol_indices(tab.mapImageColorsToIndices);
  cells.greyscale = e.imageExportChartColorRadioButton.empty() || e.imageExportChartColorRadioButton[0];
  cells.background = tab.imageBlendBackgroundColor;
  cells.fullSymbols = chart_symbol_sprite(kFullCellSymbols);
  cells.quarterSymbols = chart_symbol_sprite(kQuarterCellSymbols);
  return true;
}

namespace {

rt::Colour fill_of(const ChartCells& k, uint32_t colour) {
  const rt::Colour c{colour & 0xFFFFFFu};
  return k.greyscale ? image_get_grayscale(c) : c;
}

void square(double x1, double y1, double x2, double y2, rt::Colour c) {
  rt::draw_rectangle_colour(x1, y1, x2, y2, c, c, c, c, false);
}

// The symbol of a colour; a colour the map does not hold gets none.
void symbol(const ChartCells& k, rt::Sprite sprite, uint32_t colour, double x, double y) {
  if (auto it = k.symbols.find(colour & 0xFFFFFFu); it != k.symbols.end()) rt::draw_sprite(sprite, it->second, x, y);
}

}  // namespace

void chart_cell_quarters(const ChartCells& k, int x, int y, uint32_t (&q)[4]) {
  if (!k.quarters) {
    q[0] = q[1] = q[2] = q[3] = 0;
    return;
  }
  const size_t row = 2 * static_cast<size_t>(k.width), top = 2 * static_cast<size_t>(y) * row + 2 * static_cast<size_t>(x);
  q[0] = k.quarters[top];
  q[1] = k.quarters[top + 1];
  q[2] = k.quarters[top + row];
  q[3] = k.quarters[top + row + 1];
}

void draw_chart_cell(const ChartCells& k, int x, int y, double X, double Y) {
  const size_t w = static_cast<size_t>(k.width);
  const uint32_t m = k.full[static_cast<size_t>(y) * w + x];
  uint32_t s = m & 0xFFFFFFu;
  bool full = (m >> 24) != 0;
  uint32_t q[4];
  chart_cell_quarters(k, x, y, q);
  // A quarter is present by its whole word, alpha 0 with colour bits included.
  bool quarters = q[0] != 0 || q[1] != 0 || q[2] != 0 || q[3] != 0;
  if (quarters && q[0] == q[1] && q[0] == q[2] && q[0] == q[3]) {
    s = q[0] & 0xFFFFFFu;
    full = true;
    quarters = false;
  }
  if (!full) square(X, Y, X + 16, Y + 16, fill_of(k, k.background.bgr));
  if (quarters) {
    static constexpr double kOffset[4][2] = {{0, 0}, {8, 0}, {0, 8}, {8, 8}};
    for (int i = 0; i < 4; ++i) {
      if (q[i] == 0 && !full) continue;
      const uint32_t c = q[i] != 0 ? (q[i] & 0xFFFFFFu) : s;
      const double qx = X + kOffset[i][0], qy = Y + kOffset[i][1];
      square(qx, qy, qx + 8, qy + 8, fill_of(k, c));
      symbol(k, k.quarterSymbols, c, qx + 3, qy + 2);
    }
  } else if (full) {
    square(X, Y, X + 16, Y + 16, fill_of(k, s));
    symbol(k, k.fullSymbols, s, X + 3, Y + 2);
  }
}

void draw_chart_grid(int c0, int r0, int columns, int rows) {
  const rt::Colour black{0};
  const double right = 16.0 * columns, bottom = 16.0 * rows;
  for (int i = 0; i <= columns; ++i)
    rt::draw_line_width_colour(16.0 * i, 0, 16.0 * i, bottom, (c0 + i) % 10 == 0 ? 3 : 1, black, black);
  for (int j = 0; j <= rows; ++j)
    rt::draw_line_width_colour(0, 16.0 * j, right, 16.0 * j, (r0 + j) % 10 == 0 ? 3 : 1, black, black);
}

int chart_page_columns(int w) { return w < 1 ? 0 : (w + kPageColumns - 1) / kPageColumns; }
int chart_page_rows(int h) { return h < 1 ? 0 : (h + kPageRows - 1) / kPageRows; }

namespace {

// The pixels of the tab's full chart image when it holds one of this chart,
// read where they lie (the image's surface goes on showing them): it is
// drawn by the same cell rules at the same 16 pixels a stitch, so a page's
// cells are a part of it.
const uint32_t* full_image_pixels(const ExportTab& e, const ChartCells& cells) {
  const int64_t w = chart_image_side(cells.width), h = chart_image_side(cells.height);
  const rt::Surface s = e.surfImageExportChartStitch;
  const rt::Buffer b = e.buffImageExportChartStitch;
  if (s.is_none() || !rt::surface_exists(s) || b.is_none() || !rt::buffer_exists(b) ||
      rt::surface_get_width(s) != w || rt::surface_get_height(s) != h || rt::buffer_get_size(b) < w * h * 4)
    return nullptr;
  return static_cast<const uint32_t*>(rt::buffer_get_read_address(b));
}

}  // namespace

std::vector<PageRecord> image_export_chart_create_pages(ExportRecords r) {
  std::vector<PageRecord> pages;
  ChartCells cells;
  if (!chart_cells_of_tab(r.image, r.tab, cells)) return pages;
  loading_wheel_start(r.lib);
  const uint32_t* full = full_image_pixels(r.tab, cells);
  // Pages are cut from the full image once a probe shows the written grid
  // the drawn one: a page drawn is its cells and its grid, which the image
  // holds where the page has them (see draw_chart_page).
  const std::optional<GridWords> words = full != nullptr ? written_grid_words() : std::nullopt;
  const int columns = chart_page_columns(cells.width), rows = chart_page_rows(cells.height);
  pages.reserve(static_cast<size_t>(columns) * rows);
  for (int q = 0; q < rows; ++q) {
    for (int p = 0; p < columns; ++p) {
      PageRecord record;
      record.column = p;
      record.row = q;
      if (words) {
        // Drawn from the image where it lies: no picture of its own.
        pages.push_back(std::move(record));
        continue;
      }
      const PageBox box = chart_page_box(cells.width, cells.height, record);
      const int c0 = box.c0, r0 = box.r0, cw = box.columns, ch = box.rows;
      record.surface = rt::surface_create(box.width, box.height);
      record.buffer = rt::buffer_create(int64_t{box.width} * box.height * 4, rt::buffer_fixed, 1);
      rt::surface_set_target(record.surface);
      rt::draw_clear_alpha(rt::Colour{0xFFFFFF}, 1);
      if (full) {
        // The page's cells from the full image (opaque, so a 1:1 draw copies
        // them), white past them; its grid, drawn below as on a rendered
        // page, covers the lines the image holds there again and draws the
        // page's own edges.
        rt::draw_surface_part(r.tab.surfImageExportChartStitch, 16.0 * c0, 16.0 * r0, 16.0 * cw, 16.0 * ch, 0, 0);
      } else {
        for (int j = 0; j < ch; ++j)
          for (int i = 0; i < cw; ++i) draw_chart_cell(cells, c0 + i, r0 + j, 16.0 * i, 16.0 * j);
      }
      draw_chart_grid(c0, r0, cw, ch);
      rt::surface_reset_target();
      rt::buffer_get_surface(record.buffer, record.surface, 0);
      pages.push_back(std::move(record));
    }
  }
  loading_wheel_stop();
  return pages;
}

PageBox chart_page_box(int chartWidth, int chartHeight, const PageRecord& page) {
  PageBox b;
  b.c0 = kPageColumns * page.column;
  b.r0 = kPageRows * page.row;
  b.columns = std::max(0, std::min(kPageColumns, chartWidth - b.c0));
  b.rows = std::max(0, std::min(kPageRows, chartHeight - b.r0));
  b.width = kChartCellSize * b.columns + 2;
  b.height = kChartCellSize * b.rows + 2;
  return b;
}

namespace {

bool alive(rt::Surface s) { return !s.is_none() && rt::surface_exists(s); }

// A page of cw x ch cells from chart cell (c0, r0) is the full image's
// rectangle of its cells and the two spare columns and rows past them: these
// lie on a heavy line of the image (pages start every 60th column and 80th
// row) or are the image's own last edges, so they hold the page's edge lines
// too. Only the corner pixel past both edge lines, which neither of the
// page's lines reaches, is white on the page and black in the image where two
// heavy lines cross.
static_assert(kPageColumns % 10 == 0 && kPageRows % 10 == 0, "a page's edges inside the chart are heavy lines");
bool cut_from_image(const PageRecord& page) { return page.surface.is_none(); }

// The corner pixel of a page placed at (x, y) of the current target, white.
void white_corner(const PageBox& box, double x, double y) {
  rt::draw_clip_push(x + box.width - 1, y + box.height - 1, x + box.width, y + box.height);
  rt::draw_clear_alpha(rt::c_white, 1);
  rt::draw_clip_pop();
}

}  // namespace

bool chart_page_ready(const ExportTab& e, const PageRecord& page) {
  return cut_from_image(page) ? alive(e.surfImageExportChartStitch) : alive(page.surface);
}

void draw_chart_page(const ExportTab& e, const PageBox& box, const PageRecord& page, int x, int y) {
  if (!cut_from_image(page)) {
    if (alive(page.surface)) rt::draw_surface(page.surface, x, y);
    return;
  }
  if (!alive(e.surfImageExportChartStitch)) return;
  rt::surface_copy_part(rt::surface_get_target(), x, y, e.surfImageExportChartStitch, kChartCellSize * box.c0,
                        kChartCellSize * box.r0, box.width, box.height);
  white_corner(box, x, y);
}

void draw_chart_page_scaled(ExportTab& e, const PageBox& box, const PageRecord& page, double x, double y,
                            double s) {
  if (!cut_from_image(page)) {
    if (!alive(page.surface)) return;
    rt::gpu_set_texfilter(true);
    rt::draw_surface_ext(page.surface, x, y, s, s, 0, rt::c_white, 1);
    rt::gpu_set_texfilter(false);
    return;
  }
  const rt::Surface full = e.surfImageExportChartStitch;
  if (!alive(full)) return;
  // A target pixel samples the two texels either side of its centre in each
  // axis, clamped to the part drawn, so a part of the image of the page's size
  // gives the page's pixels wherever the corner texel is not among them: left
  // of x + (width - 1.5) s or above y + (height - 1.5) s. The pixels from half
  // a texel before those lines on read only the page's last four columns and
  // rows; they are drawn with the same mapping from a part that holds the
  // page's own corner there. Clips sharing an edge split the pixels.
  constexpr int kCorner = 4;
  const double left = kChartCellSize * box.c0, top = kChartCellSize * box.r0;
  const double x1 = x - 1, y1 = y - 1, x2 = x + box.width * s + 1, y2 = y + box.height * s + 1;
  const double cx = x + (box.width - 2) * s, cy = y + (box.height - 2) * s;
  const auto part = [&](rt::Surface from, double fromX, double fromY, double ax, double ay, double bx, double by) {
    rt::draw_clip_push(ax, ay, bx, by);
    rt::draw_surface_part_ext(from, fromX, fromY, box.width, box.height, x, y, s, s, rt::c_white, 1);
    rt::draw_clip_pop();
  };
  if (!alive(e.pageCorner) || rt::surface_get_width(e.pageCorner) < box.width ||
      rt::surface_get_height(e.pageCorner) < box.height) {
    const int w = std::max(box.width, alive(e.pageCorner) ? rt::surface_get_width(e.pageCorner) : 0);
    const int h = std::max(box.height, alive(e.pageCorner) ? rt::surface_get_height(e.pageCorner) : 0);
    e.pageCorner.reset();
    e.pageCorner = rt::surface_create(w, h);
  }
  const int kx = box.width - kCorner, ky = box.height - kCorner;
  rt::surface_copy_part(e.pageCorner, kx, ky, full, static_cast<int>(left) + kx, static_cast<int>(top) + ky, kCorner,
                        kCorner);
  rt::surface_set_target(e.pageCorner);
  white_corner(box, 0, 0);
  rt::surface_reset_target();
  rt::gpu_set_texfilter(true);
  part(full, left, top, x1, y1, x2, cy);
  part(full, left, top, x1, cy, cx, y2);
  part(e.pageCorner, 0, 0, cx, cy, x2, y2);
  rt::gpu_set_texfilter(false);
}

}  // namespace tavrin
