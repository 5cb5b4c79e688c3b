// Cell queries on a build tab's chart, and the countable-cell mask that the
// whole-chart passes read instead of asking per cell.
#include "build/cell_queries.hpp"

#include <cmath>
#include <cstring>

#include "rt/debug.hpp"

namespace tavrin {

namespace {

// Answers what a cell of the chart holds, from the raw main and quarter layers and a cached
// per-cell mask. Single-cell queries turn padded coordinates into chart coordinates, load the
// cell's words and classify them as bit flags; the mask builder runs the same classification over
// the whole grid, so both agree on what a stitch is. Building the mask also rewrites some symbols
// in the tab, so whole-chart passes start with the state check, which builds it, and only then
// take spans over the completed and searched buffers. Repaints pass through one observer shared by
// all tabs.
struct Chart {
  int W, H, L, T, uw, uh;
};

Chart chart_of(const BuildTab& t) {
  const int W = t.buildMainStitchWidth, H = t.buildMainStitchHeight;
  return {W,
          H,
          t.buildPadLeft,
          t.buildPadTop,
          W - t.buildPadLeft - t.buildPadRight,
          H - t.buildPadTop - t.buildPadBottom};
}

// Bytes [offset, offset + n) of a live buffer, or nullptr when they lie outside.
const uint8_t* bytes_at(rt::Buffer b, int64_t offset, int64_t n) {
  // The none test comes first, so the runtime is asked only about a handle that names something. A
  // range ending exactly at the buffer's size is accepted.
  if (b.is_none() || !rt::buffer_exists(b) || offset < 0 || offset + n > rt::buffer_get_size(b))
    return nullptr;
  return static_cast<const uint8_t*>(rt::buffer_get_address(b)) + offset;
}

uint32_t load_u32(const uint8_t* p) {
  uint32_t v;
  // Copied rather than read through a cast pointer, because the layers' alignment is not checked
  // here.
  std::memcpy(&v, p, 4);
  return v;
}

// The chart cell (ux, uy) of padded cell (x, y), false for padding.
bool chart_cell(const Chart& g, int x, int y, int& ux, int& uy) {
  // Outside the grid ux and uy stay unset; for a margin cell they are set but out of range. Use
  // them only after a true result.
  if (x < 0 || y < 0 || x >= g.W || y >= g.H) return false;
  ux = x - g.L;
  uy = y - g.T;
  return ux >= 0 && uy >= 0 && ux < g.uw && uy < g.uh;
}

// The main pixel and the four quarter words of a chart cell; zeros where the
// layers are short.
void cell_words(const BuildTab& t, const Chart& g, int ux, int uy, uint32_t& main,
                std::array<uint32_t, 4>& q) {
  // Layers are row-major over the chart without margins. With uw = 10, cell (3, 2) is number 23:
  // its main pixel starts at byte 92 and its quarter words at byte 368.
  const int64_t cell = int64_t{uy} * g.uw + ux;
  const uint8_t* m = bytes_at(t.buffBuildMainStitch, 4 * cell, 4);
  main = m ? load_u32(m) : 0;
  const uint8_t* p = bytes_at(t.buffBuildPackedPartialStitch, 16 * cell, 16);
  for (int i = 0; i < 4; ++i) q[i] = p ? load_u32(p + 4 * i) : 0;
}

bool any_quarter(const std::array<uint32_t, 4>& q) { return (q[0] | q[1] | q[2] | q[3]) != 0; }
bool uniform_quarters(const std::array<uint32_t, 4>& q) {
  return q[0] != 0 && q[0] == q[1] && q[0] == q[2] && q[0] == q[3];
}

// A main pixel alone gives 2 + 16 = 18, four equal quarters alone 2 + 4 + 16 = 22, one quarter
// alone 4 + 8 + 16 = 28, and a main pixel with one quarter 30. Bare fabric gives 0; the padding
// bit is never set here.
uint8_t kind_of(uint32_t main, const std::array<uint32_t, 4>& q) {
  uint8_t k = 0;
  if ((main >> 24) != 0 || uniform_quarters(q)) k |= kCellFull;
  if (any_quarter(q)) k |= kCellQuarter;
  if (any_quarter(q) && !uniform_quarters(q)) k |= kCellBreakdown;
  if (k != 0) k |= kCellCountable;
  return k;
}

// What the cached mask was made from: grid, margins, symbol count and the ids of both layers,
// packed into one number. The unsigned cast keeps a negative second id from spreading its sign
// over the first. Contents are not part of the key, so writing into a layer under the same id does
// not renew the mask.
std::array<int64_t, 8> kinds_key(const BuildTab& t) {
  return {t.buildMainStitchWidth,
          t.buildMainStitchHeight,
          t.buildPadLeft,
          t.buildPadTop,
          t.buildPadRight,
          t.buildPadBottom,
          static_cast<int64_t>(t.buildSymbols.size()),
          int64_t{t.buffBuildMainStitch.get().id} << 32 |
              static_cast<uint32_t>(t.buffBuildPackedPartialStitch.get().id)};
}

int symbol_of_colour(const BuildTab& t, uint32_t colour) {
  auto it = t.mapBuildColorsToSymbols.find(colour & 0xFFFFFF);
  return it == t.mapBuildColorsToSymbols.end() ? -1 : it->second;
}

// Makes the mask, giving every cell of four equal quarters the symbol of their
// colour. Empty when the grid, the symbol table or a symbol is out of line.
void make_cell_kinds(BuildTab& t) {
  // Cleared before any check, so each early return leaves an empty mask, which callers take as an
  // inconsistent state.
  t.buildCellKinds.clear();
  t.buildCellKindsKey = kinds_key(t);
  const Chart g = chart_of(t);
  // Negative sizes are clamped before the cast, which would otherwise turn them into huge counts.
  const std::size_t n =
      static_cast<std::size_t>(std::max(g.W, 0)) * static_cast<std::size_t>(std::max(g.H, 0));
  if (g.W <= 0 || g.H <= 0 || g.L < 0 || g.T < 0 || g.uw <= 0 || g.uh <= 0 || t.buildSymbols.size() != n)
    return;
  const int symbols = static_cast<int>(t.buildSymbolsToColors.size());
  std::vector<uint8_t> kinds(n, kCellPadding);
  std::array<uint32_t, 4> q{};
  uint32_t main = 0;
  for (int y = 0; y < g.H; ++y)
    for (int x = 0; x < g.W; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * g.W + x;
      int& s = t.buildSymbols[i];
      // Tested before the padding test, so margin cells need a valid symbol too.
      if (s < -1 || s >= symbols) return;
      int ux, uy;
      // Cells skipped here keep the padding kind, including chart cells whose symbol is -1,
      // whatever their layers hold.
      if (!chart_cell(g, x, y, ux, uy) || s == -1) continue;
      cell_words(t, g, ux, uy, main, q);
      kinds[i] = kind_of(main, q);
      // Only a cell without a main pixel takes the quarters' colour; with one, its own symbol
      // stands. The range test on the replacement keeps every stored symbol inside the colour
      // table.
      if ((main >> 24) == 0 && uniform_quarters(q)) {
        const int own = symbol_of_colour(t, q[0]);
        if (own >= 0 && own < symbols) s = own;
      }
    }
  // Stored only once every cell has passed, so a half-filled mask is never seen.
  t.buildCellKinds = std::move(kinds);
}

std::span<uint32_t> cells_of(rt::Buffer b, const BuildTab& t) {
  const int64_t n = int64_t{t.buildMainStitchWidth} * t.buildMainStitchHeight;
  // The whole grid is marked written on each call, even when the caller only reads.
  rt::buffer_mark_written(b, 0, 4 * n);
  return {static_cast<uint32_t*>(rt::buffer_get_address(b)), static_cast<std::size_t>(n)};
}

// The size must match exactly, and the address must suit uint32_t because cells_of hands the
// memory out as such words.
bool grid_buffer_ok(rt::Buffer b, int64_t n) {
  return !b.is_none() && rt::buffer_exists(b) && rt::buffer_get_size(b) == 4 * n &&
         reinterpret_cast<uintptr_t>(rt::buffer_get_address(b)) % alignof(uint32_t) == 0;
}

}  // namespace

BuildTab* build_tab_at(TabTable<BuildTab>& tabs, int slot) { return slot < 0 ? nullptr : &tabs[slot]; }

BuildTab* build_active_tab(BuildTab* tab, const char* what) {
  if (!tab) rt::show_debug_message(std::string(what) + ": no active build tab");
  return tab;
}

namespace {

// What padded cell (x, y) holds; 0 for padding and cells outside the grid.
uint8_t padded_kind(const BuildTab& t, int x, int y) {
  const Chart g = chart_of(t);
  int ux, uy;
  if (!chart_cell(g, x, y, ux, uy)) return 0;
  uint32_t main;
  std::array<uint32_t, 4> q;
  cell_words(t, g, ux, uy, main, q);
  return kind_of(main, q);
}

}  // namespace

bool build_is_main_stitch_transparent(const BuildTab& t, int x, int y) {
  // Padding and cells outside the grid have kind 0, so they come out transparent.
  return (padded_kind(t, x, y) & kCellFull) == 0;
}

bool build_is_main_stitch_transparent_without_partial_stitches(const BuildTab& t, int x, int y) {
  return (padded_kind(t, x, y) & (kCellFull | kCellQuarter)) == 0;
}

std::optional<PartialStitchInfo> build_get_partial_stitch_info(const BuildTab& t, int ux, int uy, int symbol,
                                                               uint32_t colour) {
  const Chart g = chart_of(t);
  if (ux < 0 || uy < 0 || ux >= g.uw || uy >= g.uh) return std::nullopt;
  uint32_t main;
  std::array<uint32_t, 4> q;
  cell_words(t, g, ux, uy, main, q);
  const uint8_t k = kind_of(main, q);
  if ((k & kCellBreakdown) == 0) return std::nullopt;
  // Equal quarters were turned away above, so the full bit here can only come from the main pixel.
  const bool hasMain = (k & kCellFull) != 0;
  PartialStitchInfo info;
  for (int i = 0; i < 4; ++i) {
    QuarterStitch& s = info.q[i];
    if (q[i] != 0) {
      s.col = q[i] & 0xFFFFFF;
      s.index = symbol_of_colour(t, s.col);
      s.stitched = true;
    } else {
      s.col = colour;
      s.index = symbol;
      // An empty quarter shows the cell's own colour, but counts as stitched only over a main
      // pixel. With quarters {red, 0, 0, 0} and no main pixel, only the top-left is stitched.
      s.stitched = hasMain;
    }
  }
  return info;
}

const BuildTab::ThreadText* build_get_color_info_from_symbol(const BuildTab& t, int symbol) {
  if (symbol == -1) return &t.mapBuildAida;
  if (symbol < 0 || static_cast<std::size_t>(symbol) >= t.buildSymbolsToColors.size()) return nullptr;
  auto it = t.mapBuildColorInfo.find(t.buildSymbolsToColors[static_cast<std::size_t>(symbol)]);
  return it == t.mapBuildColorInfo.end() ? nullptr : &it->second;
}

std::span<const uint8_t> build_cell_kinds(BuildTab& t) {
  // An empty mask is rebuilt even under an unchanged key, so a tab that failed once is tried again
  // on the next call.
  if (t.buildCellKindsKey != kinds_key(t) || t.buildCellKinds.empty()) make_cell_kinds(t);
  return t.buildCellKinds;
}

// The mask is asked for last, after the cheaper size checks, and the first fault found is the one
// reported. On success it is cached and the symbols of equal-quarter cells are already settled.
bool build_state_ok(BuildTab& t, const char* what) {
  const int64_t n = int64_t{t.buildMainStitchWidth} * t.buildMainStitchHeight;
  std::string fault;
  if (t.buildMainStitchWidth <= 0 || t.buildMainStitchHeight <= 0)
    fault = "empty chart";
  else if (!grid_buffer_ok(t.buffBuildCompletedStitch, n) || !grid_buffer_ok(t.buffBuildSearchedStitch, n))
    fault = "completed or searched buffer not W x H x 4 bytes";
  else if (t.buildBlackAndWhiteColors.size() != static_cast<std::size_t>(n))
    fault = "template table not W x H";
  else if (build_cell_kinds(t).empty())
    fault = "margins, symbol table or a symbol out of range";
  if (fault.empty()) return true;
  rt::show_debug_message(std::string(what) + ": " + fault + "; nothing changed");
  return false;
}

std::span<uint32_t> build_completed_cells(BuildTab& t) { return cells_of(t.buffBuildCompletedStitch, t); }
std::span<uint32_t> build_searched_cells(BuildTab& t) { return cells_of(t.buffBuildSearchedStitch, t); }

Owned<rt::Buffer> build_copy_buffer(rt::Buffer b) {
  const int64_t n = rt::buffer_get_size(b);
  Owned<rt::Buffer> out = rt::buffer_create(n, rt::buffer_fixed, 1);
  // Straight between the two blocks: the runtime's copy goes through a
  // temporary, which doubles the cost of every undo step.
  if (n > 0) std::memcpy(rt::buffer_get_address(out), rt::buffer_get_address(b), static_cast<std::size_t>(n));
  // The memcpy bypasses the runtime's own write calls, so the written range is reported by hand.
  rt::buffer_mark_written(out, 0, n);
  return out;
}

uint32_t build_symbol_colour(const BuildTab& t, int symbol) {
  // 0 is also the value of black, so the result alone does not tell a missing symbol from a black
  // one.
  if (symbol < 0 || static_cast<std::size_t>(symbol) >= t.buildSymbolsToColors.size()) return 0;
  return t.buildSymbolsToColors[static_cast<std::size_t>(symbol)];
}

bool build_cell_size_ok(const BuildTab& t, const char* what) {
  const double s = t.buildCellSize;
  // Exact comparison works because these powers of two have exact double values; NaN matches none
  // and is refused.
  if (s == 2 || s == 4 || s == 8 || s == 16 || s == 32) return true;
  rt::show_debug_message(std::string(what) + ": cell size " + std::to_string(s) +
                         " is not 2, 4, 8, 16 or 32");
  return false;
}

namespace {
BuildRepaintObserver& repaint_observer() {
  // Built on first use, so it is ready however early a caller sets or reads it.
  static BuildRepaintObserver observer;
  return observer;
}
}  // namespace

void build_repaint(BuildTab& t, BuildLayer layer, std::span<const BuildCell> cells) {
  if (cells.empty()) return;
  // The observer runs before the repaint, and neither sees an empty list.
  if (repaint_observer()) repaint_observer()(layer, cells);
  build_repaint_cells(t, layer, cells);
}

void build_set_repaint_observer(BuildRepaintObserver observer) { repaint_observer() = std::move(observer); }

// The setting is rounded to the nearest whole number, so 0.6 and 1.4 both count as type 1.
bool build_symbols_follow_marks(const BuildTab& t) { return std::lround(t.buildDisplaySymbolsType) == 1; }

}  // namespace tavrin
