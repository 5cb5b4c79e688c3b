// The build tab's view flags and toggles.
#include "build/ui_router_pending.hpp"
#include "build/view/layers.hpp"
#include "build/view/view_state.hpp"
#include "dialogs/dialog_state.hpp"
#include "lib/views.hpp"
#include "shell/rename_prompt.hpp"
#include "ui/layout.hpp"
#include "view_fixture.hpp"

using namespace tavrin;

namespace {

// Runs the build tab's view toggles on a small chart and checks two things after each call: the
// flags it changed and the layer surfaces or buffers it freed or left standing. SetUp gives each
// test a new 4 x 3 chart with a stitch in every cell. A test builds the layers it wants to watch,
// calls a toggle, then reads the tab, the left pane, the button states or the dialogue state.
// Layers must be built before the toggle, since a freed surface can only be told from one that was
// never made if it existed before.
class ViewState : public BuildViewTest {
 protected:
  void SetUp() override {
    BuildViewTest::SetUp();
    // Comes before the stitches because make_chart replaces the whole tab, and full looks up the
    // colour of its symbol in the list made here. Two colours serve the checkerboard below: (0, 0)
    // takes symbol 0, (1, 0) symbol 1.
    make_chart(4, 3, 2);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) full(x, y, (x + y) % 2);
  }
  // The view property comes back as a number, so shown is read as above one half.
  bool pane_shown() { return view_get(10, 2) > 0.5; }
};

TEST_F(ViewState, ViewCycleOpensAndClosesThePane) {
  BuildTab& t = tab();
  build_stitch_view_layers(t);
  // Fills in whatever layers the call above left unmade, so the preview exists before the first
  // step and can be checked after each one.
  build_rebuild_missing_layers(control.build[control.projectState.tabIndex],
                               control.ui[control.projectState.tabIndex]);
  struct Step {
    int from, to;
    bool paneAfter, progressFreed;
  };
  // From 0 with the pane shown: 1 keeps it, 2 hides it and frees the progress
  // image, 3 keeps it hidden, 0 shows it.
  const Step steps[] = {{0, 1, true, false}, {1, 2, false, true}, {2, 3, false, false}, {3, 0, true, false}};
  toggle_left_window_pane(true);
  for (const Step& s : steps) {
    // The steps form one chain on one tab: each must start in the view where the last ended.
    ASSERT_EQ(t.buildViewTypeIndex, s.from);
    const bool progressBefore = rt::surface_exists(t.surfBuildProgressStitch);
    build_cycle_change_view(control.build[control.projectState.tabIndex]);
    EXPECT_EQ(t.buildViewTypeIndex, s.to);
    EXPECT_EQ(pane_shown(), s.paneAfter) << s.to;
    // Nothing rebuilds the progress image inside the loop. Once 1 to 2 has freed it,
    // progressBefore is false for 2 to 3 and 3 to 0, and the image is expected to stay absent.
    EXPECT_EQ(rt::surface_exists(t.surfBuildProgressStitch), progressBefore && !s.progressFreed) << s.to;
    EXPECT_TRUE(rt::surface_exists(t.surfBuildPreviewStitch));
  }
}

TEST_F(ViewState, TemplateToggleFreesTheTemplateAndLeavesViewOne) {
  // One tab serves all four rounds, so the template flag keeps flipping and is compared with its
  // value before the call, not with a constant.
  for (int view : {0, 1, 2, 3}) {
    BuildTab& t = tab();
    t.buildViewTypeIndex = view;
    build_layer_template(t);
    // The round before ended with this buffer gone, so build_layer_template has to make it anew.
    ASSERT_TRUE(rt::buffer_exists(t.buffBuildTemplateStitch));
    const bool before = t.buildToggleChangeTemplate;
    build_toggle_change_template(control.build[control.projectState.tabIndex]);
    EXPECT_NE(t.buildToggleChangeTemplate, before);
    EXPECT_EQ(t.buildViewTypeIndex, view == 1 ? 0 : view);
    EXPECT_FALSE(rt::surface_exists(t.surfBuildTemplateStitch));
    EXPECT_TRUE(t.buffBuildTemplateStitch.is_none());
  }
}

TEST_F(ViewState, SymbolModes) {
  BuildTab& t = tab();
  struct Step {
    double to;
    bool searchedShownBefore, searchedShownAfter;
  };
  // 2 wraps to 0; entering 1 turns showing searched stitches on; 1 to 2 keeps it.
  const Step steps[] = {{0, false, false}, {1, false, true}, {2, false, false}};
  for (const Step& s : steps) {
    build_layer_symbols(t);
    // Set afresh each step, so the value checked afterwards comes from this one mode change.
    t.buildToggleShowSearchedStitches = s.searchedShownBefore;
    build_cycle_display_symbols(control.build[control.projectState.tabIndex]);
    EXPECT_EQ(t.buildDisplaySymbolsType, s.to);
    EXPECT_EQ(t.buildToggleShowSearchedStitches, s.searchedShownAfter);
    EXPECT_FALSE(rt::surface_exists(t.surfBuildSymbolsStitch));
  }
  // Outside the modes 0 to 2 and not whole: one cycle must still land on a valid mode, 2, and not
  // on 8.4.
  t.buildDisplaySymbolsType = 7.4;  // a value from a project file
  build_cycle_display_symbols(control.build[control.projectState.tabIndex]);
  EXPECT_EQ(t.buildDisplaySymbolsType, 2);
}

