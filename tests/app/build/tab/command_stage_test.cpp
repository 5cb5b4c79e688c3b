// The command stage: its gate, the work-area keys, the toolbar keys with
// their buttons, and the wheel zoom.
#include "dialogs/message_box.hpp"
#include "lib/views.hpp"
#include "tab_fixture.hpp"
#include "ui/view_ids.hpp"

using namespace tavrin;

class BuildCommands : public BuildTabTest {
 protected:
  void SetUp() override {
    BuildTabTest::SetUp();
    small_chart();
    // At 16 pixels a stitch the chart spans x 400 to 1040, and the work area reaches x 1200, so
    // the pointer can zoom and use keys here without hovering a cell.
    move(1100, 600);  // over the work area, off the chart
  }
};

TEST_F(BuildCommands, EachGateCauseBlocksTheKeys) {
  struct Case {
    const char* name;
    std::function<void()> set, reset;
  };
  // Each cause is undone by its own reset before the next is set, so every pass tests one cause
  // alone.
  const std::vector<Case> cases = {
      {"update", [&] { program().tavrin_updating = true; }, [&] { program().tavrin_updating = false; }},
      {"notes", [&] { control.settings.settingsDisplayReleaseNotes = true; },
       [&] { control.settings.settingsDisplayReleaseNotes = false; }},
      {"prompt", [&] { control.dialogs.toggleAsyncDialogue = true; },
       [&] { control.dialogs.toggleAsyncDialogue = false; }},
      {"dialog", [&] { instance_create<o_messageBox>(0, 0); }, [&] { rt::with<o_messageBox>([](o_messageBox& d) { rt::instance_destroy(&d); }); }},
      {"settings page", [&] { rt::view_set_visible(4, true); }, [&] { rt::view_set_visible(4, false); }},
  };
  button(ButtonId::Search, 1);
  for (const Case& k : cases) {
    tab().buildTogglePencilSearchMode = false;
    k.set();
    tap('F');
    EXPECT_FALSE(tab().buildTogglePencilSearchMode) << k.name;
    k.reset();
  }
  // With all causes cleared the same key must work; without this check the loop would also pass if
  // F were dead.
  tap('F');
  EXPECT_TRUE(tab().buildTogglePencilSearchMode);
}

// Both keys go down before one frame, so they are latched together. V is matched first and F is
// dropped, not held over to the release frame.
TEST_F(BuildCommands, FirstMatchingKeyOnly) {
  button(ButtonId::ChangeView, 1);
  button(ButtonId::Search, 1);
  rt::headless::key_down('V');
  rt::headless::key_down('F');
  frame();
  rt::headless::key_up('V');
  rt::headless::key_up('F');
  frame();
  EXPECT_EQ(tab().buildViewTypeIndex, 1);
  EXPECT_FALSE(tab().buildTogglePencilSearchMode);
}

TEST_F(BuildCommands, DisabledRedoStillSwallowsTheToolbarKeys) {
  button(ButtonId::Redo, 0.25);
  button(ButtonId::Pencil, 1);
  // D would switch this mode off, so starting from true makes a leaked D visible.
  tab().buildTogglePencilSearchMode = true;
  rt::headless::key_down(17);
  rt::headless::key_down(16);
  rt::headless::key_down('Z');
  rt::headless::key_down('D');
  frame();
  // The casts give the braced list a single element type; a mix of int and char would not compile.
  for (int k : {17, 16, int{'Z'}, int{'D'}}) rt::headless::key_up(k);
  frame();
  EXPECT_TRUE(tab().buildTogglePencilSearchMode);
}

