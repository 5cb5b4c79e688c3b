// Fabric padding: a margin of plain fabric that makes both sides of the chart
// multiples of 20 stitches, switched on and off with every mark kept.
#include <cmath>

#include "build/build_entry.hpp"
#include "build/cell_queries.hpp"
#include "build/view/layers.hpp"
#include "rt/debug.hpp"
#include "rt/error.hpp"

namespace tavrin {

namespace {

struct Margins {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The margins that bring `size` to a multiple of 20: the extra cells split
// with the smaller half first; none when it already is one.
void pad_axis(int size, int& before, int& after) {
  const int r = size % 20;
  before = r == 0 ? 0 : (20 - r) / 2;
  after = r == 0 ? 0 : 20 - r - before;
}

}  // namespace

bool build_toggle_padding(BuildTab* active) {
  constexpr const char* kWhat = "build padding";
  BuildTab* tab = build_active_tab(active, kWhat);
  if (!tab || !build_state_ok(*tab, kWhat)) return false;
  BuildTab& t = *tab;
  const int W = t.buildMainStitchWidth, L = t.buildPadLeft, T = t.buildPadTop;
  const int w = W - L - t.buildPadRight, h = t.buildMainStitchHeight - T - t.buildPadBottom;
  const bool on = !t.buildTogglePadding;
  Margins m;
  if (on) {
    pad_axis(w, m.left, m.right);
    pad_axis(h, m.top, m.bottom);
  }
  const int NW = w + m.left + m.right, NH = h + m.top + m.bottom;
  const std::size_t n = static_cast<std::size_t>(NW) * static_cast<std::size_t>(NH);
  Owned<rt::Buffer> completed, searched;
  try {
    completed = rt::buffer_create(static_cast<int64_t>(4 * n), rt::buffer_fixed, 4);
    searched = rt::buffer_create(static_cast<int64_t>(4 * n), rt::buffer_fixed, 4);
  } catch (const rt::Error& err) {
    rt::show_debug_message(std::string(kWhat) + ": not switched: " + err.what());
    return false;
  }
  // Every chart cell moves with its symbol, template colour and marks; the
  // padding cells start as symbol -1, template -1, not completed, not searched.
  std::vector<int> symbols(n, static_cast<int>(t.buildPaddingStitchIndex));
  std::vector<int64_t> blackAndWhite(n, -1);
  const std::span<const uint32_t> oldCompleted = build_completed_cells(t),
                                  oldSearched = build_searched_cells(t);
  rt::buffer_mark_written(completed, 0, static_cast<int64_t>(4 * n));
  rt::buffer_mark_written(searched, 0, static_cast<int64_t>(4 * n));
  auto* newCompleted = static_cast<uint32_t*>(rt::buffer_get_address(completed));
  auto* newSearched = static_cast<uint32_t*>(rt::buffer_get_address(searched));
  for (int uy = 0; uy < h; ++uy)
    for (int ux = 0; ux < w; ++ux) {
      const std::size_t from = static_cast<std::size_t>(uy + T) * W + (ux + L);
      const std::size_t to = static_cast<std::size_t>(uy + m.top) * NW + (ux + m.left);
      symbols[to] = t.buildSymbols[from];
      blackAndWhite[to] = t.buildBlackAndWhiteColors[from];
      newCompleted[to] = oldCompleted[from];
      newSearched[to] = oldSearched[from];
    }

  t.buildTogglePadding = on;
  t.buildSymbols = std::move(symbols);
  t.buildBlackAndWhiteColors = std::move(blackAndWhite);
  t.buffBuildCompletedStitch = completed.release();
  t.buffBuildSearchedStitch = searched.release();
  t.buildMainStitchWidth = NW;
  t.buildMainStitchHeight = NH;
  t.buildPadLeft = m.left;
  t.buildPadTop = m.top;
  t.buildPadRight = m.right;
  t.buildPadBottom = m.bottom;
  t.buildCellKinds.clear();
  t.buildTotalPodsWidth = std::floor(NW / 10.0);
  t.buildTotalPodsHeight = std::floor(NH / 10.0);
  const int cx = NW / 2, cy = NH / 2;
  t.buildLastRecTopLeftXArray = cx - cx % 10;
  t.buildLastRecTopLeftYArray = cy - cy % 10;

  // The history keeps its first step, brought to the new size as the loader
  // seeds it: a copy of the buffers as they are now.
  auto& list = t.listBuildCompressedUndoRedo;
  if (list.size() > 1) list.erase(list.begin() + 1, list.end());
  if (list.empty()) list.emplace_back();
  try {
    list[0].buff_completed = build_copy_buffer(t.buffBuildCompletedStitch);
    list[0].buff_searched = build_copy_buffer(t.buffBuildSearchedStitch);
  } catch (const rt::Error& err) {
    // A step of the old size is never restored (the undo step checks sizes).
    rt::show_debug_message(std::string(kWhat) + ": first undo step kept at the old size: " + err.what());
  }
  t.buildUndoRedoIndex = 0;

  // Caches of the tab sized by the chart: the template and every layer.
  t.buffBuildTemplateStitch.reset();
  build_clear_layer_surfaces(t);
  return true;
}

}  // namespace tavrin