TEST_F(ViewState, FlagTogglesFreeOnlyWhatTheyChange) {
  BuildTab& t = tab();
  build_stitch_view_layers(t);
  build_toggle_squares_stitches(control.build[control.projectState.tabIndex]);
  EXPECT_FALSE(rt::surface_exists(t.surfBuildCompletedStitch));
  EXPECT_TRUE(rt::surface_exists(t.surfBuildSymbolsStitch));
  t.buildDisplaySymbolsType = 2;
  // Pixels are kept, not just the handle, so a changed image fails the test as well as a freed
  // one.
  const auto symbols = pixels(t.surfBuildSymbolsStitch);
  build_toggle_show_searched_stitches(control.build[control.projectState.tabIndex]);  // mode 2: only the flag
  EXPECT_FALSE(t.buildToggleShowSearchedStitches);
  EXPECT_TRUE(symbols == pixels(t.surfBuildSymbolsStitch));
  build_toggle_display_back_stitches(control.build[control.projectState.tabIndex]);
  EXPECT_FALSE(t.buildToggleDisplayBackStitches);
  build_toggle_one_block_all_blocks(control.build[control.projectState.tabIndex]);
  EXPECT_FALSE(t.buildToggleOneBlockAllBlocks);
  build_toggle_pencil_search_mode(control.build[control.projectState.tabIndex], true);
  EXPECT_TRUE(t.buildTogglePencilSearchMode);
  build_toggle_local_all_colors(control.build[control.projectState.tabIndex], control.ui, control.projectState.tabIndex);
  EXPECT_TRUE(t.buildToggleAllLocalColors);
  build_toggle_all_local_colors(control.build[control.projectState.tabIndex], control.ui, control.projectState.tabIndex);
  EXPECT_FALSE(t.buildToggleAllLocalColors);
}

TEST_F(ViewState, InspectWindowOpensReset) {
  BuildTab& t = tab();
  // Set once outside the loop: the second round relies on closing the window having put false
  // back.
  t.buildToggleAllLocalColors = false;
  for (int round = 0; round < 2; ++round) {
    // These start away from the values expected after opening, so each check proves a reset; the
    // second round shows that reopening resets again.
    t.buildBlockCols = 4;
    t.buildToggleDisplayBlockShowSearched = false;
    t.buildPreviewColors = true;
    t.buildToggleDisplayBlockMainStitches = false;
    t.buildToggleDisplayBlockBackStitches = false;
    t.buildToggleDisplayBlockRedBackStitches = true;
    build_toggle_display_block(control.build[control.projectState.tabIndex], control.ui, control.projectState.tabIndex);
    EXPECT_TRUE(t.buildDisplayBlock);
    EXPECT_TRUE(t.buildToggleAllLocalColors);
    EXPECT_EQ(t.buildBlockCols, 10);
    EXPECT_EQ(t.buildBlockRows, 10);
    EXPECT_TRUE(t.buildToggleDisplayBlockShowSearched && t.buildToggleDisplayBlockMainStitches &&
                t.buildToggleDisplayBlockBackStitches);
    EXPECT_FALSE(t.buildPreviewColors || t.buildToggleDisplayBlockRedBackStitches);
    // Button states are stored apart from the tab's flags, so opening has to bring both into line.
    const auto& pills = control.ui[0].GMS2ButtonState[1];
    EXPECT_EQ(pills[3], 1);
    EXPECT_EQ(pills[5], 0);
    EXPECT_EQ(pills[6], 1);
    EXPECT_EQ(pills[7], 1);
    build_toggle_display_block(control.build[control.projectState.tabIndex], control.ui, control.projectState.tabIndex);
    EXPECT_FALSE(t.buildDisplayBlock);
    EXPECT_FALSE(t.buildToggleAllLocalColors);  // the choice before opening
  }
}

TEST_F(ViewState, RenameOpensThePrompt) {
  control.projectState.targetFileName = "Rose";
  open_rename_prompt(control);
  EXPECT_EQ(control.dialogs.asyncDialogueTypeIndex, kPromptRenameTab);
  EXPECT_TRUE(control.dialogs.toggleAsyncDialogue);
  EXPECT_TRUE(control.ui.toggleFadeToBlack);
}

TEST_F(ViewState, ClearAllSurfacesFreesTheSevenAndTheTemplateCopy) {
  BuildTab& t = tab();
  build_rebuild_missing_layers(control.build[control.projectState.tabIndex],
                               control.ui[control.projectState.tabIndex]);
  // Not one of the seven layers, so it must outlive the clear.
  t.surfBuildBackStitchDisplayBlock = rt::surface_create(4, 4);
  // Without a template copy here, the check after the clear would pass with nothing freed.
  ASSERT_TRUE(rt::buffer_exists(t.buffBuildTemplateStitch));
  build_clear_all_surfaces(control.build[control.projectState.tabIndex]);
  for (rt::Surface s : {t.surfBuildWhiteBackgroundStitch.get(), t.surfBuildTemplateStitch.get(),
                        t.surfBuildCompletedStitch.get(), t.surfBuildSearchedStitch.get(),
                        t.surfBuildSymbolsStitch.get(), t.surfBuildProgressStitch.get(), t.surfBuildPreviewStitch.get()})
    EXPECT_FALSE(rt::surface_exists(s));
  EXPECT_TRUE(t.buffBuildTemplateStitch.is_none());
  EXPECT_TRUE(rt::surface_exists(t.surfBuildBackStitchDisplayBlock));
  build_clear_all_surfaces(control.build[control.projectState.tabIndex]);  // again: nothing left to free
  EXPECT_TRUE(t.buffBuildTemplateStitch.is_none());
}

}  // namespace
