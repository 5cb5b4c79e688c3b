// The work area: ornaments, fade-in, which content shows, the zoomable
// views' navigation and pictures, the ledger, the release notes and the
// developer entry.
#include <cstdlib>

#include "lib/program_state.hpp"
#include "support/temp_dir.hpp"
#include "dialogs/actions.hpp"
#include "export/chart_export.hpp"
#include "rt/files.hpp"
#include "image/tab/art.hpp"
#include "lib/developer.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/instance.hpp"
#include "tab_fixture.hpp"

using namespace tavrin;

// Runs whole frames of the work area, view 1, and checks the recorded draw calls, the surfaces
// left behind and the tab's state. The usual path is to set flags on the tab or the controller,
// queue input, run a frame and look. Many tests run two frames, because a frame that finds a
// picture or text missing builds it and the next one draws it. Set-up installs a small chart, so a
// test starts from a loaded tab. The helpers filter the recorded draws by sprite or surface id.
class BuildWorkArea : public BuildTabTest {
 protected:
  void SetUp() override {
    BuildTabTest::SetUp();
    small_chart();
  }
  // The order of the recorded calls is kept, so tests can tell the first ornament from the second
  // by index.
  std::vector<rt::gfx::DrawCall> sprites(const char* name) {
    const rt::Sprite s = rt::sprite_find(name);
    std::vector<rt::gfx::DrawCall> out;
    for (const auto& d : drawn("draw_sprite_ext"))
      if (static_cast<int32_t>(d.args[0]) == s.id) out.push_back(d);
    return out;
  }
  // n threads of one stitch each, as the ledger lists them.
  void give_threads(int n) {
    // Both maps are emptied first, so a second call with fewer threads leaves no old entries. The
    // keys are distinct greys, such as 0x020202 for i = 2, and must be the same in both maps.
    rt::ds_map_clear(tab().mapBuildColorsToIndices);
    rt::ds_map_clear(tab().mapBuildColorsToTotalCounts);
    for (int i = 0; i < n; ++i) {
      rt::ds_map_set(tab().mapBuildColorsToIndices, 0x010101 * i, i);
      rt::ds_map_set(tab().mapBuildColorsToTotalCounts, 0x010101 * i, 1);
    }
    tab().buildTotalColors = n;
  }
  // Draws of surface s in view 1.
  size_t surface_draws(rt::Surface s) {
    size_t n = 0;
    for (const auto& d : drawn("draw_surface_ext"))
      if (static_cast<int32_t>(d.args[0]) == s.id) ++n;
    return n;
  }
};

TEST_F(BuildWorkArea, OrnamentPlacesAndFadeIn) {
  struct Case {
    const char* name;
    bool grid, ledger, notes;
    double x, y, yscale;
  };
  // The corner sits 15 pixels inside the view, whose origin is (300, 124): 315 and 139. The grid's
  // margin moves it 35 further on both axes, to 350 and 174. The notes case has the grid on and
  // still expects 315, so the notes ignore that margin; its ornament is measured from the bottom
  // edge and flipped by a negative scale.
  for (const Case& k : {Case{"grid", true, false, false, 350, 174, 0.25},
                        Case{"no grid", false, false, false, 315, 139, 0.25},
                        Case{"notes", true, false, true, 315, 124 + 516 - 15, -0.25}}) {
    control.ui[0].toggleGrid = k.grid;
    control.settings.settingsDisplayReleaseNotes = k.notes;
    frame({1});
    const auto o = sprites(kCanvasCornerSprite);
    ASSERT_EQ(o.size(), 2u) << k.name;
    // The arguments follow draw_sprite_ext: 2 and 3 are the position, 5 the vertical scale and 6
    // the rotation.
    EXPECT_EQ(o[0].args[2], k.x) << k.name;
    EXPECT_EQ(o[0].args[3], k.y) << k.name;
    EXPECT_EQ(o[0].args[5], k.yscale) << k.name;
    EXPECT_EQ(o[1].args[2], 300 + 900 - 15) << k.name;
    EXPECT_EQ(o[1].args[6], 180) << k.name;
  }
  control.settings.settingsDisplayReleaseNotes = false;
  control.ui[0].transitionAlpha = 0;
  // Seven frames must stay below 1 and the eighth must land on exactly 1, so an even step lies
  // between 1/8 and 1/7 and the overshoot is clamped. The ninth frame shows that the value then
  // rests.
  for (int i = 0; i < 7; ++i) frame({1});
  EXPECT_LT(control.ui[0].transitionAlpha, 1);
  frame({1});
  EXPECT_EQ(control.ui[0].transitionAlpha, 1);
  frame({1});
  EXPECT_EQ(control.ui[0].transitionAlpha, 1);
}

