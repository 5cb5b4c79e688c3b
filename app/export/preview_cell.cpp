// One cell of a chart preview at 8 pixels per stitch: the background or the
// whole stitch, then the cell's quarter stitches, from tinted white sprites.
#include <cmath>
#include <optional>

#include "export/cell_tiles.hpp"
#include "export/chart_export.hpp"
#include "export/symbols.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

// A pixel word of opaque white (R, G, B, A bytes), as a clear to white leaves.
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

void tinted(rt::Sprite s, double frame, double x, double y, uint32_t colour) {
  rt::draw_sprite_ext(s, frame, x, y, 1, 1, 0, rt::Colour{colour & 0xFFFFFFu}, 1);
}

struct PreviewSprites {
  rt::Sprite stitch = rt::sprite_find(kPreviewStitchSprite), tile = rt::sprite_find(kPreviewTileSprite);
  rt::Sprite quarters[4] = {rt::sprite_find(kPreviewQuarterSprites[0]), rt::sprite_find(kPreviewQuarterSprites[1]),
                            rt::sprite_find(kPreviewQuarterSprites[2]), rt::sprite_find(kPreviewQuarterSprites[3])};
};

void draw_cell(const PreviewSprites& s, uint32_t background, double x, double y, uint32_t fullPixel,
               const uint32_t (&q)[4]) {
  uint32_t alpha = fullPixel >> 24, colour = fullPixel & 0xFFFFFFu;
  bool quarters = false, allSet = true;
  for (uint32_t v : q) {
    quarters = quarters || (v >> 24) > 0;
    allSet = allSet && (v >> 24) > 0;
  }
  const uint32_t qc0 = q[0] & 0xFFFFFFu;
  if (allSet && (q[1] & 0xFFFFFFu) == qc0 && (q[2] & 0xFFFFFFu) == qc0 && (q[3] & 0xFFFFFFu) == qc0) {
    colour = qc0;
    alpha = 255;
    quarters = false;
  }
  if (alpha > 0)
    tinted(s.stitch, kPreviewFrame, x, y, colour);
  else
    tinted(s.tile, 0, x, y, background);
  if (!quarters) return;
  for (int k = 0; k < 4; ++k) {
    const bool set = (q[k] >> 24) > 0;
    if (set || alpha > 0) tinted(s.quarters[k], kPreviewFrame, x, y, set ? q[k] : colour);
  }
}

}  // namespace

void image_export_chart_draw_preview_cell(const ImageTab& tab, double x, double y, uint32_t fullPixel,
                                          uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft,
                                          uint32_t bottomRight) {
  const PreviewSprites sprites;
  const uint32_t q[4] = {topLeft, topRight, bottomLeft, bottomRight};
  draw_cell(sprites, tab.imageBlendBackgroundColor.bgr, x, y, fullPixel, q);
}

void image_export_chart_draw_preview_cells(ImageTab& tab, const ExportTab& e, double originX, double originY,
                                           bool onWhite) {
  ChartCells cells;
  if (!chart_cells_of_tab(tab, e, cells)) return;
  const PreviewSprites sprites;
  const uint32_t background = tab.imageBlendBackgroundColor.bgr;
  const CellDraw draw = [&](int i, int j, double X, double Y) {
    uint32_t q[4];
    chart_cell_quarters(cells, i, j, q);
    draw_cell(sprites, background, X - 1, Y - 1, cells.full[static_cast<size_t>(j) * cells.width + i], q);
  };
  // A target of the program's own at whole-pixel places: each kind of cell
  // drawn once and copied (its 10-pixel sprites reach a pixel into each
  // neighbour, which covers them again).
  const rt::Surface target = rt::surface_get_target();
  if (target != rt::application_surface && originX == std::floor(originX) && originY == std::floor(originY)) {
    const rt::SurfacePixels p = rt::surface_pixels(target);
    const CellTiling tiling{kPreviewCellSize, kPreviewCellSize + 2, -1};
    const std::optional<uint32_t> ground = onWhite ? std::optional<uint32_t>(kOpaqueWhite) : std::nullopt;
    if (p.data != nullptr && write_cell_tiles(cells, tiling, draw, reinterpret_cast<uint32_t*>(p.data), p.width,
                                              p.height, static_cast<int>(originX), static_cast<int>(originY), ground))
      return;
  }
  if (onWhite) {
    const PixelRows rows = preview_cells_rows(static_cast<int>(std::floor(originY)), cells.height);
    rt::draw_clip_push(0, rows.first, rt::surface_get_width(target), rows.first + rows.count);
    rt::draw_clear_alpha(rt::c_white, 1);
    rt::draw_clip_pop();
  }
  for (int j = 0; j < cells.height; ++j)
    for (int i = 0; i < cells.width; ++i) draw(i, j, originX + 8.0 * i, originY + 8.0 * j);
}

}  // namespace tavrin
