// The stitch view's layer stack and ten-stitch grid. A missing layer draws
// none of them and asks for the rebuild; the grid is drawn regardless.
#include <algorithm>
#include <optional>

#include "build/build_state.hpp"
#include "build/tab/frame_input.hpp"
#include "build/tab/inspect/inspect_window.hpp"
#include "build/tab/sections.hpp"
#include "build/ui_router_pending.hpp"
#include "build/view/segments.hpp"
#include "image/image_state.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

constexpr double kTemplateAlpha = 0.6;
constexpr double kSearchedOverSymbolsAlpha = 0.7;
constexpr double kRebuildMissingLayers = 6;

bool layers_present(const BuildTab& t) {
  return rt::surface_exists(t.surfBuildWhiteBackgroundStitch) && rt::surface_exists(t.surfBuildTemplateStitch) &&
         rt::surface_exists(t.surfBuildCompletedStitch) && rt::surface_exists(t.surfBuildSearchedStitch) &&
         rt::surface_exists(t.surfBuildSymbolsStitch);
}

// The layer stack; with a cull rectangle, only the back stitches near it
// are drawn (the caller has clipped the drawing to it).
void draw_layers(BuildTab& t, const BuildInput& in, ClipRect cull = {}) {
  const double ox = t.buildMainStitchTopLeftX, oy = t.buildMainStitchTopLeftY, cs = t.buildCellSize;
  const double scale = cs == 32 ? 2 : 1;
  rt::draw_surface_ext(t.surfBuildWhiteBackgroundStitch, ox, oy, scale, scale, 0, rt::c_white, 1);
  if (t.buildViewTypeIndex == 0)
    rt::draw_surface_ext(t.surfBuildTemplateStitch, ox + t.buildPadLeft * cs * 0.5 + 2,
                         oy + t.buildPadTop * cs * 0.5 + 2, cs * 0.5, cs * 0.5, 0, rt::c_white, kTemplateAlpha);
  if (t.buildToggleShowSearchedStitches)
    rt::draw_surface_ext(t.surfBuildSearchedStitch, ox, oy, scale, scale, 0, rt::c_white, in.searchedAlpha);
  rt::draw_surface_ext(t.surfBuildCompletedStitch, ox, oy, scale, scale, 0, rt::c_white, 1);
  const bool symbols = t.buildDisplaySymbolsType == 1 || t.buildDisplaySymbolsType == 2;
  if (symbols) rt::draw_surface_ext(t.surfBuildSymbolsStitch, ox, oy, scale, scale, 0, rt::c_white, 1);
  const bool anySearched =
      std::find(t.buildSymbolsInfoFlash.begin(), t.buildSymbolsInfoFlash.end(), true) != t.buildSymbolsInfoFlash.end();
  if (symbols && t.buildToggleShowSearchedStitches && anySearched) {
    // A searched cell's glyph sits on a white halo that hides the mark below
    // it: the marks go over the glyphs again, partly transparent, and then
    // the glyphs' ink alone (source times destination, so the white halo and
    // the transparent pixels leave the picture as it is).
    rt::draw_surface_ext(t.surfBuildSearchedStitch, ox, oy, scale, scale, 0, rt::c_white,
                         kSearchedOverSymbolsAlpha * in.searchedAlpha);
    rt::gpu_set_blendmode_ext(rt::bm_dest_colour, rt::bm_inv_src_alpha);
    rt::draw_surface_ext(t.surfBuildSymbolsStitch, ox, oy, scale, scale, 0, rt::c_white, 1);
    rt::gpu_set_blendmode(rt::bm_normal);
  }
  if (t.buildToggleDisplayBackStitches)
    build_draw_back_stitch_segments(t, ox + t.buildPadLeft * cs, oy + t.buildPadTop * cs, cs,
                                    std::max(1.0, cs * 0.25), -1, 1, cull);
}

// The layer stack around a rectangle that the inspect window will paint
// opaque later in this call: the four bands of view 1 around it, each
// clipped, so the hidden pixels are never drawn and the rest are the same.
void draw_layers_around(BuildTab& t, const BuildInput& in, const InspectCover& hole) {
  const double vx = view_get(0, kViewWorkArea), vy = view_get(1, kViewWorkArea);
  const double vr = vx + view_get(2, kViewWorkArea), vb = vy + view_get(3, kViewWorkArea);
  const double grow = std::max(1.0, t.buildCellSize * 0.25) + 1;
  const ClipRect bands[] = {{vx, vy, vr, hole.top},
                            {vx, hole.bottom, vr, vb},
                            {vx, hole.top, hole.left, hole.bottom},
                            {hole.right, hole.top, vr, hole.bottom}};
  for (const ClipRect& b : bands) {
    if (b.right <= b.left || b.bottom <= b.top) continue;
    rt::draw_clip_push(b.left, b.top, b.right, b.bottom);
    draw_layers(t, in, {b.left - grow, b.top - grow, b.right + grow, b.bottom + grow, false});
    rt::draw_clip_pop();
  }
}

void draw_grid(const BuildTab& t, const BuildInput& in, double alpha) {
  const double ox = t.buildMainStitchTopLeftX, oy = t.buildMainStitchTopLeftY, cs = t.buildCellSize;
  const double w = in.cellSizeCapped == 16 ? 3 : 1;
  const double right = ox + t.buildMainStitchWidth * cs, bottom = oy + t.buildMainStitchHeight * cs;
  rt::draw_set_alpha(std::clamp(alpha, 0.0, 1.0));
  for (int i = 0; i <= static_cast<int>(t.buildTotalPodsWidth); ++i) {
    const rt::Colour col = i * 10 == in.centreColumn ? rt::c_red : rt::c_black;
    const double x = ox + i * cs * 10;
    rt::draw_line_width_colour(x, oy, x, bottom, w, col, col);
  }
  for (int j = 0; j <= static_cast<int>(t.buildTotalPodsHeight); ++j) {
    const rt::Colour col = j * 10 == in.centreRow ? rt::c_red : rt::c_black;
    const double y = oy + j * cs * 10;
    rt::draw_line_width_colour(ox, y, right, y, w, col, col);
  }
  rt::draw_line_width_colour(right, oy, right, bottom, w, rt::c_black, rt::c_black);
  rt::draw_line_width_colour(ox, bottom, right, bottom, w, rt::c_black, rt::c_black);
  rt::draw_set_alpha(1);
}

}  // namespace

void build_stitch_layers(BuildTab& t, ProjectTab& p, const UiTab& ui, ImageState& image,
                         const SettingsState& settings, const DialogState& dialogs, BuildInput& in) {
  if (layers_present(t)) {
    const std::optional<InspectCover> hole =
        !build_tab_control().drawHiddenLayers && build_inspect_window_due(t, settings, dialogs, in)
            ? build_inspect_window_cover(t)
            : std::nullopt;
    if (hole)
      draw_layers_around(t, in, *hole);
    else
      draw_layers(t, in);
  } else {
    image.loadTypeIndex = kRebuildMissingLayers;
    build_cell_size_step(t, p, ui, image.loadTypeIndex);
  }
  if (ui.toggleGrid) draw_grid(t, in, ui.transitionAlpha);
}

}  // namespace tavrin