TEST_F(BuildWorkArea, LedgerWinsOverAZoomableViewAndVIsIdleThere) {
  button(ButtonId::ChangeView, 1);
  // The ledger and a zoomable view are both asked for, to show which one takes the frame. The key
  // must not change the view type hidden behind the ledger.
  tab().buildToggleShowLedger = true;
  tab().buildViewTypeIndex = 2;
  tap('V');
  EXPECT_EQ(tab().buildViewTypeIndex, 2);
  EXPECT_TRUE(rt::surface_exists(control.exports[0].surfDmcLedgerStitch[0]));  // made by the ledger
  // With no progress picture made, the zoomable branch cannot have run beside the ledger.
  EXPECT_FALSE(rt::surface_exists(tab().surfBuildProgressStitch));
}

TEST_F(BuildWorkArea, ZoomableViewRebuildsALostImageThenDrawsItWithTheGrid) {
  tab().buildViewTypeIndex = 2;
  control.ui[0].toggleGrid = true;
  control.ui[0].transitionAlpha = 1;
  frame({1});  // the images are missing: rebuilt and fitted
  ASSERT_TRUE(rt::surface_exists(tab().surfBuildProgressStitch));
  // A fresh fit sets the zoom and its lower limit to the same value.
  EXPECT_EQ(tab().buildZoomableVal, tab().buildDMCLedgerMinZoom);
  frame({1});
  EXPECT_EQ(surface_draws(tab().surfBuildProgressStitch), 1u);
  // Vertical lines 0 .. 4 and horizontal 0 .. 3, the red ones at the centre
  // lines (column 20, row 10), then the two borders.
  size_t red = 0, lines = 0;
  for (const auto& d : drawn("draw_line_width_colour")) {
    ++lines;
    // Argument 5 is the line's first colour. Colours are stored as 0xBBGGRR, so 0x0000FF is red.
    if (static_cast<uint32_t>(d.args[5]) == 0x0000FF) ++red;
  }
  EXPECT_EQ(red, 2u);
  // Five vertical and four horizontal lines plus two borders make 11. It is a lower bound, so
  // further lines do not fail the test.
  EXPECT_GE(lines, 11u);
  // One stitch completed: no hint; none: the hint, turned, at the middle.
  EXPECT_TRUE(sprites("sprNoProgressHint").empty());
  tab().buildProgress = 0;
  frame({1});
  const auto hint = sprites("sprNoProgressHint");
  ASSERT_EQ(hint.size(), 1u);
  EXPECT_EQ(hint[0].args[6], 315);
  // The middle is the left edge plus half the picture's width on screen, that is, its pixel width
  // times the zoom.
  EXPECT_NEAR(hint[0].args[2],
              tab().buildZoomableStitchTopLeftX + rt::surface_get_width(tab().surfBuildProgressStitch) *
                                                      tab().buildZoomableVal * 0.5,
              1e-9);
  tab().surfBuildPreviewStitch.reset();  // lost: nothing drawn, rebuilt
  frame({1});
  // The progress picture itself still exists here, yet losing the preview alone is enough to skip
  // the drawing for that frame.
  EXPECT_EQ(surface_draws(tab().surfBuildProgressStitch), 0u);
  EXPECT_TRUE(rt::surface_exists(tab().surfBuildPreviewStitch));
}

TEST_F(BuildWorkArea, ZoomNotchesAtAndNearTheMinimumAndTheCap) {
  tab().buildViewTypeIndex = 3;
  frame({1});
  // Read after the first frame, since the fit made there is what sets the limit.
  const double min = tab().buildDMCLedgerMinZoom;
  const double ox = tab().buildZoomableStitchTopLeftX;
  move(700, 300);
  // At the minimum a notch down refits and anchors nothing.
  tab().buildZoomableStitchTopLeftX = ox + 50;
  rt::headless::mouse_wheel(-1);
  frame({1});
  EXPECT_EQ(tab().buildZoomableVal, min);
  // The 50 pixels added by hand are gone, which shows that the fit ran again.
  EXPECT_EQ(tab().buildZoomableStitchTopLeftX, ox);
  // From just above the minimum: clamped, refitted, then anchored.
  tab().buildZoomableVal = min * 1.05;
  rt::headless::mouse_wheel(-1);
  frame({1});
  EXPECT_EQ(tab().buildZoomableVal, min);
  // The cursor's distance from the left edge is divided by the old zoom and multiplied by the new
  // one. The refit comes first, so the distance is taken from ox, but the old zoom is still the
  // one before the clamp. If ox were 75, the result would be 700 - 625 / 1.05, about 104.76.
  EXPECT_NEAR(tab().buildZoomableStitchTopLeftX, 700 - (700 - ox) / (min * 1.05) * min, 1e-9);
  // Up and down together: the same zoom, but counted as a change.
  tab().buildZoomableVal = 2;
  rt::headless::mouse_wheel(1);
  rt::headless::mouse_wheel(-1);
  frame({1});
  // Scaling up and back down may leave a rounding error, hence the tolerance.
  EXPECT_NEAR(tab().buildZoomableVal, 2, 1e-12);
  tab().buildZoomableVal = 999;
  rt::headless::mouse_wheel(1);
  frame({1});
  EXPECT_EQ(tab().buildZoomableVal, 1000);
}

