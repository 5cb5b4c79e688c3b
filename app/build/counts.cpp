// The build tab's summary state recounted from its cells: progress and total,
// the per-symbol searched state, and the fabric reset after a load.
#include "build/counts.hpp"

#include "build/cell_queries.hpp"
#include "build/project_pending.hpp"

namespace tavrin {

namespace {

// The tab, when its state can be counted.
BuildTab* countable_tab(BuildTab* active, const char* what) {
  BuildTab* t = build_active_tab(active, what);
  // A non-null result means the mask, symbols and both mark buffers all have W x H entries, which
  // lets the loops below index them without further checks.
  return t && build_state_ok(*t, what) ? t : nullptr;
}

void set_flash(BuildTab& t, int symbol, bool on) {
  // Fabric's -1 and symbols beyond the flag list are ignored.
  if (symbol >= 0 && static_cast<std::size_t>(symbol) < t.buildSymbolsInfoFlash.size())
    t.buildSymbolsInfoFlash[static_cast<std::size_t>(symbol)] = on;
}

}  // namespace

void build_calculate_progress(BuildTab* active) {
  BuildTab* t = countable_tab(active, "build progress");
  if (!t) return;
  const std::span<const uint8_t> kinds = build_cell_kinds(*t);
  const std::span<const uint32_t> completed = build_completed_cells(*t);
  int64_t total = 0, done = 0;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    // Reduced to 0 or 1 so it can be added and combined with & below. The raw flag would fail
    // there: 16 & 1 is 0.
    const int64_t countable = (kinds[i] & kCellCountable) != 0;
    total += countable;
    done += countable & (completed[i] != 0);
  }
  // Whole counts of this size are exact as doubles, so a finished chart compares equal with ==, as
  // Find Incomplete does.
  t->buildTotalStitches = static_cast<double>(total);
  t->buildProgress = static_cast<double>(done);
}

void build_calculate_prior_searched_stitches(BuildTab* active) {
  BuildTab* t = countable_tab(active, "build searched state");
  if (!t) return;
  // All flags drop first, so a symbol whose last mark is gone does not stay lit.
  t->buildSymbolsInfoFlash.assign(t->buildSymbolsInfoFlash.size(), false);
  const std::span<const uint32_t> searched = build_searched_cells(*t);
  // Padding cells never carry a mark; one that does names no symbol and is skipped.
  for (std::size_t i = 0; i < searched.size(); ++i)
    if (searched[i] != 0) set_flash(*t, t->buildSymbols[i], true);
}

void build_calculate_new_searched_stitches(BuildTab* active, int symbol) {
  BuildTab* t = countable_tab(active, "build searched recount");
  if (!t) return;
  // Lowered up front; if the scan finds no carrier, this is the result.
  set_flash(*t, symbol, false);
  const std::span<const uint8_t> kinds = build_cell_kinds(*t);
  const std::span<const uint32_t> searched = build_searched_cells(*t);
  const int W = t->buildMainStitchWidth, H = t->buildMainStitchHeight;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * W + x;
      const int s = t->buildSymbols[i];
      if (s == -1 || searched[i] == 0) continue;
      bool carries = s == symbol;
      // In a breakdown cell the quarters decide, not the cell's symbol. A cell of symbol 5 with
      // quarters 7, 7, 8, 8 carries 7 and 8 but not 5; with 7 in one quarter and the rest empty it
      // carries both 7 and 5.
      if (kinds[i] & kCellBreakdown) {
        const auto info = build_get_partial_stitch_info(*t, x - t->buildPadLeft, y - t->buildPadTop, s,
                                                        build_symbol_colour(*t, s));
        carries = false;
        // info holds a value here because the breakdown bit and the query rest on the same
        // classification.
        for (const QuarterStitch& q : info->q) carries |= q.index == symbol;
      }
      if (carries) {
        set_flash(*t, symbol, true);
        // One carrier settles the flag, so the rest of the grid need not be read.
        return;
      }
    }
}

void build_clear_fabric_completed_and_searched(BuildTab* active) {
  BuildTab* t = countable_tab(active, "build fabric reset");
  if (!t) return;
  // Kinds 0 and 1, bare fabric and padding, lose both marks; a stitch such as kind 18 keeps them.
  // Progress and the symbol flags are not recounted here.
  const std::span<const uint8_t> kinds = build_cell_kinds(*t);
  const std::span<uint32_t> completed = build_completed_cells(*t), searched = build_searched_cells(*t);
  for (std::size_t i = 0; i < kinds.size(); ++i)
    if (!cell_countable(kinds[i])) completed[i] = searched[i] = 0;
}

}  // namespace tavrin
