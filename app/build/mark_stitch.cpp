// The pencil's cell step: one stitch completed or not completed.
#include "build/mark_stitch.hpp"

#include "build/cell_queries.hpp"
#include "rt/debug.hpp"

namespace tavrin {

// Flips one completed entry and moves buildProgress by one with it, after the tab, the bounds and
// the cell kind have been checked. Completing also zeroes the cell's whole searched entry, quarter
// bits included, where mark_block spares cells with quarter stitches. The repaints come after the
// buffer writes they have to show.
void build_remove_add_completed_stitch(BuildTab* active, bool add, int x, int y) {
  constexpr const char* kWhat = "build pencil";
  BuildTab* tab = build_active_tab(active, kWhat);
  if (!tab || !build_state_ok(*tab, kWhat) || !build_cell_size_ok(*tab, kWhat)) return;
  BuildTab& t = *tab;
  if (x < 0 || y < 0 || x >= t.buildMainStitchWidth || y >= t.buildMainStitchHeight) {
    rt::show_debug_message(std::string(kWhat) + ": cell (" + std::to_string(x) + ", " + std::to_string(y) +
                           ") is outside the chart");
    return;
  }
  const std::size_t i = static_cast<std::size_t>(y) * t.buildMainStitchWidth + x;
  if (!cell_countable(build_cell_kinds(t)[i])) return;
  uint32_t& completed = build_completed_cells(t)[i];
  // Keeps the count right when a stroke crosses a cell twice: adding to a completed cell compares
  // true with true and returns before buildProgress moves.
  if ((completed != 0) == add) return;
  const BuildCell cell[] = {{x, y}};
  completed = add ? 1 : 0;
  t.buildProgress += add ? 1 : -1;
  uint32_t& searched = build_searched_cells(t)[i];
  if (add && searched != 0) {
    searched = 0;
    build_repaint(t, BuildLayer::Searched, cell);
  }
  build_repaint(t, BuildLayer::Completed, cell);
  if (build_symbols_follow_marks(t)) build_repaint(t, BuildLayer::Symbols, cell);
}

}  // namespace tavrin
