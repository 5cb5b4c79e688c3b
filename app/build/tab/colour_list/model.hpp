#pragma once
// The colour list's content: which symbols it shows (the whole chart's, or
// those of the last chosen 10 x 10 block) in the order the sort settings ask.
#include <cstdint>
#include <vector>

#include "build/build_state.hpp"

namespace tavrin {

struct SettingsState;

// The symbols of the list before sorting: every symbol in ascending order,
// or in block mode those met in the block's cells row by row (quarters in
// the order top-left ... bottom-right, each once). A block of origin -1 (none
// chosen yet) lists nothing; cells outside the chart are not read.
std::vector<int> build_colour_list_symbols(const BuildTab& t);
// The hue of a colour 0xBBGGRR on a 0-255 scale (0 for black, white and
// greys), a fraction.
double build_hue_key(uint32_t colour);
// The colour's stitch total over the whole chart (mapBuildColorsToTotalCounts);
// 0 for a symbol or colour without one.
int64_t build_symbol_total(const BuildTab& t, int symbol);
// The sort key of a symbol: 0 its index, 1 its stitch total, 2 its hue.
double build_colour_sort_key(const BuildTab& t, int symbol, int sortBy);
// Empties the pool into the list: each time the earliest entry of the least
// (or, descending, the greatest) key, whose slot then takes the pool's last
// entry.
void build_extract_sorted(std::vector<BuildState::SortEntry>& pool, bool descending, std::vector<int>& out);
// Rebuilds c.buildState.listColors for the active tab from the settings.
void build_rebuild_colour_list(BuildState& s, const SettingsState& settings, const BuildTab& t);

}  // namespace tavrin