TEST_F(BuildWorkArea, ZoomableDragPansFromThePress) {
  tab().buildViewTypeIndex = 3;
  frame({1});
  const double ox = tab().buildZoomableStitchTopLeftX, oy = tab().buildZoomableStitchTopLeftY;
  move(600, 300);
  rt::headless::mouse_down(1);
  // The press needs its own frame before the mouse moves, so that (600, 300) is taken as the start
  // of the drag.
  frame({1});
  move(650, 320);
  frame({1});
  // The picture follows the cursor one to one: from (600, 300) to (650, 320) is 50 across and 20
  // down, whatever the zoom.
  EXPECT_EQ(tab().buildZoomableStitchTopLeftX, ox + 50);
  EXPECT_EQ(tab().buildZoomableStitchTopLeftY, oy + 20);
  EXPECT_EQ(program().cursorHandFrame, 1);
  rt::headless::mouse_up(1);
  frame({1});
  frame({1});
  EXPECT_FALSE(build_tab_control().buildCanMoveZoomableStitch);
}

TEST_F(BuildWorkArea, LedgerPagesToggleAndClose) {
  struct Case {
    int colours;
    bool toggle;
  };
  // A page holds 40 threads, so the 41st needs a second page and brings up the pill. With a single
  // page there is nothing to step through.
  for (const Case& k : {Case{40, false}, Case{41, true}}) {
    give_threads(k.colours);
    // The pixel copies must go as well as the surfaces: a page whose surface is missing is
    // restored from its copy, which would bring back the page of the earlier count.
    control.exports[0].surfDmcLedgerStitch[0].reset();
    control.exports[0].surfDmcLedgerStitch[1].reset();
    control.exports[0].buffDmcLedgerStitch[0].reset();
    control.exports[0].buffDmcLedgerStitch[1].reset();
    tab().buildToggleShowLedger = true;
    frame({1});
    frame({1});
    EXPECT_EQ(has_text("Page 1"), k.toggle) << k.colours;
  }
  // The pill steps to page 2 on a release over it.
  move(300 + 900 - 77 + 10, 124 + 75 + 8);
  rt::headless::mouse_down(1);
  frame({1});
  rt::headless::mouse_up(1);
  frame({1});
  // The page number is kept from zero, so 1 is page 2. The release changes it, and the draw is
  // checked one frame later.
  EXPECT_EQ(control.ui[0].GMS2ButtonState[1][4], 1);
  frame({1});
  EXPECT_EQ(surface_draws(control.exports[0].surfDmcLedgerStitch[1]), 1u);

  // A lost page comes back from its pixel copy and is refitted.
  control.exports[0].surfDmcLedgerStitch[1].reset();
  // A zoom the fit would not give, so any other value afterwards proves the refit. The pixel copy
  // is left in place for the page to come back from.
  tab().buildZoomableVal = 5;
  frame({1});
  EXPECT_TRUE(rt::surface_exists(control.exports[0].surfDmcLedgerStitch[1]));
  EXPECT_NE(tab().buildZoomableVal, 5);

  // The close button: a press starts a drag, the release closes.
  const rt::Sprite close = rt::sprite_find(kCloseButtonSprite);
  // Aims at the middle of the sprite's width, measured from the view's right edge at 1200, so the
  // test follows the sprite's size.
  move(300 + 900 - rt::sprite_get_width(close) / 2.0, 124 + 5);
  rt::headless::mouse_down(1);
  frame({1});
  EXPECT_TRUE(tab().buildToggleShowLedger);
  rt::headless::mouse_up(1);
  frame({1});
  EXPECT_FALSE(tab().buildToggleShowLedger);
}

TEST_F(BuildWorkArea, LedgerPillNamesEveryPageItStepsThrough) {
  // At 40 threads a page, 100 make pages of 40, 40 and 20. The label names the page being shown,
  // and a step from the last page wraps to the first.
  give_threads(100);  // three pages
  tab().buildToggleShowLedger = true;
  frame({1});
  frame({1});
  for (const char* want : {"Page 2", "Page 3", "Page 1"}) {
    move(300 + 900 - 77 + 10, 124 + 75 + 8);
    rt::headless::mouse_down(1);
    frame({1});
    rt::headless::mouse_up(1);
    frame({1});
    // The release frame changes the page; this extra one lets the label be drawn for it.
    frame({1});
    EXPECT_TRUE(has_text(want)) << want;
  }
}

