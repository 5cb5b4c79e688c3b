// The settings page: which controls react on each screen, what a click
// changes and saves, and the page's frame.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/build/build_fixture.hpp"
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "project/tab_kinds.hpp"
#include "rt/game.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/gfx_view.hpp"
#include "rt/headless.hpp"
#include "rt/input.hpp"
#include "rt/loop.hpp"
#include "rt/window.hpp"
#include "save_area.hpp"
#include "shell/settings.hpp"
#include "shell/settings_page.hpp"
#include "support/headless_program.hpp"
#include "ui/colour_schemes.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Drives the settings page with a simulated mouse in a headless 1200 x 700 game, then checks the
// state in the controller, the settings file and the visible views. The fixture starts the game
// and lays the views over the window; show sets which kind of tab counts as open, and click sends
// a full press and release followed by one pass of the page. The control positions hold for this
// window size only, so the size and the coordinates have to change together.
class SettingsPage : public SaveAreaTest {
 protected:
  void SetUp() override {
    SaveAreaTest::SetUp();
    ASSERT_TRUE(game.start({.width = 1200, .height = 700, .gameData = true}));
    c = &game.controller();
    program().windowWidth = 1200;
    program().windowHeight = 700;
    program().cursorInWindow = kViewWorkArea;
    // The palette and the mirrored switch states are brought in step with the settings before the
    // page first runs.
    set_colour_palette(c->schemes);
    mirror_global_button_states(c->schemes, c->settings);
    // Views 3 and 4 cover the whole window.
    for (int v : {kViewInfoPage, kViewSettingsPage}) {
      // A camera at the origin with the size of the window makes view coordinates equal to window
      // pixels, so the tests can click at the page's own coordinates.
      rt::Camera cam = rt::camera_create();
      rt::camera_set_view_pos(cam, 0, 0);
      rt::camera_set_view_size(cam, 1200, 700);
      rt::view_set_camera(v, cam);
    }
    // The page starts out visible, which lets the later tests recognise closing by this flag
    // turning false.
    rt::view_set_visible(kViewSettingsPage, true);
    c->catalogue.mapAllColorsToInfo = rt::ds_map_create();
  }
  void TearDown() override {
    game.stop();
    SaveAreaTest::TearDown();
  }
  // Shows a tab of that kind in slot 0 (or the home screen); a build tab is a
  // chart opened by the project loader, padded (which allows padding) or of
  // a size that needs none.
  void show(double kind, bool allowPadding = false) {
    c->projectState.targetFileTypeIndex = kind;
    // With no tab open the index is -1; every other kind uses slot 0, the slot whose build tab and
    // switches the tests read.
    c->projectState.tabIndex = kind == kTabNone ? -1 : 0;
    if (kind == kTabBuild) {
      buildtest::install_chart(*c, allowPadding ? buildtest::Chart(36, 26, 2, 2, 2, 2) : buildtest::Chart(40, 20));
      // The switches keep their own copy of these two flags, so they are set to match the freshly
      // loaded chart.
      c->ui[0].GMS2ButtonState[1][1] = c->build[0].buildTogglePadding;
      c->ui[0].GMS2ButtonState[1][2] = c->build[0].buildToggleSearchedStitchesFlash;
    }
  }
  // A left click at (x, y) released in the last frame, then one page pass.
  void click(double x, double y) {
    // Press and release each get their own game step, so the page pass sees the button go up in
    // the latest frame. A press and release within one step would not show the page that change.
    rt::headless::mouse_move(x, y);
    rt::headless::mouse_down(rt::mb_left);
    rt::game_step(1);
    rt::headless::mouse_up(rt::mb_left);
    rt::game_step(1);
    draw_settings(*c);
  }
  // The file's presence stands for "a save happened", so a test that wants to see a further save
  // must delete the file first.
  static bool settings_exist() { return std::filesystem::exists(rt::game_save_id() + kSettingsFile); }
  test::HeadlessProgram game;
  Controller* c = nullptr;
};

