// The build tab's controller: one call per drawn view. It takes the input
// snapshot, runs the view's section and ends with the fade step, the dim
// overlay and the toast, unless a section ended the call early.
#include "shell/build/main_control_build.hpp"

#include "build/build_state.hpp"
#include "build/cell_queries.hpp"
#include "build/tab/colour_list/colour_list.hpp"
#include "build/tab/help_page.hpp"
#include "build/tab/sections.hpp"
#include "image/tab/blocks.hpp"
#include "rt/gfx_view.hpp"
#include "shell/build/work_area.hpp"
#include "shell/controller.hpp"
#include "shell/settings_page.hpp"
#include "shell/layout.hpp"
#include "ui/toast.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

void main_control_build(Controller& c) {
  const int view = rt::view_current();
  const int tab = c.projectState.tabIndex;
  if (tab < 0) return;
  BuildTab& t = c.build[tab];
  BuildInput in = build_take_snapshot(t, c.buildState, c.schemes, c.settings, view);
  const bool pagesShut = !rt::view_get_visible(kViewInfoPage) && !rt::view_get_visible(kViewSettingsPage);
  if (view == kViewTopPanel) {
    build_top_bar(t, c.ui, tab, c.settings, c.dialogs, in);
  } else if (view == kViewWorkArea && pagesShut) {
    const Pass pass = build_work_area(c, in);
    build_close_stroke(t, in);
    if (pass == Pass::EndPass) return;
  } else if (view == kViewWorkArea) {
    build_close_stroke(t, in);
  } else if (view == kViewLeftPane && pagesShut) {
    if (build_colour_list(build_tab_at(c.build, tab), c.buildState, c.ui[tab], c.schemes, c.settings, c.dialogs, in))
      adjust_screen_size_for_clarity(c);
  } else if (view == kViewInfoPage) {
    build_help_page(c.settings, c.schemes, c.ui, in);
  } else if (view == kViewSettingsPage) {
    draw_settings(c);
  }
  // The fade steps every call; the overlay covers views 0 to 2; the toast
  // counts once a frame in views 1 and 3.
  image_dim_overlay(c.ui);
  draw_toast_message(c.ui, c.schemes, c.settings);
}

}  // namespace tavrin
