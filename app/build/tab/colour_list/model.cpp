// The colour list's rebuild: collect, key, pool, extract.
#include "build/tab/colour_list/model.hpp"

#include <algorithm>

#include "build/cell_queries.hpp"
#include "build/view/cell_painter.hpp"
#include "rt/ds.hpp"
#include "rt/math.hpp"
#include "shell/settings_state.hpp"

namespace tavrin {

namespace {

// Builds the displayed colour order by gathering symbols, pairing each with a sort key and
// draining the pairs into listColors. The pool lives in the build state, is cleared before filling
// and is empty again afterwards. In block mode symbols enter in the order first met, kept by a
// linear search for duplicates, and that order influences how equal keys come out.
void add_once(std::vector<int>& list, int s) {
  if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
}

}  // namespace

std::vector<int> build_colour_list_symbols(const BuildTab& t) {
  std::vector<int> list;
  if (!t.buildToggleAllLocalColors) {
    for (int s = 0; s < static_cast<int>(t.buildTotalColors); ++s) list.push_back(s);
    return list;
  }
  const double bx = t.buildLastRecTopLeftXArray, by = t.buildLastRecTopLeftYArray;
  if (bx < 0 || by < 0 || !chart_tables_complete(t)) return list;
  const int padding = static_cast<int>(t.buildPaddingStitchIndex);
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) {
      const int x = static_cast<int>(bx) + j, y = static_cast<int>(by) + i;
      if (x >= t.buildMainStitchWidth || y >= t.buildMainStitchHeight) continue;
      const int s = t.buildSymbols[static_cast<std::size_t>(y) * t.buildMainStitchWidth + x];
      if (s == padding || s < 0) continue;
      // With a quarter breakdown the quarters alone count, so the cell's own symbol is listed only
      // if a stitched quarter uses it. Without one, the cell counts unless its main stitch is
      // transparent.
      const auto info = build_get_partial_stitch_info(t, x - t.buildPadLeft, y - t.buildPadTop, s, symbol_colour(t, s));
      if (info) {
        for (const QuarterStitch& q : info->q)
          if (q.stitched && q.index != padding && q.index >= 0) add_once(list, q.index);
      } else if (!build_is_main_stitch_transparent(t, x, y)) {
        add_once(list, s);
      }
    }
  return list;
}

// Red is the lowest byte. Pure green, 0x00FF00, has hue 120 degrees and gives 120 * 255 / 360 =
// 85.
double build_hue_key(uint32_t colour) {
  const double r = (colour & 0xFF) / 255.0, g = ((colour >> 8) & 0xFF) / 255.0, b = ((colour >> 16) & 0xFF) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  double h = 0;
  if (mx > 0 && d > 0) {
    if (mx == r)
      h = 60 * (g - b) / d;
    else if (mx == g)
      h = 60 * (b - r) / d + 120;
    else
      h = 60 * (r - g) / d + 240;
    // Hues between magenta and red come out negative from the red branch: 0xFF00FF gives -60,
    // which wraps to 300 and scales to 212.5.
    if (h < 0) h += 360;
  }
  return std::min(255.0, h * 255 / 360);
}

int64_t build_symbol_total(const BuildTab& t, int symbol) {
  if (symbol < 0 || static_cast<std::size_t>(symbol) >= t.buildSymbolsToColors.size()) return 0;
  const rt::DsMap totals = t.mapBuildColorsToTotalCounts;
  if (!rt::ds_exists(totals)) return 0;
  // The lookup uses the low 24 bits of the colour, so anything in the top byte is dropped first. A
  // result that is not a number counts as 0.
  const rt::Value v = rt::ds_map_find_value(totals, static_cast<double>(t.buildSymbolsToColors[symbol] & 0xFFFFFF));
  return rt::is_number(v) ? rt::trunc_int(rt::as_number(v)) : 0;
}

double build_colour_sort_key(const BuildTab& t, int symbol, int sortBy) {
  switch (sortBy) {
    case 1: return static_cast<double>(build_symbol_total(t, symbol));
    case 2: return build_hue_key(symbol_colour(t, symbol));
    // Index order also serves any setting value other than 1 or 2.
    default: return symbol;
  }
}

void build_extract_sorted(std::vector<BuildState::SortEntry>& pool, bool descending, std::vector<int>& out) {
  out.clear();
  while (!pool.empty()) {
    std::size_t best = 0;
    // The strict comparison keeps the earliest of equal keys in the pool's present order.
    for (std::size_t i = 1; i < pool.size(); ++i)
      if (descending ? pool[i].key > pool[best].key : pool[i].key < pool[best].key) best = i;
    out.push_back(pool[best].symbol);
    // Filling the gap from the end avoids shifting entries but can reorder ties: ascending keys
    // A1, B2, C2 come out as A, C, B, because C moves into A's slot ahead of B.
    pool[best] = pool.back();
    pool.pop_back();
  }
}

// Keys are computed once per symbol before extraction, so the repeated scans compare stored
// numbers and do not look up totals again.
void build_rebuild_colour_list(BuildState& s, const SettingsState& settings, const BuildTab& t) {
  s.priSortSymbols.clear();
  const int sortBy = static_cast<int>(rt::trunc_int32(settings.settingsCycleSortByIndexColorsStitchCount));
  for (int symbol : build_colour_list_symbols(t))
    s.priSortSymbols.push_back({symbol, build_colour_sort_key(t, symbol, sortBy)});
  build_extract_sorted(s.priSortSymbols, settings.settingsToggleSortByAscendingDescending, s.listColors);
}

}  // namespace tavrin
