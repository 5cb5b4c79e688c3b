// Add Block and Remove Block: every countable stitch of the current block
// completed, or taken back to not completed, as one undo step.
//
// The current block is the one shown in the inspect window while it is open,
// else the last chosen block; it is clipped to the chart on all four sides.
// Until a block has been chosen (origin -1) neither command does anything.
#include <algorithm>
#include <cmath>
#include <vector>

#include "build/cell_queries.hpp"
#include "build/ui_router_pending.hpp"
#include "build/undo_history.hpp"
#include "rt/debug.hpp"

namespace tavrin {

namespace {

struct Span {
  int x0, y0, x1, y1;  // cells [x0, x1) x [y0, y1) of the padded chart
};

// The current block clipped to the chart; false, with a debug line, when no
// block is chosen or its origin or size is not a number of cells.
bool current_block(const BuildTab& t, const char* what, Span& out) {
  const double ox = t.buildDisplayBlock ? t.buildRecTopLeftXArray : t.buildLastRecTopLeftXArray;
  const double oy = t.buildDisplayBlock ? t.buildRecTopLeftYArray : t.buildLastRecTopLeftYArray;
  const double cols = t.buildBlockCols, rows = t.buildBlockRows;
  if (ox == -1 || oy == -1) {
    rt::show_debug_message(std::string(what) + ": no block chosen yet");
    return false;
  }
  constexpr double kFar = 1e9;
  for (double v : {ox, oy, cols, rows})
    if (!std::isfinite(v) || std::fabs(v) > kFar) {
      rt::show_debug_message(std::string(what) + ": block origin or size out of range");
      return false;
    }
  const double x0 = std::floor(ox), y0 = std::floor(oy);
  const double x1 = x0 + std::floor(cols), y1 = y0 + std::floor(rows);
  out.x0 = static_cast<int>(std::max(x0, 0.0));
  out.y0 = static_cast<int>(std::max(y0, 0.0));
  out.x1 = static_cast<int>(std::clamp(x1, 0.0, static_cast<double>(t.buildMainStitchWidth)));
  out.y1 = static_cast<int>(std::clamp(y1, 0.0, static_cast<double>(t.buildMainStitchHeight)));
  return true;
}

void mark_block(BuildTab* active, bool add) {
  const char* what = add ? "build add block" : "build remove block";
  BuildTab* tab = build_active_tab(active, what);
  Span b;
  if (!tab || !build_state_ok(*tab, what) || !build_cell_size_ok(*tab, what) || !current_block(*tab, what, b))
    return;
  BuildTab& t = *tab;
  const std::span<const uint8_t> kinds = build_cell_kinds(t);
  const std::span<uint32_t> completed = build_completed_cells(t), searched = build_searched_cells(t);
  std::vector<BuildCell> changed, unsearched;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * t.buildMainStitchWidth + x;
      const uint8_t k = kinds[i];
      if (!cell_countable(k) || (completed[i] != 0) == add) continue;
      completed[i] = add ? 1 : 0;
      changed.push_back({x, y});
      // A whole stitch loses its searched flags when completed; quarter
      // stitches keep theirs.
      if (add && (k & kCellBreakdown) == 0 && searched[i] != 0) {
        searched[i] = 0;
        unsearched.push_back({x, y});
      }
    }
  const double n = static_cast<double>(changed.size());
  t.buildProgress += add ? n : -n;
  if (!changed.empty()) {
    build_repaint(t, BuildLayer::Completed, changed);
    if (!unsearched.empty()) build_repaint(t, BuildLayer::Searched, unsearched);
    if (build_symbols_follow_marks(t)) build_repaint(t, BuildLayer::Symbols, changed);
  }
  build_push_undo_step(t);
}

}  // namespace

void build_add_block(BuildTab* active) { mark_block(active, true); }
void build_remove_block(BuildTab* active) { mark_block(active, false); }

}  // namespace tavrin
