// Build undo history: each step holds plain copies of the completed and
// searched buffers taken right after a marking command.
#include "build/undo_history.hpp"

#include <algorithm>

#include "build/cell_queries.hpp"
#include "build/project_pending.hpp"
#include "build/ui_router_pending.hpp"
#include "rt/debug.hpp"
#include "rt/error.hpp"

namespace tavrin {

namespace {

int64_t grid_bytes(const BuildTab& t) {
  return int64_t{4} * t.buildMainStitchWidth * t.buildMainStitchHeight;
}

bool entry_fits(const BuildTab& t, const BuildTab::BuildUndoEntry& e) {
  const int64_t n = grid_bytes(t);
  for (rt::Buffer b : {e.buff_completed.get(), e.buff_searched.get()})
    if (b.is_none() || !rt::buffer_exists(b) || rt::buffer_get_size(b) != n) return false;
  return true;
}

}  // namespace

bool build_push_undo_step(BuildTab& t) {
  BuildTab::BuildUndoEntry e;
  try {
    e.buff_completed = build_copy_buffer(t.buffBuildCompletedStitch);
    e.buff_searched = build_copy_buffer(t.buffBuildSearchedStitch);
  } catch (const rt::Error& err) {
    rt::show_debug_message(std::string("build undo: step not recorded: ") + err.what());
    return false;
  }
  auto& list = t.listCompressedUndoRedo;
  const int64_t keep = std::clamp<int64_t>(t.undoRedoIndex + 1, 0, static_cast<int64_t>(list.size()));
  list.erase(list.begin() + keep, list.end());
  list.push_back(std::move(e));
  t.undoRedoIndex = static_cast<int>(list.size()) - 1;
  if (t.undoRedoIndex > kBuildUndoSteps - 1) {
    list.erase(list.begin());
    --t.undoRedoIndex;
  }
  return true;
}

void build_add_buffer_to_undo_redo_list(Controller& c) {
  BuildTab* t = build_active_tab(c, "build undo");
  if (t && build_state_ok(*t, "build undo")) build_push_undo_step(*t);
}

void build_undo_redo_changes(Controller& c, bool redo) {
  BuildTab* tab = build_active_tab(c, "build undo step");
  if (!tab) return;
  BuildTab& t = *tab;
  auto& list = t.listCompressedUndoRedo;
  if (list.empty()) {
    rt::show_debug_message("build undo step: the history is empty");
    return;
  }
  const int last = static_cast<int>(list.size()) - 1;
  int index = std::clamp(t.undoRedoIndex, 0, last);
  if (redo && index < last) ++index;
  if (!redo && index > 0) --index;
  const BuildTab::BuildUndoEntry& e = list[static_cast<std::size_t>(index)];
  if (!entry_fits(t, e)) {
    rt::show_debug_message("build undo step: entry " + std::to_string(index) +
                           " is not W x H x 4 bytes of the chart; not restored");
    return;
  }
  Owned<rt::Buffer> completed, searched;
  try {
    completed = build_copy_buffer(e.buff_completed);
    searched = build_copy_buffer(e.buff_searched);
  } catch (const rt::Error& err) {
    rt::show_debug_message(std::string("build undo step: not restored: ") + err.what());
    return;
  }
  t.undoRedoIndex = index;
  t.surfBuildCompletedStitch.reset();
  t.surfBuildSearchedStitch.reset();
  t.surfBuildSymbolsStitch.reset();
  t.buffBuildCompletedStitch = completed.release();
  t.buffBuildSearchedStitch = searched.release();
  build_calculate_progress(c);
  build_calculate_prior_searched_stitches(c);
}

}  // namespace tavrin