// No toolbar buttons are created at first, so F, D and E are seen working without theirs. G still
// needs its button and toggles the grid only after SetGrid is added.
TEST_F(BuildCommands, CollapsedPanelFreesFDEAndTheWheelButNotG) {
  control.ui[0].collapseTopPanel = true;
  const bool grid = control.ui[0].toggleGrid;
  tap('F');
  EXPECT_TRUE(tab().buildTogglePencilSearchMode);
  tap('D');
  EXPECT_FALSE(tab().buildTogglePencilSearchMode);
  const double symbols = tab().buildDisplaySymbolsType;
  tap('E');
  EXPECT_NE(tab().buildDisplaySymbolsType, symbols);
  tap('G');
  EXPECT_EQ(control.ui[0].toggleGrid, grid);
  button(ButtonId::SetGrid, 1);
  tap('G');
  EXPECT_NE(control.ui[0].toggleGrid, grid);

  // Zooming in works without a button too: one notch doubles the cell from 16 to 32.
  rt::headless::mouse_wheel(1);
  frame();
  EXPECT_EQ(tab().buildCellSize, 32);
}

TEST_F(BuildCommands, WheelZoomsOnlyOverTheWorkAreaAndEndsTheCall) {
  button(ButtonId::ZoomOut, 1);
  for (double region : {0.0, 2.0}) {
    // The work area is region 1; over any other region the wheel must leave the 16-pixel cell
    // alone.
    program().cursorInWindow = region;
    rt::headless::mouse_wheel(-1);
    frame();
    EXPECT_EQ(tab().buildCellSize, 16) << region;
  }
  program().cursorInWindow = 1;
  control.ui.toggleFadeToBlack = true;
  const double fade = control.ui.fadeToBlackAlpha;
  rt::headless::mouse_wheel(-1);
  // Only the work area's call is run, because the calls for the other views would step the fade
  // themselves and hide that this one ended early.
  frame({1});
  EXPECT_EQ(tab().buildCellSize, 8);
  EXPECT_EQ(control.ui.fadeToBlackAlpha, fade);
}

TEST_F(BuildCommands, BlockKeysWithoutAChosenBlockDoNothing) {
  const double progress = tab().buildProgress;
  tap('A');
  EXPECT_EQ(tab().buildProgress, progress);
  // Block (10, 10) lies clear of the margin, the bare cell, the quarters and the completed stitch,
  // so A completes exactly 100 stitches and R takes the same 100 back.
  tab().buildLastRecTopLeftXArray = 10;
  tab().buildLastRecTopLeftYArray = 10;
  tap('A');
  EXPECT_EQ(tab().buildProgress, progress + 100);
  tap('R');
  EXPECT_EQ(tab().buildProgress, progress);
}

TEST_F(BuildCommands, EnterTogglesTheInspectWindowBothWays) {
  // Text waiting here must not stop Enter, and the key leaves it empty.
  control.lib.devString = "52";
  tap(13);
  EXPECT_TRUE(tab().buildDisplayBlock);
  EXPECT_EQ(control.lib.devString, "");
  tap(13);
  EXPECT_FALSE(tab().buildDisplayBlock);
}

TEST_F(BuildCommands, DividerDragLaysTheViewsOutOnTheReleaseFrame) {
  // The 300-pixel pane's divider grabbed from the work area's side and let
  // go at x 350: the views take the new width in the frame of the release.
  rt::headless::mouse_move(303, 400);
  rt::headless::mouse_down(1);
  frame({1});
  // Without the grab, 3 pixels right of the pane's edge, the checks below would say nothing about
  // dragging.
  ASSERT_TRUE(control.buildState.buildAdjustingLeftWindowX);
  rt::headless::mouse_move(350, 400);
  frame({1});
  // During the drag the views keep their old layout; only the release moves them.
  EXPECT_EQ(rt::view_get_xport(kViewWorkArea), 300);
  rt::headless::mouse_up(1);
  frame({1});
  EXPECT_FALSE(control.buildState.buildAdjustingLeftWindowX);
  EXPECT_EQ(control.ui[0].leftWindowPaneX, 350);
  // The work area has to start where the left pane now ends, in the same frame, or the two would
  // overlap or leave a gap.
  EXPECT_EQ(rt::view_get_xport(kViewWorkArea), 350);
  EXPECT_EQ(view_get(2, kViewLeftPane), 350);
}