// Points the data folder at a temporary directory, so the notes are written and read there. The
// directory is a member, which makes it exist before set-up and outlive tear-down.
class BuildNotes : public BuildWorkArea {
 protected:
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    // Comes after the variable is set, so that a path worked out during the base set-up already
    // leads to the temporary folder.
    BuildWorkArea::SetUp();
  }
  void TearDown() override {
    BuildWorkArea::TearDown();
    ::unsetenv("XDG_DATA_HOME");
  }
  void write_notes(const std::string& text) {
    // The folder has to exist before the file can be opened for writing in it.
    rt::directory_create(updater_folder() + "Release Notes");
    rt::TextFile f = rt::file_text_open_write(updater_folder() + "Release Notes/release_notes.txt");
    rt::file_text_write_string(f, text);
    rt::file_text_close(f);
  }
  void click_close() {
    const rt::Sprite close = rt::sprite_find(kCloseButtonSprite);
    move(300 + 900 - rt::sprite_get_width(close) / 2.0, 124 + 5);
    rt::headless::mouse_down(1);
    frame({1});
    rt::headless::mouse_up(1);
    frame({1});
  }
  tavrin::test::TempDir home;
};

TEST_F(BuildNotes, LoadedOnceAndClosedFlagByFlag) {
  write_notes("Line one#Line two");
  control.settings.settingsDisplayReleaseNotesOnLoad = true;
  control.settings.settingsDisplayReleaseNotes = true;
  frame({1});
  EXPECT_TRUE(texts().empty());  // the loading frame draws no text
  frame({1});
  // A # in the file is a line break in the shown text.
  EXPECT_TRUE(has_text("Line one\nLine two"));
  // One close clears one flag, the on-load flag first. With both set, the notes therefore stay
  // open after the first click and take a second to go away.
  click_close();
  EXPECT_FALSE(control.settings.settingsDisplayReleaseNotesOnLoad);
  EXPECT_TRUE(control.settings.settingsDisplayReleaseNotes);
  click_close();
  EXPECT_FALSE(control.settings.settingsDisplayReleaseNotes);
}

TEST_F(BuildNotes, MissingFileStillOffersTheCloseButton) {
  control.settings.settingsDisplayReleaseNotes = true;
  // No notes were written in this test. The first frame tries to load them and the second draws
  // the close button even though there is no text.
  frame({1});
  frame({1});
  EXPECT_EQ(sprites(kCloseButtonSprite).size(), 1u);
  click_close();
  EXPECT_FALSE(control.settings.settingsDisplayReleaseNotes);
}

TEST_F(BuildWorkArea, DeveloperCodeDigits) {
  const std::string code = developer_access_code();
  struct Case {
    const char* name;
    std::vector<std::vector<int>> frames;  // keys pressed together, frame by frame
    bool opens;
  };
  std::vector<int> all;
  // A digit's character code is also its key code, so the characters can be pressed as they are.
  for (char d : code) all.push_back(d);
  std::vector<std::vector<int>> typed;
  for (char d : code) typed.push_back({d});
  std::vector<std::vector<int>> wrong = typed;
  // The whole code still follows the stray digit, so this case shows that a false start is not
  // forgiven by typing on correctly.
  wrong.insert(wrong.begin(), {code[1]});  // a watched digit out of turn
  std::vector<std::vector<int>> enterLast = typed;
  enterLast.back().push_back(13);
  const std::vector<Case> cases = {{"typed", typed, true},
                                   {"a wrong digit first", wrong, false},
                                   {"Enter with the last digit", enterLast, false},
                                   {"all at once, in the code's order", {all}, true}};
  for (const Case& k : cases) {
    // What was typed and an open developer object both outlive a case, and either would decide the
    // next one's result.
    control.lib.devString.clear();
    rt::with<o_developer>([](o_developer& d) { rt::instance_destroy(&d); });
    for (const auto& keys : k.frames) {
      for (int key : keys) rt::headless::key_down(key);
      frame({1});
      // The keys are let go for a frame, so that a digit repeated in the code counts as a new
      // press.
      for (int key : keys) rt::headless::key_up(key);
      frame({1});
    }
    EXPECT_EQ(rt::instance_exists<o_developer>(), k.opens) << k.name;
  }
  // The last case leaves the object open, so it is cleared before the production run.
  rt::with<o_developer>([](o_developer& d) { rt::instance_destroy(&d); });
  control.lib.devString.clear();
  program().tavrin_is_production = true;
  for (const auto& keys : typed) {
    for (int key : keys) rt::headless::key_down(key);
    frame({1});
    for (int key : keys) rt::headless::key_up(key);
  }
  EXPECT_EQ(control.lib.devString, "");
  program().tavrin_is_production = false;
}
