#pragma once
// The build tab's cell queries: padding, fabric and countable cells, the
// quarter breakdown of a chart cell and the thread shown for a symbol.
//
// Padded cells (x, y) cover the W x H grid, margins included; chart cells
// (ux, uy) = (x - buildPadLeft, y - buildPadTop) cover the chart's own
// w x h cells, where the colour layers live. Every query checks its cell and
// the buffers it reads: a cell outside the grid or a buffer too short reads as
// padding, never outside a buffer.
//
// A chart cell without a full stitch whose four quarter words are equal and
// non-zero has no quarter breakdown; it is taken everywhere as a whole stitch
// of that colour (its buildSymbols entry is that colour's symbol), so these
// queries report it as having a full stitch.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "build/build_state.hpp"
#include "build/view/repaint_cells.hpp"
#include "lib/tab_table.hpp"

namespace tavrin {

// The build tab of a slot, or nullptr for a negative slot (no active tab).
BuildTab* build_tab_at(TabTable<BuildTab>& tabs, int slot);
// The tab a command works on, passed through; a debug line naming `what` when
// there is none.
BuildTab* build_active_tab(BuildTab* tab, const char* what);

// True when (x, y) is a padding cell or has no full stitch.
bool build_is_main_stitch_transparent(const BuildTab& t, int x, int y);
// True when (x, y) is fabric with no quarter stitch either: never counted,
// marked or searched.
bool build_is_main_stitch_transparent_without_partial_stitches(const BuildTab& t, int x, int y);

// One quarter of a cell's breakdown.
struct QuarterStitch {
  uint32_t col = 0;       // the colour drawn there, 0xBBGGRR
  int index = -1;         // its symbol; -1 when that colour has no symbol
  bool stitched = false;  // something is stitched in the quarter
};
// The quarter breakdown: top-left, top-right, bottom-left, bottom-right.
struct PartialStitchInfo {
  std::array<QuarterStitch, 4> q;
  static constexpr int kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3;
};
// The breakdown of chart cell (ux, uy), whose own symbol and colour fill the
// quarters without a quarter stitch; none when the cell has no quarter stitch
// or the same one in all four quarters.
std::optional<PartialStitchInfo> build_get_partial_stitch_info(const BuildTab& t, int ux, int uy, int symbol,
                                                               uint32_t colour);

// The thread information shown for a symbol: the fabric's for -1, nullptr for
// a symbol outside the table or a colour without information. The tab owns it.
const BuildTab::ThreadText* build_get_color_info_from_symbol(const BuildTab& t, int symbol);

// Per padded cell, what it holds (the countable-cell mask). Made from the
// chart's layers when first asked for and again when the grid or the layers
// change; the chart is fixed while the tab is open, so this is once at install
// and once per padding switch.
enum BuildCellKind : uint8_t {
  kCellPadding = 1,     // outside the chart
  kCellFull = 2,        // a full stitch (or four equal quarters)
  kCellQuarter = 4,     // at least one quarter word is non-zero
  kCellBreakdown = 8,   // has a quarter breakdown
  kCellCountable = 16,  // a countable stitch: not padding, and a full or quarter stitch
};
inline bool cell_countable(uint8_t k) { return (k & kCellCountable) != 0; }
// The mask, W x H row-major; empty when the tab's state is not consistent
// (see build_state_ok).
std::span<const uint8_t> build_cell_kinds(BuildTab& t);

// Whether the tab's grid and buffers are consistent: a positive W x H, margins
// inside it, buildSymbols and the template table of W x H entries, completed
// and searched buffers of W x H x 4 bytes, the main and packed quarter layers
// of the chart's size, and every symbol either -1 or inside the colour table.
// Otherwise a debug line naming `what` and false.
bool build_state_ok(BuildTab& t, const char* what);

// The completed and searched buffers as W x H cells; the caller has checked
// build_state_ok. Writing through them marks the buffer written.
std::span<uint32_t> build_completed_cells(BuildTab& t);
std::span<uint32_t> build_searched_cells(BuildTab& t);

// A fixed copy (alignment 1) of a whole buffer; raises rt::Error when it
// cannot be made.
Owned<rt::Buffer> build_copy_buffer(rt::Buffer b);

// The colour of a symbol, 0 for one outside the table.
uint32_t build_symbol_colour(const BuildTab& t, int symbol);

// The cell size of the stitch view is one of 2, 4, 8, 16 and 32 (a debug line
// naming `what` and false otherwise).
bool build_cell_size_ok(const BuildTab& t, const char* what);

// Hands cells changed by a command to the layer's repaint (nothing for an
// empty list). A test may watch the hand-overs with the observer; an empty
// function removes it.
void build_repaint(BuildTab& t, BuildLayer layer, std::span<const BuildCell> cells);
using BuildRepaintObserver = std::function<void(BuildLayer, std::span<const BuildCell>)>;
void build_set_repaint_observer(BuildRepaintObserver observer);

// Whether symbol display type 1 is on: the symbol layer then shows the
// symbols of completed and searched cells only.
bool build_symbols_follow_marks(const BuildTab& t);

}  // namespace tavrin