// Label top-left corners of the controls, as the page places them for a
// 1200 x 700 window (c1 = 400, c2 = 800).
struct Control {
  const char* name;
  double x, y;
};
// Columns are 400 pixels wide and rows 36 apart (69, 105, 141, 177). The added 4 moves the point
// off the label's corner into the control: the sort key is clicked at (1000, 73), and the stash
// button, counted from the bottom edge, at y = 669.
const Control kScheme{"scheme", 125 + 4, 69 + 4}, kSaveOnClose{"save on close", 125 + 4, 105 + 4},
    kChecker{"checker", 400 + 230 + 4, 69 + 4}, kSortKey{"sort key", 800 + 196 + 4, 69 + 4},
    kSortOrder{"sort order", 800 + 196 + 4, 105 + 4}, kPadding{"padding", 800 + 196 + 4, 141 + 4},
    kFlash{"flash", 800 + 196 + 4, 177 + 4}, kStash{"stash", 18 + 10, 700 - 35 + 4};

TEST_F(SettingsPage, ControlsReactOnlyOnTheirScreens) {
  struct Case {
    const char* what;
    double kind;
    bool padding;
    Control control;
    bool reacts;
  };
  const Case cases[] = {
      {"home: checker", kTabNone, false, kChecker, false},   {"home: sort key", kTabNone, false, kSortKey, false},
      {"home: sort order", kTabNone, false, kSortOrder, false}, {"home: padding", kTabNone, false, kPadding, false},
      {"home: flash", kTabNone, false, kFlash, false},       {"image: checker", kTabImage, false, kChecker, true},
      {"image: sort key", kTabImage, false, kSortKey, false}, {"image: padding", kTabImage, false, kPadding, false},
      {"image: flash", kTabImage, false, kFlash, false},     {"build: checker", kTabBuild, false, kChecker, false},
      {"build: sort key", kTabBuild, false, kSortKey, true}, {"build: sort order", kTabBuild, false, kSortOrder, true},
      {"build, no padding allowed", kTabBuild, false, kPadding, false},
      {"build, padding allowed", kTabBuild, true, kPadding, true}, {"build: flash", kTabBuild, false, kFlash, true},
      {"home: scheme", kTabNone, false, kScheme, true},       {"home: save on close", kTabNone, false, kSaveOnClose, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each click flips something, so settings and tab start afresh for every case; otherwise one
    // case would leak into the next.
    c->settings = SettingsState{};
    c->build[0] = BuildTab{};
    show(k.kind, k.padding);
    // The snapshot is taken after show, because loading a chart sets the padding flag and that
    // must not count as a reaction.
    const SettingsState before = c->settings;
    // b is a reference and shows the tab after the click, so the two flags to compare against are
    // copied out on the next line.
    const BuildTab& b = c->build[0];
    const bool flashBefore = b.buildToggleSearchedStitchesFlash, paddingBefore = b.buildTogglePadding;
    click(k.control.x, k.control.y);
    // All the switches are compared, not just the one aimed at, so a click that lands on a
    // neighbouring control also counts as a change.
    const bool changed = c->settings.settingsToggleCheckerBoardBackground != before.settingsToggleCheckerBoardBackground ||
                         c->settings.settingsCycleSortByIndexColorsStitchCount !=
                             before.settingsCycleSortByIndexColorsStitchCount ||
                         c->settings.settingsToggleSortByAscendingDescending !=
                             before.settingsToggleSortByAscendingDescending ||
                         c->settings.settingsToggleLightMode != before.settingsToggleLightMode ||
                         c->settings.settingsToggleSaveOnClose != before.settingsToggleSaveOnClose ||
                         b.buildTogglePadding != paddingBefore || b.buildToggleSearchedStitchesFlash != flashBefore;
    EXPECT_EQ(changed, k.reacts);
  }
}

TEST_F(SettingsPage, SortKeyCyclesAndEveryChangeButTheFlashIsSaved) {
  show(kTabBuild, true);
  c->settings.settingsCycleSortByIndexColorsStitchCount = 0;
  // Three clicks from 0 give 1, 2 and then 0 again, which covers the wrap.
  for (double want : {1.0, 2.0, 0.0}) {
    click(kSortKey.x, kSortKey.y);
    EXPECT_EQ(c->settings.settingsCycleSortByIndexColorsStitchCount, want);
    EXPECT_EQ(c->schemes.GMS2GlobalButtonState[2], want);
  }
  EXPECT_TRUE(settings_exist());
  // The sort clicks have already saved, so the file is removed to make a save by the flash click
  // visible.
  std::filesystem::remove(rt::game_save_id() + kSettingsFile);
  click(kFlash.x, kFlash.y);
  EXPECT_TRUE(c->build[0].buildToggleSearchedStitchesFlash);
  EXPECT_EQ(c->ui[0].GMS2ButtonState[1][2], 1);
  EXPECT_FALSE(settings_exist());  // the flash is not a stored setting
  // The padded chart loses its padding, and the switch shows it.
  ASSERT_TRUE(c->build[0].buildTogglePadding);
  click(kPadding.x, kPadding.y);
  EXPECT_FALSE(c->build[0].buildTogglePadding);
  // The width is back to the 36 stitches the chart was given without its padding.
  EXPECT_EQ(c->build[0].buildMainStitchWidth, 36);
  EXPECT_EQ(c->ui[0].GMS2ButtonState[1][1], 0);
  // The file was still missing after the flash click, so it can only have come back through the
  // padding click.
  EXPECT_TRUE(settings_exist());
}

TEST_F(SettingsPage, SchemeChangeRecoloursWindowAndRoomAtOnce) {
  show(kTabNone);
  c->settings.settingsToggleLightMode = 1;
  click(kScheme.x, kScheme.y);
  EXPECT_EQ(c->settings.settingsToggleLightMode, 0);
  EXPECT_EQ(c->schemes.GMS2GlobalButtonState[4], 0);
  // The setting is 0 by now, so this picks role 1 of the cream scheme, #E6DECB, held as 0xCBDEE6.
  const auto cream = static_cast<uint32_t>(palette_colour(c->schemes, c->settings, 1));
  EXPECT_EQ(rt::room_get_background_colour(), cream);
  EXPECT_EQ(rt::window_get_colour(), cream);
  // Reading the file back shows that the change was stored and not only made in memory. The
  // default is 1, so a failed read could not pass for the 0 expected here.
  SettingsState back;
  rt::DsMap stash = rt::ds_map_create();
  load_settings(back, stash);
  rt::ds_map_destroy(stash);
  EXPECT_EQ(back.settingsToggleLightMode, 0);
}

TEST_F(SettingsPage, ManageStashClosesThePageFirstAndClicksActOnRelease) {
  show(kTabNone);
  // This test sends press and release by hand instead of using click, because it has to run the
  // page between the two.
  rt::headless::mouse_move(kStash.x, kStash.y);
  rt::headless::mouse_down(rt::mb_left);
  rt::game_step(1);
  draw_settings(*c);  // pressed only: nothing happens yet
  EXPECT_EQ(message_box_current(), nullptr);
  EXPECT_TRUE(rt::view_get_visible(kViewSettingsPage));
  rt::headless::mouse_up(rt::mb_left);
  rt::game_step(1);
  draw_settings(*c);
  // My Stash with its thread grid, not opened from the picker.
  const o_messageBox* d = message_box_current();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->messageBoxIndex, messageBoxMyStash);
  EXPECT_TRUE(d->myStashDrawGrid);
  EXPECT_FALSE(d->myStashFromColorPicker);
  // The page must be hidden once the message box is up, so the two are not on the screen together.
  EXPECT_FALSE(rt::view_get_visible(kViewSettingsPage));
}

TEST_F(SettingsPage, FrameTitleAndCloseButton) {
  show(kTabNone);
  rt::gfx::recorder_set_enabled(true);
  rt::gfx::recorder_clear();
  draw_settings(*c);
  bool title = false;
  for (const auto& d : rt::gfx::recorder_calls())
    if (d.name == "draw_text" && d.text == "Settings (version - " + program().tavrin_version + ")") title = true;
  EXPECT_TRUE(title);
  rt::gfx::recorder_set_enabled(false);
  // The close button sits in the page's top-right corner.
  click(1200 - 13, 5);
  // The click at (1187, 5) hides the page's view; the tests take that as closed.
  EXPECT_FALSE(rt::view_get_visible(kViewSettingsPage));
}

}  // namespace
}  // namespace tavrin
