#pragma once
// The widget tests' game: the game data loaded (button, tab and handle
// sprites, the label fonts), the toolbar tables built, the views laid out
// for a 1200 x 640 window, and frames stepped with a scripted mouse.
#include <string>
#include <vector>

#include "dialogs/message_box.hpp"
#include "project/tab_kinds.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_view.hpp"
#include "rt/headless.hpp"
#include "rt/input.hpp"
#include "ui/colour_schemes.hpp"
#include "ui/button.hpp"
#include "shell/routes/toolbar_tables.hpp"
#include "shell/layout.hpp"
#include "ui/layout.hpp"
#include "ui/view_ids.hpp"
#include "ui_fixture.hpp"

namespace tavrin::test {

class WidgetTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(rt::gfx::load_game_data(TAVRIN_BIN_DIR));
    set_colour_palette(c->schemes);
    c->ui.listImageButtonsCreate = rt::ds_list_create();
    c->ui.listBuildButtonsCreate = rt::ds_list_create();
    set_image_buttons_config(*c);
    set_build_buttons_config(*c);
    c->projectState.listTabs = rt::ds_list_create();
    c->projectState.listTabIndicesFree = rt::ds_list_create();
    rt::view_set_visible(kViewTopPanel, true);
    rt::view_set_visible(kViewWorkArea, true);
    adjust_screen_size_for_clarity(*c);
  }
  void TearDown() override {
    release_all();
    UiTest::TearDown();
  }
  // Ends the scripted presses, so that the next test starts with none held.
  void release_all() {
    for (int b : {1, 3})
      if (rt::mouse_check_button(b)) rt::headless::mouse_up(b);
  }
  // The active tab: its slot and kind, with a project record in listTabs.
  void activate(int slot, double kind, const std::string& name = "chart") {
    c->projectState.tabIndex = slot;
    c->projectState.targetFileTypeIndex = kind;
    c->projectState.targetFileName = name;
    if (rt::ds_list_empty(c->projectState.listTabs)) {
      rt::DsMap rec = rt::ds_map_create();
      rt::ds_map_set(rec, "name", name);
      rt::ds_map_set(rec, "type", kind);
      rt::ds_list_add_map(c->projectState.listTabs, rec);
    }
  }
  // Steps n frames; the recorder then holds the last frame's calls.
  static void frames(int n = 1) {
    for (int i = 0; i < n; ++i) {
      rt::gfx::recorder_clear();
      rt::game_step(1);
    }
  }
  static void move(double x, double y) { rt::headless::mouse_move(x, y); }
  // A press in one frame and the release in the next.
  static void click(double x, double y) {
    move(x, y);
    rt::headless::mouse_down(1);
    frames();
    rt::headless::mouse_up(1);
    frames();
  }
  static o_button* button(ButtonId id) {
    o_button* found = nullptr;
    rt::with<o_button>([&](o_button& b) {
      if (found == nullptr && static_cast<int>(b.ID) == static_cast<int>(id)) found = &b;
    });
    return found;
  }
};

}  // namespace tavrin::test
