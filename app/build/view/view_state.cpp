// The build tab's display toggles the toolbar and hot keys run: each flips
// its flag and frees the layer whose content it changes, for the next frame
// to rebuild.
#include <cmath>
#include <vector>

#include "build/build_state.hpp"
#include "build/ui_router_pending.hpp"
#include "build/view/cell_painter.hpp"
#include "build/view/fit.hpp"
#include "build/view/layer_surface.hpp"
#include "build/view/layers.hpp"
#include "build/view/repaint_cells.hpp"
#include "export/export_state.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/math.hpp"
#include "ui/layout.hpp"

namespace tavrin {

namespace {

// A flag read from outside (a project file) as a whole number in 0..n-1.
int step_of(double v, int n) {
  if (!std::isfinite(v)) return 0;
  const long long k = std::llround(v);
  return static_cast<int>(((k % n) + n) % n);
}

}  // namespace

void build_clear_all_surfaces(BuildTab& t) { build_clear_layer_surfaces(t); }

void build_cycle_change_view(BuildTab& t) {
  const int view = (step_of(t.buildViewTypeIndex, 4) + 1) % 4;
  t.buildViewTypeIndex = view;
  if (view == 0) toggle_left_window_pane(true);
  if (view == 2) {
    retire_layer_surface(t, t.surfBuildProgressStitch);
    toggle_left_window_pane(false);
  }
}

void build_cycle_display_symbols(BuildTab& t) {
  const int mode = (step_of(t.buildDisplaySymbolsType, 3) + 1) % 3;
  t.buildDisplaySymbolsType = mode;
  if (mode == 1) t.buildToggleShowSearchedStitches = true;
  retire_layer_surface(t, t.surfBuildSymbolsStitch);
}

void build_toggle_show_searched_stitches(BuildTab& t) {
  t.buildToggleShowSearchedStitches = !t.buildToggleShowSearchedStitches;
  if (!rt::eq(t.buildDisplaySymbolsType, 1)) return;
  // Mode 1 shows searched cells' symbols only while the searched layer is
  // shown: repaint the searched cells that are not completed.
  std::vector<BuildCell> cells;
  const LayerCells ch(t);
  for (int y = 0; y < t.buildMainStitchHeight; ++y)
    for (int x = 0; x < t.buildMainStitchWidth; ++x)
      if (ch.searched(x, y) != 0 && ch.completed(x, y) == 0) cells.push_back({x, y});
  build_repaint_cells(t, BuildLayer::Symbols, cells);
}

void build_toggle_squares_stitches(BuildTab& t) {
  t.buildToggleShowSquaresStitches = !t.buildToggleShowSquaresStitches;
  retire_layer_surface(t, t.surfBuildCompletedStitch);
}

void build_toggle_change_template(BuildTab& t) {
  t.buildToggleChangeTemplate = !t.buildToggleChangeTemplate;
  if (t.buildViewTypeIndex == 1) t.buildViewTypeIndex = 0;
  retire_layer_surface(t, t.surfBuildTemplateStitch);
  t.buffBuildTemplateStitch.reset();
}

void build_toggle_display_back_stitches(BuildTab& t) {
  t.buildToggleDisplayBackStitches = !t.buildToggleDisplayBackStitches;
}

void build_toggle_pencil_search_mode(BuildTab& t, bool search) { t.buildTogglePencilSearchMode = search; }

void build_toggle_one_block_all_blocks(BuildTab& t) {
  t.buildToggleOneBlockAllBlocks = !t.buildToggleOneBlockAllBlocks;
}

void build_toggle_local_all_colors(BuildTab& t, UiState& ui, int slot) {
  t.buildToggleAllLocalColors = !t.buildToggleAllLocalColors;
  reset_slider_buttons(ui, slot);
}

void build_toggle_show_ledger(BuildTab& t, const ExportTab& e) {
  t.buildToggleShowLedger = !t.buildToggleShowLedger;
  if (!t.buildToggleShowLedger) {
    toggle_left_window_pane(true);
    return;
  }
  toggle_left_window_pane(false);
  // The pages are the chart export's, kept in the tab's export record.
  const rt::Surface page = e.surfDmcLedgerStitch[0];
  if (rt::surface_exists(page))
    build_fit_ledger_page(t, rt::surface_get_width(page), rt::surface_get_height(page));
}
}  // namespace tavrin
