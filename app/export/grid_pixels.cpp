#include "export/grid_pixels.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "export/chart_export.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

void write_chart_grid(uint32_t* px, int w, int h, int c0, int r0, int columns, int rows, uint32_t black) {
  const auto stride = static_cast<size_t>(w);
  const int right = kChartCellSize * columns, bottom = kChartCellSize * rows;
  const auto span = [](int at, int line, int limit, int& from, int& to) {
    const int half = line % 10 == 0 ? 1 : 0;
    from = std::max(at - half, 0);
    to = std::min(at + half, limit - 1);
  };
  // The vertical lines row by row, so the image is written in memory order
  // (a line at a time strides across every row of it).
  std::vector<std::pair<int, int>> verticals(static_cast<size_t>(columns) + 1);
  for (int i = 0; i <= columns; ++i)
    span(kChartCellSize * i, c0 + i, w, verticals[static_cast<size_t>(i)].first, verticals[static_cast<size_t>(i)].second);
  for (int y = 0; y <= std::min(bottom, h - 1); ++y) {
    uint32_t* row = px + static_cast<size_t>(y) * stride;
    for (const auto& [x0, x1] : verticals)
      for (int x = x0; x <= x1; ++x) row[x] = black;
  }
  for (int j = 0; j <= rows; ++j) {
    int y0, y1;
    span(kChartCellSize * j, r0 + j, h, y0, y1);
    for (int y = y0; y <= y1; ++y)
      std::fill_n(px + static_cast<size_t>(y) * stride, std::min(right, w - 1) + 1, black);
  }
}

namespace {

// Whether write_chart_grid leaves what draw_chart_grid draws on a cleared
// sheet of columns x rows cells from chart line (c0, r0); the words it found.
bool grid_writes_match(int c0, int r0, int columns, int rows, GridWords& words) {
  const int w = static_cast<int>(chart_image_side(columns)), h = static_cast<int>(chart_image_side(rows));
  const rt::Surface probe = rt::surface_create(w, h);
  rt::surface_set_target(probe);
  rt::draw_clear_alpha(rt::Colour{0xFFFFFF}, 1);
  rt::surface_reset_target();
  const auto* px = reinterpret_cast<const uint32_t*>(rt::surface_pixels(probe).data);
  std::vector<uint32_t> written(px, px + static_cast<size_t>(w) * static_cast<size_t>(h));
  rt::surface_set_target(probe);
  draw_chart_grid(c0, r0, columns, rows);
  rt::surface_reset_target();
  px = reinterpret_cast<const uint32_t*>(rt::surface_pixels(probe).data);
  words = {written[0], px[0]};
  write_chart_grid(written.data(), w, h, c0, r0, columns, rows, words.black);
  const bool same = std::memcmp(written.data(), px, written.size() * sizeof(uint32_t)) == 0;
  rt::surface_free(probe);
  return same;
}

}  // namespace

std::optional<GridWords> written_grid_words() {
  // A heavy right edge and a light bottom one from the chart's first lines,
  // the other way round, and light first lines before a heavy one.
  constexpr int kProbes[3][4] = {{0, 0, 20, 11}, {0, 0, 11, 20}, {5, 5, 12, 12}};
  std::optional<GridWords> found;
  for (const auto& p : kProbes) {
    GridWords words;
    if (!grid_writes_match(p[0], p[1], p[2], p[3], words)) return std::nullopt;
    if (found && (found->white != words.white || found->black != words.black)) return std::nullopt;
    found = words;
  }
  return found;
}

}  // namespace tavrin
