// Which owned threads the list holds and in which order, the first-row
// selection, centring on a thread, the scroll clamp, and the selection.
#include <algorithm>
#include <cstdlib>

#include "colorpicker/stash/stash_frame.hpp"
#include "dialogs/message_box.hpp"
#include "palette/catalogue.hpp"
#include "rt/ds.hpp"
#include "rt/math.hpp"

namespace tavrin {

namespace {

// Returns a reference into the catalogue without a range check, so the cell must be a valid one.
const std::string& name_of(const CatalogueState& catalogue, const StashCell& cell) {
  return catalogue.colorPickerDMCNames[static_cast<size_t>(cell[0])][static_cast<size_t>(cell[1])];
}

// An empty string also passes and then compares as the number 0.
bool digits_only(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

}  // namespace

// Comparing by value puts "99" before "310" (99 - 310 = -211), where byte order would put it
// after.
double my_stash_compare_dmc_names(const CatalogueState& catalogue, const StashCell& a, const StashCell& b) {
  const std::string& na = name_of(catalogue, a);
  const std::string& nb = name_of(catalogue, b);
  const bool da = digits_only(na), db = digits_only(nb);
  if (da != db) return da ? 1 : -1;
  if (!da) {
    const int r = na.compare(nb);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  }
  return std::strtod(na.c_str(), nullptr) - std::strtod(nb.c_str(), nullptr);
}

// Dropping the show-owned filter lifts the cover from threads that are not owned. Without
// fillSearch the box's text and the search match stay as they are.
void show_message_box_my_stash_select_cell(const CatalogueState& catalogue, o_messageBox& d, int column, int row,
                                           bool fillSearch) {
  d.myStashSelectedX = column;
  d.myStashSelectedY = row;
  d.myStashShowOwned = false;
  if (!fillSearch) return;
  d.myStashSearchMatched = false;
  d.boxes.windowTextBox[0] = name_of(catalogue, {column, row});
  d.myStashSearchText = d.boxes.windowTextBox[0];
  // Taking the caret out of the box is what lets my_stash_arrow_keys go on stepping after a
  // selection.
  d.boxes.carrotWindowIndex = -1;
  d.boxes.highlighting = false;
}

// The order of steps matters: collect, sort, reverse, then select, centre and clamp, since the
// later steps depend on each row's final position.
void my_stash_thread_list(const CatalogueState& catalogue, StashFrame& f, o_messageBox& d) {
  const auto& colours = catalogue.colorPickerDMC;
  const auto& names = catalogue.colorPickerDMCNames;
  f.threadList.clear();
  // Goes column by column, top to bottom; sorting by colour simply keeps this catalogue order.
  for (int x = 0; x < kDmcColumns; ++x)
    for (int y = 0; y < kDmcRows; ++y) {
      const auto col = static_cast<size_t>(x), row = static_cast<size_t>(y);
      if (colours[col][row] != -1 && rt::ds_map_exists(d.mapMyStashWorking, names[col][row]))
        f.threadList.push_back({x, y});
    }
  if (!d.myStashSortByColor)
    std::sort(f.threadList.begin(), f.threadList.end(),
              [&](const StashCell& a, const StashCell& b) { return my_stash_compare_dmc_names(catalogue, a, b) < 0; });
  if (!d.myStashAscending) std::reverse(f.threadList.begin(), f.threadList.end());
  const double n = static_cast<double>(f.threadList.size());
  // The flag is cleared even when the list is empty, so a thread added later is not selected by
  // it.
  if (d.myStashSelectFirstRow) {
    if (!f.threadList.empty())
      show_message_box_my_stash_select_cell(catalogue, d, f.threadList[0][0], f.threadList[0][1], true);
    d.myStashSelectFirstRow = false;
  }
  // Ten rows give 600 - 360 = 240; six rows or fewer fit and give 0.
  f.maxScrollY = std::max(0.0, n * kStashRowHeight - kStashListHeight);
  // Row index 10 asks for 600 + 30 - 180 = 450, which the clamp below may reduce. A name that is
  // not in the list leaves the scroll alone, and the request is dropped either way.
  if (!d.myStashCenterOnName.empty()) {
    for (size_t i = 0; i < f.threadList.size(); ++i)
      if (name_of(catalogue, f.threadList[i]) == d.myStashCenterOnName)
        d.myStashScrollY = static_cast<double>(i) * kStashRowHeight + kStashRowHeight / 2 - kStashListHeight / 2;
    d.myStashCenterOnName.clear();
  }
  // Clamping after the list is rebuilt pulls the view back when removed threads have shortened it.
  d.myStashScrollY = rt::round(rt::clamp(d.myStashScrollY, 0, f.maxScrollY));
}

}  // namespace tavrin
