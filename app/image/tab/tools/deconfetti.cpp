// The deconfetti brush (tool 4): cleans isolated stitches out of the chosen
// layers under the brush every frame a button is held; works with Q held.
// A stroke records one undo step on its release (the open-stroke rule).
#include <cmath>

#include "image/edit/image_tools.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/tools/tool_common.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"

namespace tavrin {

namespace {
constexpr int kDeconfettiCursor = 12;
}

void image_tool_deconfetti(ImageTab& t, FrameInput& in) {
  const LayerPoint& m = in.mouseStitch;
  const BrushExtent b = brush_extent(t.imageDrawSize);
  draw_rectangle_cursor_outline(m[2] - std::floor(m[4] * b.before), m[3] - std::floor(m[4] * b.before),
                                m[2] + std::floor(m[4] * b.after), m[3] + std::floor(m[4] * b.after));
  if (in.mouseLeft || in.mouseRight) {
    const int cx = static_cast<int>(std::floor(m[0])), cy = static_cast<int>(std::floor(m[1]));
    const int x1 = cx - static_cast<int>(b.before), y1 = cy - static_cast<int>(b.before);
    const int x2 = cx + static_cast<int>(b.after) - 1, y2 = cy + static_cast<int>(b.after) - 1;
    for (int layer = kLayerMain; layer <= kLayerBack; ++layer) {
      if (!tool_layer_on(t, layer)) continue;
      const int k = layer == kLayerPartial ? 2 : layer == kLayerBack ? 8 : 1;
      const auto size = tool_layer_size(t, layer);
      image_deconfetti_area(tool_layer_surface(t, layer), size[0], size[1], k * x1, k * y1, k * x2 + k - 1,
                            k * y2 + k - 1, layer);
      t.imageStrokePainted = true;
    }
  }
  change_cursor(kDeconfettiCursor);
}

}  // namespace tavrin
