#pragma once
// The home screen for the window tests: palette and scheme set, no tab, the
// toolbar's buttons made and the views laid out.
#include "lib/program_state.hpp"
#include "project/tab_kinds.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_view.hpp"
#include "ui/colour_schemes.hpp"
#include "shell/controller.hpp"
#include "ui/button.hpp"
#include "shell/routes/toolbar_tables.hpp"
#include "shell/layout.hpp"
#include "ui/layout.hpp"
#include "ui/view_ids.hpp"

namespace tavrin::test {

inline void prepare_home_window(Controller& c, int scheme) {
  set_colour_palette(c.schemes);
  c.settings.settingsToggleLightMode = scheme;
  c.projectState.tabIndex = -1;
  c.ui.listImageButtonsCreate = rt::ds_list_create();
  c.ui.listBuildButtonsCreate = rt::ds_list_create();
  set_image_buttons_config(c);
  set_build_buttons_config(c);
  rt::view_set_visible(kViewTopPanel, true);
  rt::view_set_visible(kViewWorkArea, true);
  set_ui_buttons(c.ui, kTabNone);
  adjust_screen_size_for_clarity(c);
}

}  // namespace tavrin::test
