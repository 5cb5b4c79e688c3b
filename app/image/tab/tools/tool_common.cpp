// Pieces shared by the image tab's tools.
#include "image/tab/tools/tool_common.hpp"

#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

// The chosen surface is handed out unchecked and may be lost, so a caller tests it with
// surface_exists, as tool_clear_rect does.
rt::Surface tool_layer_surface(const ImageTab& t, int layer) {
  return layer == kLayerPartial ? t.surfImagePartialStitch.get()
         : layer == kLayerBack  ? t.surfImageBackStitch.get()
                                : t.surfImageMainStitch.get();
}

std::array<int, 2> tool_layer_size(const ImageTab& t, int layer) {
  // The size comes from the tab's fields, not from the surface, so it is known even while the
  // surface is lost.
  if (layer == kLayerPartial) return {t.imagePartialStitchWidth, t.imagePartialStitchHeight};
  if (layer == kLayerBack) return {t.imageBackStitchWidth, t.imageBackStitchHeight};
  return {t.imageMainStitchWidth, t.imageMainStitchHeight};
}

bool tool_layer_chosen(const ImageTab& t, int layer) {
  // Flag 0 chooses every layer at once. A layer's own flag sits one further on, so the back layer,
  // 2, reads entry 3.
  return t.imageDrawMainPartialBack[0] || t.imageDrawMainPartialBack[static_cast<size_t>(layer) + 1];
}

bool tool_layer_on(const ImageTab& t, int layer) {
  const bool shown = layer == kLayerPartial ? t.imageTogglePartialStitch
                     : layer == kLayerBack  ? t.imageToggleBackStitch
                                            : t.imageToggleMainStitch;
  return shown && tool_layer_chosen(t, layer);
}

void tool_clear_rect(rt::Surface s, double x1, double y1, double x2, double y2) {
  if (!rt::surface_exists(s)) return;
  rt::surface_set_target(s);
  rt::draw_set_blend_mode(rt::bm_subtract);
  rt::draw_rectangle(x1, y1, x2, y2, false);
  // Blend mode and target are shared drawing state; left as they are here, later drawing would
  // still subtract into this surface.
  rt::draw_set_blend_mode(rt::bm_normal);
  rt::surface_reset_target();
}

}  // namespace tavrin
