// Progress and preview images: fabric tiles, then the completed (progress) or
// all (preview) stitches in their thread colours, always in stitch style.
#include "build/view/images.hpp"

#include "build/build_state.hpp"
#include "build/view/cell_painter.hpp"
#include "build/view/fit.hpp"
#include "build/view/layer_surface.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "shell/controller.hpp"

namespace tavrin {

namespace {

constexpr int kImageFrame = 3;  // the 8-pixel frame

void draw8(rt::Sprite s, int x, int y, uint32_t colour) {
  if (rt::sprite_exists(s)) rt::draw_sprite_ext(s, kImageFrame, 8.0 * x - 1, 8.0 * y - 1, 1, 1, 0, rt::Colour(colour), 1);
}

void build_image(Controller& c, Owned<rt::Surface>& surface, bool onlyCompleted, const char* name) {
  BuildTab& t = c.build[c.projectState.tabIndex];
  if (rt::surface_exists(surface) || !chart_tables_complete(t)) return;
  const int W = t.buildMainStitchWidth, H = t.buildMainStitchHeight;
  if (!create_layer_surface(surface, 8 * int64_t{W}, 8 * int64_t{H}, name)) return;
  const CellSprites sp = cell_sprites();
  const uint32_t fabric = static_cast<uint32_t>(t.buildBackgroundColor) & 0xFFFFFF;
  rt::surface_set_target(surface);
  rt::draw_clear_alpha(rt::Colour(kLayerGround), 1);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) draw8(sp.tile, x, y, t.symbol_at(x, y) < 0 ? 0xFFFFFF : fabric);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int symbol = t.symbol_at(x, y);
      if (symbol < 0 || symbol == t.buildPaddingStitchIndex) {
        draw8(sp.tile, x, y, 0xFFFFFF);
        continue;
      }
      const bool done = !onlyCompleted || cell_completed(t, x, y) != 0;
      const uint32_t colour = symbol_colour(t, symbol);
      const QuarterInfo q = cell_quarter_info(t, x, y, symbol, colour);
      if (q.present && done) {
        draw8(sp.tile, x, y, fabric);
        for (int k = 0; k < 4; ++k)
          if (q.stitched[k]) draw8(sp.quarterStitch[k], x, y, q.col[k]);
      } else if (!q.present && done && cell_has_whole_stitch(t, x, y)) {
        draw8(sp.stitch, x, y, colour);
      }
    }
  rt::surface_reset_target();
  build_zoomable_fit_view(c, 8.0 * W, 8.0 * H);
  t.buildZoomableStitchTopLeftXOffset = t.buildZoomableStitchTopLeftYOffset = 0;
  t.buildSetInitialZoomableStitch = false;
}

}  // namespace

void build_image_progress(Controller& c) {
  build_image(c, c.build[c.projectState.tabIndex].surfBuildProgressStitch, true, "progress");
}
void build_image_preview(Controller& c) {
  build_image(c, c.build[c.projectState.tabIndex].surfBuildPreviewStitch, false, "preview");
}

}  // namespace tavrin
