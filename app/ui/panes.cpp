// Pane and page toggles and the eased top panel.
#include "ui/panes.hpp"

#include "dialogs/message_box.hpp"
#include "image/edit/image_tools.hpp"
#include "lib/views.hpp"
#include "project/tab_kinds.hpp"
#include "rt/math.hpp"
#include "shell/controller.hpp"
#include "ui/layout.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {
// View properties.
constexpr double kCamY = 1, kCamW = 2, kCamH = 3, kVisible = 10, kPortX = 11, kPortY = 12, kPortW = 13, kPortH = 14;
}  // namespace

void toggle_help_page(Controller&) { view_set(kVisible, kViewInfoPage, 1); }
void toggle_settings(Controller&) { view_set(kVisible, kViewSettingsPage, 1); }

void toggle_left_window_pane(Controller&, bool shown) {
  view_set(kVisible, kViewLeftPane, shown ? 1 : 0);
  const double w0 = view_get(kPortW, kViewTopPanel);
  const double w2 = shown ? view_get(kPortW, kViewLeftPane) : 0;
  view_set(kCamW, kViewWorkArea, w0 - w2);
  view_set(kPortX, kViewWorkArea, w2);
  view_set(kPortW, kViewWorkArea, w0 - w2);
}

void toggle_new_project(Controller& c) {
  c.dialogs.duplicateOrNewProjectRadioButton = {true, false, false};
  if (rt::eq(c.projectState.targetFileTypeIndex, kTabImage)) {
    image_draw_select_surfaces_to_main_surface(c.image[c.projectState.tabIndex], true);
    image_draw_magic_wand_surface_to_main_surface(c.image[c.projectState.tabIndex]);
  }
  show_message_box(c.ui, kNewProjectChooserText, messageBoxNewProjectChooser);
}

void top_panel_ease(Controller& c, double collapsed_height) {
  const int tab = c.projectState.tabIndex;
  const double target = tab >= 0 && c.ui[tab].collapseTopPanel ? collapsed_height : kTopPanelOpen;
  const double current = view_get(kPortH, kViewTopPanel);
  if (rt::eq(current, target)) return;
  double step = rt::round((target - current) * 0.2);
  if (step == 0) step = target > current ? 1 : -1;
  const double h = current + step;
  view_set(kPortH, kViewTopPanel, h);
  view_set(kCamH, kViewTopPanel, h);
  for (int v : {kViewWorkArea, kViewLeftPane}) {
    view_set(kPortY, v, view_get(kPortY, v) + step);
    const double ph = view_get(kPortH, v) - step;
    view_set(kPortH, v, ph);
    view_set(kCamH, v, ph);
  }
  view_set(kCamY, kViewLeftPane, h);
}

}  // namespace tavrin
