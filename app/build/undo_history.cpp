// Build undo history: each step holds plain copies of the completed and
// searched buffers taken right after a marking command.
#include "build/undo_history.hpp"

#include <algorithm>
#include <cstring>

#include "build/cell_queries.hpp"
#include "build/project_pending.hpp"
#include "build/ui_router_pending.hpp"
#include "build/view/cell_painter.hpp"
#include "build/view/layer_surface.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/debug.hpp"
#include "rt/error.hpp"

namespace tavrin {

namespace {

int64_t grid_bytes(const BuildTab& t) {
  return int64_t{4} * t.buildMainStitchWidth * t.buildMainStitchHeight;
}

bool sized(rt::Buffer b, int64_t n) {
  return !b.is_none() && rt::buffer_exists(b) && rt::buffer_get_size(b) == n;
}

bool entry_fits(const BuildTab& t, const BuildTab::BuildUndoEntry& e) {
  return sized(e.buff_completed, grid_bytes(t)) && sized(e.buff_searched, grid_bytes(t));
}

}  // namespace

bool build_push_undo_step(BuildTab& t) {
  const int64_t n = grid_bytes(t);
  if (!sized(t.buffBuildCompletedStitch, n) || !sized(t.buffBuildSearchedStitch, n)) {
    rt::show_debug_message("build undo: step not recorded: the marks are not W x H x 4 bytes");
    return false;
  }
  auto& list = t.listBuildCompressedUndoRedo;
  const std::size_t keep = static_cast<std::size_t>(
      std::clamp<int64_t>(t.buildUndoRedoIndex + 1, 0, static_cast<int64_t>(list.size())));
  // A step about to go (the first redo step, or the oldest of a full history)
  // lends its buffers, so a push in the steady state allocates nothing.
  BuildTab::BuildUndoEntry* spare = nullptr;
  if (keep < list.size())
    spare = &list[keep];
  else if (list.size() >= static_cast<std::size_t>(kBuildUndoSteps))
    spare = &list.front();
  BuildTab::BuildUndoEntry e;
  if (spare && entry_fits(t, *spare)) {
    e = std::move(*spare);
    std::memcpy(rt::buffer_get_address(e.buff_completed), rt::buffer_get_address(t.buffBuildCompletedStitch),
                static_cast<std::size_t>(n));
    std::memcpy(rt::buffer_get_address(e.buff_searched), rt::buffer_get_address(t.buffBuildSearchedStitch),
                static_cast<std::size_t>(n));
  } else {
    try {
      e.buff_completed = build_copy_buffer(t.buffBuildCompletedStitch);
      e.buff_searched = build_copy_buffer(t.buffBuildSearchedStitch);
    } catch (const rt::Error& err) {
      rt::show_debug_message(std::string("build undo: step not recorded: ") + err.what());
      return false;
    }
  }
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(keep), list.end());
  list.push_back(std::move(e));
  t.buildUndoRedoIndex = static_cast<int>(list.size()) - 1;
  if (t.buildUndoRedoIndex > kBuildUndoSteps - 1) {
    list.erase(list.begin());
    --t.buildUndoRedoIndex;
  }
  return true;
}

void build_add_buffer_to_undo_redo_list(BuildTab* active) {
  BuildTab* t = build_active_tab(active, "build undo");
  if (t && build_state_ok(*t, "build undo")) build_push_undo_step(*t);
}

void build_undo_redo_changes(BuildTab* active, bool redo) {
  BuildTab* tab = build_active_tab(active, "build undo step");
  if (!tab) return;
  BuildTab& t = *tab;
  auto& list = t.listBuildCompressedUndoRedo;
  if (list.empty()) {
    rt::show_debug_message("build undo step: the history is empty");
    return;
  }
  const int last = static_cast<int>(list.size()) - 1;
  int index = std::clamp(t.buildUndoRedoIndex, 0, last);
  if (redo && index < last) ++index;
  if (!redo && index > 0) --index;
  const BuildTab::BuildUndoEntry& e = list[static_cast<std::size_t>(index)];
  if (!entry_fits(t, e)) {
    rt::show_debug_message("build undo step: entry " + std::to_string(index) +
                           " is not W x H x 4 bytes of the chart; not restored");
    return;
  }
  // The tab's own buffers take the step's bytes when they are the chart's
  // size (no new blocks to fault in); otherwise new copies replace them.
  const int64_t n = grid_bytes(t);
  auto fits = [n](rt::Buffer b) {
    return !b.is_none() && rt::buffer_exists(b) && rt::buffer_get_size(b) == n;
  };
  if (fits(t.buffBuildCompletedStitch) && fits(t.buffBuildSearchedStitch)) {
    std::memcpy(rt::buffer_get_address(t.buffBuildCompletedStitch), rt::buffer_get_address(e.buff_completed),
                static_cast<std::size_t>(n));
    std::memcpy(rt::buffer_get_address(t.buffBuildSearchedStitch), rt::buffer_get_address(e.buff_searched),
                static_cast<std::size_t>(n));
    rt::buffer_mark_written(t.buffBuildCompletedStitch, 0, n);
    rt::buffer_mark_written(t.buffBuildSearchedStitch, 0, n);
  } else {
    Owned<rt::Buffer> completed, searched;
    try {
      completed = build_copy_buffer(e.buff_completed);
      searched = build_copy_buffer(e.buff_searched);
    } catch (const rt::Error& err) {
      rt::show_debug_message(std::string("build undo step: not restored: ") + err.what());
      return;
    }
    t.buffBuildCompletedStitch = completed.release();
    t.buffBuildSearchedStitch = searched.release();
  }
  t.buildUndoRedoIndex = index;
  // The three mark layers are rebuilt from the restored marks; their
  // surfaces go to the spares so the rebuild paints over them.
  retire_layer_surface(t, t.surfBuildCompletedStitch);
  retire_layer_surface(t, t.surfBuildSearchedStitch);
  retire_layer_surface(t, t.surfBuildSymbolsStitch);
  // A shown progress image is repainted in place, so the view keeps its zoom
  // and pan and never shows the marks of another step.
  if (rt::surface_exists(t.surfBuildProgressStitch))
    paint_layer_or_drop(t, t.surfBuildProgressStitch, CellLayer::Progress, layer_geometry_for(8), "progress",
                        LayerSurface::Spare);
  build_calculate_progress(&t);
  build_calculate_prior_searched_stitches(&t);
}

}  // namespace tavrin
