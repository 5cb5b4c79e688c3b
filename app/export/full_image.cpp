// The whole chart as one picture at 16 pixels per stitch, with its pixel copy.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "export/chart_export.hpp"
#include "lib/spinner.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

// A cell's squares reach one pixel past its 16, into the next cell's first
// column and row, which the next cell covers again.
constexpr int kTile = kChartCellSize + 1;
// Room around a probed cell, to see that it draws nothing there.
constexpr int kPad = 4;
constexpr int kProbe = kTile + 2 * kPad;
// Two grounds a probed cell is drawn on: what it leaves in its tile must not
// depend on them.
constexpr uint32_t kGroundA = 0x00000000u, kGroundB = 0xFF35A70Cu;

// What a cell is drawn from: its full pixel and its four quarter pixels.
struct CellKey {
  uint32_t words[5];
  bool operator==(const CellKey& o) const { return std::memcmp(words, o.words, sizeof words) == 0; }
};
struct CellKeyHash {
  size_t operator()(const CellKey& k) const {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t w : k.words) h = (h ^ w) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};

CellKey key_of(const ChartCells& cells, int x, int y) {
  CellKey k{};
  k.words[0] = cells.full[static_cast<size_t>(y) * static_cast<size_t>(cells.width) + static_cast<size_t>(x)];
  uint32_t q[4];
  chart_cell_quarters(cells, x, y, q);
  std::memcpy(k.words + 1, q, sizeof q);
  return k;
}

// Draws cell (x, y) on the probe cleared to ground and gives the probe's
// pixels.
std::vector<uint32_t> probe_cell(rt::Surface probe, const ChartCells& cells, int x, int y, uint32_t ground) {
  rt::surface_set_target(probe);
  rt::draw_clear_alpha(rt::Colour{ground & 0xFFFFFFu}, (ground >> 24) / 255.0);
  draw_chart_cell(cells, x, y, kPad, kPad);
  rt::surface_reset_target();
  const rt::SurfacePixels p = rt::surface_pixels(probe);
  const auto* px = reinterpret_cast<const uint32_t*>(p.data);
  return std::vector<uint32_t>(px, px + kProbe * kProbe);
}

// The tile cell (x, y) leaves: its pixels where it draws them over any ground
// and nothing outside it. Empty when the cell's drawing depends on what lies
// below or reaches outside its tile.
std::vector<uint32_t> cell_tile(rt::Surface probe, const ChartCells& cells, int x, int y) {
  const std::vector<uint32_t> a = probe_cell(probe, cells, x, y, kGroundA);
  const std::vector<uint32_t> b = probe_cell(probe, cells, x, y, kGroundB);
  std::vector<uint32_t> tile(static_cast<size_t>(kTile) * kTile);
  for (int j = 0; j < kProbe; ++j)
    for (int i = 0; i < kProbe; ++i) {
      const size_t at = static_cast<size_t>(j) * kProbe + static_cast<size_t>(i);
      const bool inside = i >= kPad && i < kPad + kTile && j >= kPad && j < kPad + kTile;
      if (inside ? a[at] != b[at] : a[at] != a[0] || b[at] != b[0]) return {};
      if (inside) tile[static_cast<size_t>(j - kPad) * kTile + static_cast<size_t>(i - kPad)] = a[at];
    }
  return tile;
}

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
// white, every cell by tiles, the grid. False (out untouched) when a cell
// cannot be drawn as a tile, the kinds of cell are too many for tiles to save
// anything, or the grid written differs from the grid drawn.
bool write_full_image(uint32_t* out, const ChartCells& cells) {
  const size_t count = static_cast<size_t>(cells.width) * static_cast<size_t>(cells.height);
  std::unordered_map<CellKey, uint32_t, CellKeyHash> kinds;
  std::vector<uint32_t> kindOf(count);
  std::vector<std::pair<int, int>> first;  // a cell of each kind
  for (int y = 0; y < cells.height; ++y)
    for (int x = 0; x < cells.width; ++x) {
      const auto [it, added] = kinds.try_emplace(key_of(cells, x, y), static_cast<uint32_t>(first.size()));
      if (added) first.emplace_back(x, y);
      kindOf[static_cast<size_t>(y) * static_cast<size_t>(cells.width) + static_cast<size_t>(x)] = it->second;
    }
  if (first.size() * 8 > count) return false;
  // Both kinds of last line on each axis: a heavy right edge and a light
  // bottom one, then the other way round.
  GridWords words, again;
  if (!grid_writes_match(20, 11, words) || !grid_writes_match(11, 20, again) || again.white != words.white ||
      again.black != words.black)
    return false;

  std::vector<std::vector<uint32_t>> tiles;
  tiles.reserve(first.size());
  const rt::Surface probe = rt::surface_create(kProbe, kProbe);
  for (const auto& [x, y] : first) {
    tiles.push_back(cell_tile(probe, cells, x, y));
    if (tiles.back().empty()) break;
  }
  rt::surface_free(probe);
  if (tiles.back().empty()) return false;

  const int w = static_cast<int>(chart_image_side(cells.width)), h = static_cast<int>(chart_image_side(cells.height));
  const size_t stride = static_cast<size_t>(w);
  std::fill_n(out, stride * static_cast<size_t>(h), words.white);
  // In drawing order, so a cell's last column and row are covered by the
  // next cell's first as drawing covers them.
  for (int y = 0; y < cells.height; ++y)
    for (int x = 0; x < cells.width; ++x) {
      const uint32_t* tile =
          tiles[kindOf[static_cast<size_t>(y) * static_cast<size_t>(cells.width) + static_cast<size_t>(x)]].data();
      uint32_t* to =
          out + static_cast<size_t>(kChartCellSize) * (static_cast<size_t>(y) * stride + static_cast<size_t>(x));
      for (int row = 0; row < kTile; ++row) std::memcpy(to + row * stride, tile + row * kTile, kTile * sizeof(uint32_t));
    }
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
