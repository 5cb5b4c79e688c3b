// Search mode: marking and unmarking the searched stitches of one symbol.
#include "build/searched_marks.hpp"

#include <vector>

#include "build/cell_queries.hpp"
#include "build/counts.hpp"
#include "build/undo_history.hpp"
#include "rt/debug.hpp"

namespace tavrin {

namespace {

// Turns a click or a colour-list choice into searched flags. A click settles the symbol, the
// direction and the scope, passes them to build_mark_searched_stitches and then pushes the undo
// step; a caller that goes straight to the marking records its own. The marking walks the scope,
// asks flags_after for the new flags of each cell that qualifies, and writes and repaints just the
// cells whose flags differ. The searched buffer and buildSymbolsInfoFlash are the state it shares
// with the rest of the tab.
constexpr uint32_t kWholeSearched = 16;

// The cells a search works on, [x0, x1) x [y0, y1).
struct Scope {
  int x0, y0, x1, y1;
};

// Blocks are counted from the corner of the padded chart, and the last one is cut at the edge: in
// a chart 47 wide, x = 43 gives columns 40 to 46. Integer division rounds toward zero, so the cell
// must not be negative; the caller has checked that.
Scope scope_of(const BuildTab& t, std::optional<BuildCell> blockOf) {
  const int W = t.buildMainStitchWidth, H = t.buildMainStitchHeight;
  if (!blockOf) return {0, 0, W, H};
  const int bx = blockOf->x / 10 * 10, by = blockOf->y / 10 * 10;
  return {bx, by, std::min(bx + 10, W), std::min(by + 10, H)};
}

// The flags of cell i after marking (or unmarking) `symbol` in it.
uint32_t flags_after(BuildTab& t, std::size_t i, int x, int y, uint8_t kind, uint32_t v, int symbol,
                     bool mark) {
  const int s = t.buildSymbols[i];
  // A cell without quarter breakdown has one symbol, so its flags are replaced outright by 16 or 0
  // and not combined bit by bit.
  if ((kind & kCellBreakdown) == 0) {
    if (s != symbol) return v;
    return mark ? kWholeSearched : 0;
  }
  // The quarter lookup takes coordinates without the padding: with a left margin of 4, padded x =
  // 12 is asked for as 8.
  const auto info =
      build_get_partial_stitch_info(t, x - t.buildPadLeft, y - t.buildPadTop, s, build_symbol_colour(t, s));
  for (int q = 0; q < 4; ++q) {
    const QuarterStitch& quarter = info->q[static_cast<std::size_t>(q)];
    if (quarter.index != symbol) continue;
    // Marking needs a stitched quarter, while unmarking clears the bit either way. Bits of other
    // symbols survive: unmarking the symbol of quarter 2 alone turns flags 5 into 1.
    if (mark && quarter.stitched) v |= 1u << q;
    if (!mark) v &= ~(1u << q);
  }
  return v;
}

}  // namespace

void build_mark_searched_stitches(BuildTab* active, int symbol, bool mark, std::optional<BuildCell> blockOf) {
  constexpr const char* kWhat = "build searched marks";
  BuildTab* tab = build_active_tab(active, kWhat);
  if (!tab || !build_state_ok(*tab, kWhat) || !build_cell_size_ok(*tab, kWhat)) return;
  BuildTab& t = *tab;
  if (symbol < 0 || static_cast<std::size_t>(symbol) >= t.buildSymbolsToColors.size() ||
      static_cast<std::size_t>(symbol) >= t.buildSymbolsInfoFlash.size()) {
    rt::show_debug_message(std::string(kWhat) + ": symbol " + std::to_string(symbol) +
                           " is not in the chart");
    return;
  }
  if (blockOf && (blockOf->x < 0 || blockOf->y < 0 || blockOf->x >= t.buildMainStitchWidth ||
                  blockOf->y >= t.buildMainStitchHeight)) {
    rt::show_debug_message(std::string(kWhat) + ": block cell outside the chart");
    return;
  }
  // Unmarking a single block leaves the symbol's flag alone here, since other blocks may still
  // hold its marks. Marking sets it even if no cell ends up changing.
  if (mark || !blockOf) t.buildSymbolsInfoFlash[static_cast<std::size_t>(symbol)] = mark;
  const Scope sc = scope_of(t, blockOf);
  const std::span<const uint8_t> kinds = build_cell_kinds(t);
  const std::span<const uint32_t> completed = build_completed_cells(t);
  const std::span<uint32_t> searched = build_searched_cells(t);
  std::vector<BuildCell> changed;
  for (int y = sc.y0; y < sc.y1; ++y)
    for (int x = sc.x0; x < sc.x1; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * t.buildMainStitchWidth + x;
      const uint8_t k = kinds[i];
      // Padding never carries a mark; marking passes over completed stitches.
      if ((k & kCellPadding) || (mark && (!cell_countable(k) || completed[i] != 0))) continue;
      // Nothing to clear, so the quarter lookup is spared.
      if (!mark && searched[i] == 0) continue;
      const uint32_t v = flags_after(t, i, x, y, k, searched[i], symbol, mark);
      if (v == searched[i]) continue;
      searched[i] = v;
      changed.push_back({x, y});
    }
  if (!changed.empty()) {
    build_repaint(t, BuildLayer::Searched, changed);
    if (build_symbols_follow_marks(t)) build_repaint(t, BuildLayer::Symbols, changed);
  }
  // Has to follow the loop, because the marks that remain for the symbol are known once this
  // block's flags are cleared.
  if (!mark && blockOf) build_calculate_new_searched_stitches(&t, symbol);
}

void build_remove_add_searched_stitch(BuildTab* active, int x, int y) {
  constexpr const char* kWhat = "build search click";
  BuildTab* tab = build_active_tab(active, kWhat);
  if (!tab || !build_state_ok(*tab, kWhat) || !build_cell_size_ok(*tab, kWhat)) return;
  BuildTab& t = *tab;
  if (x < 0 || y < 0 || x >= t.buildMainStitchWidth || y >= t.buildMainStitchHeight) {
    rt::show_debug_message(std::string(kWhat) + ": cell outside the chart");
    return;
  }
  const std::size_t i = static_cast<std::size_t>(y) * t.buildMainStitchWidth + x;
  const uint8_t k = build_cell_kinds(t)[i];
  const int symbol = t.buildSymbols[i];
  // A cell with quarter breakdown may hold several symbols, so a click on it names no single one
  // to search for.
  if (symbol == -1 || !cell_countable(k) || (k & kCellBreakdown)) return;
  if (!t.buildToggleShowSearchedStitches) {
    // A hidden layer is shown first; when it holds marks, that is all.
    t.buildToggleShowSearchedStitches = true;
    const std::span<const uint32_t> searched = build_searched_cells(t);
    std::vector<BuildCell> marked;
    for (std::size_t j = 0; j < searched.size(); ++j)
      if (searched[j] != 0)
        marked.push_back(
            {static_cast<int>(j % t.buildMainStitchWidth), static_cast<int>(j / t.buildMainStitchWidth)});
    // Showing existing marks uses up the click, with no flags changed and no undo step. With no
    // marks to show, the same click goes on to mark.
    if (!marked.empty()) {
      if (build_symbols_follow_marks(t)) build_repaint(t, BuildLayer::Symbols, marked);
      return;
    }
  }
  // The clicked cell alone decides the direction for the whole scope. A completed cell without
  // flags therefore still starts marking, which passes over that cell but reaches the others of
  // its symbol.
  const bool mark = build_searched_cells(t)[i] == 0;
  std::optional<BuildCell> blockOf;
  // False limits the search to the clicked cell's block; true leaves the scope empty, meaning the
  // whole chart.
  if (!t.buildToggleOneBlockAllBlocks) blockOf = BuildCell{x, y};
  build_mark_searched_stitches(&t, symbol, mark, blockOf);
  build_push_undo_step(t);
}

}  // namespace tavrin
