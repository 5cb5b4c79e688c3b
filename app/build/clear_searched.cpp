// Clear: every searched mark of the build tab goes, with its highlight and the
// symbols it showed; the searched highlight is switched on. No undo step: an
// undo or redo brings back the marks of the step it lands on.
#include <vector>

#include "build/cell_queries.hpp"
#include "build/ui_router_pending.hpp"

namespace tavrin {

void build_clear_searched_stitches(BuildTab* active) {
  constexpr const char* kWhat = "build clear searched";
  BuildTab* tab = build_active_tab(active, kWhat);
  if (!tab || !build_state_ok(*tab, kWhat) || !build_cell_size_ok(*tab, kWhat)) return;
  BuildTab& t = *tab;
  t.buildToggleShowSearchedStitches = true;
  const std::span<uint32_t> searched = build_searched_cells(t);
  const int W = t.buildMainStitchWidth;
  std::vector<BuildCell> cleared;
  for (std::size_t i = 0; i < searched.size(); ++i)
    if (searched[i] != 0) {
      searched[i] = 0;
      cleared.push_back({static_cast<int>(i % W), static_cast<int>(i / W)});
    }
  t.buildSymbolsInfoFlash.assign(t.buildSymbolsInfoFlash.size(), false);
  if (cleared.empty()) return;
  build_repaint(t, BuildLayer::Searched, cleared);
  if (build_symbols_follow_marks(t)) build_repaint(t, BuildLayer::Symbols, cleared);
}

}  // namespace tavrin
