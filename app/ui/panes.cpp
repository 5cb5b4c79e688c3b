// Pane and page toggles and the eased top panel.
#include "ui/panes.hpp"

#include "lib/views.hpp"
#include "rt/math.hpp"
#include "ui/layout.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {
// View properties.
constexpr double kCamY = 1, kCamW = 2, kCamH = 3, kVisible = 10, kPortX = 11, kPortY = 12, kPortW = 13, kPortH = 14;
}  // namespace

void toggle_help_page() { view_set(kVisible, kViewInfoPage, 1); }
void toggle_settings() { view_set(kVisible, kViewSettingsPage, 1); }

void toggle_left_window_pane(bool shown) {
  view_set(kVisible, kViewLeftPane, shown ? 1 : 0);
  const double w0 = view_get(kPortW, kViewTopPanel);
  // The left pane's port width is not changed by hiding it, so showing the pane again finds its
  // old width here. With a 1200 wide top panel and a 212 wide pane, the work area starts at 212
  // and is 988 wide.
  const double w2 = shown ? view_get(kPortW, kViewLeftPane) : 0;
  view_set(kCamW, kViewWorkArea, w0 - w2);
  view_set(kPortX, kViewWorkArea, w2);
  view_set(kPortW, kViewWorkArea, w0 - w2);
}

void top_panel_ease(UiState& ui, int slot, double collapsed_height) {
  const double target = slot >= 0 && ui[slot].collapseTopPanel ? collapsed_height : kTopPanelOpen;
  const double current = view_get(kPortH, kViewTopPanel);
  if (rt::eq(current, target)) return;
  double step = rt::round((target - current) * 0.2);
  // A fifth of a short distance rounds to 0, which would stop the panel just before its target, so
  // it then moves one pixel. From 124 towards 58 the first step is -13.
  if (step == 0) step = target > current ? 1 : -1;
  const double h = current + step;
  view_set(kPortH, kViewTopPanel, h);
  view_set(kCamH, kViewTopPanel, h);
  for (int v : {kViewWorkArea, kViewLeftPane}) {
    // Top edges move by the step and heights shrink by the same amount, so the bottom edges stay
    // where they are.
    view_set(kPortY, v, view_get(kPortY, v) + step);
    const double ph = view_get(kPortH, v) - step;
    view_set(kPortH, v, ph);
    view_set(kCamH, v, ph);
  }
  // The left pane's camera top follows its port top, as in the layout pass. The work area's camera
  // position is left alone.
  view_set(kCamY, kViewLeftPane, h);
}

}  // namespace tavrin
