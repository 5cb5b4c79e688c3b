// Fabric padding on and off, with every mark kept.
#include "build_fixture.hpp"

namespace {

using namespace buildtest;

// The width grows to the next multiple of 20, and an odd remainder puts the extra column on the
// right: 41 becomes 60, and the 19 new columns split into 9 and 10. The blocks are 10 cells wide,
// so 60 gives 6, and the chosen block moves to the middle at 30. A height of 20 needs no padding.
TEST_F(BuildModel, PaddingMakesBothSidesMultiplesOfTwenty) {
  struct Case {
    int w, left, right, padded, blocks, blockX;
  } cases[] = {
      {1, 9, 10, 20, 2, 10}, {30, 5, 5, 40, 4, 20},  {35, 2, 3, 40, 4, 20},
      {40, 0, 0, 40, 4, 20}, {41, 9, 10, 60, 6, 30}, {59, 0, 1, 60, 6, 30},
  };
  for (const Case& k : cases) {
    tavrin::BuildTab& t = install(Chart(k.w, 20));
    tavrin::toggle_build_padding(control);
    EXPECT_TRUE(t.buildTogglePadding);
    EXPECT_EQ(t.buildPadLeft, k.left) << k.w;
    EXPECT_EQ(t.buildPadRight, k.right) << k.w;
    EXPECT_EQ(t.buildMainStitchWidth, k.padded) << k.w;
    EXPECT_EQ(t.buildTotalPodsWidth, k.blocks) << k.w;
    EXPECT_EQ(t.buildLastRecTopLeftXArray, k.blockX) << k.w;
    EXPECT_EQ(t.buildPadTop + t.buildPadBottom, 0) << k.w;
  }
}

// The chart of 35 x 41 grows to 40 x 60, so chart cells move by the left and top margins, 2 and 9.
// Chart (0, 0) lands at (2, 9), (5, 7) at (7, 16) and the last cell, (34, 40), at (36, 49).
TEST_F(BuildModel, PaddingKeepsEveryMarkAndComesBack) {
  Chart ch(35, 41);
  ch.cell(0, 0) = opaque(kB);
  ch.quarters(34, 40, {opaque(kC), 0, 0, 0});
  ch.completed[{0, 0}] = 1;
  ch.completed[{34, 40}] = 1;
  ch.searched[{5, 7}] = 16;
  ch.searched[{34, 40}] = 1;
  tavrin::BuildTab& t = install(ch);
  // These copies are taken at the original size and compared element by element after the second
  // toggle, so a mark that came back one cell off would show.
  const std::vector<int> symbols = t.buildSymbols;
  const std::vector<int64_t> template_ = t.buildBlackAndWhiteColors;
  const std::vector<uint32_t> done = completed_copy(), seen = searched_copy();
  const double progress = t.buildProgress, total = t.buildTotalStitches;

  tavrin::toggle_build_padding(control);
  EXPECT_EQ(t.buildMainStitchWidth, 40);
  EXPECT_EQ(t.buildMainStitchHeight, 60);
  EXPECT_EQ((std::array{t.buildPadLeft, t.buildPadRight, t.buildPadTop, t.buildPadBottom}),
            (std::array{2, 3, 9, 10}));
  EXPECT_EQ(t.buildTotalPodsWidth, 4);
  EXPECT_EQ(t.buildTotalPodsHeight, 6);
  EXPECT_EQ(t.buildLastRecTopLeftXArray, 20);
  EXPECT_EQ(t.buildLastRecTopLeftYArray, 30);
  EXPECT_EQ(t.symbol_at(2, 9), 1);
  // Column 1 is still margin; new cells read -1, the value for no stitch, in both the symbols and
  // the black and white colours.
  EXPECT_EQ(t.symbol_at(1, 9), -1);
  EXPECT_EQ(t.black_and_white_at(39, 59), -1);
  EXPECT_EQ(completed(2, 9), 1u);
  EXPECT_EQ(searched(7, 16), 16u);
  EXPECT_EQ(searched(36, 49), 1u);
  EXPECT_TRUE(tavrin::build_is_main_stitch_transparent(t, 1, 9));
  // Progress is counted afresh from the padded buffers, which shows that the new margin cells add
  // nothing to it or to the total.
  tavrin::build_calculate_progress(build_tab_at(control.build, control.projectState.tabIndex));
  EXPECT_EQ(t.buildProgress, progress);
  EXPECT_EQ(t.buildTotalStitches, total);

  tavrin::toggle_build_padding(control);
  EXPECT_FALSE(t.buildTogglePadding);
  EXPECT_EQ(t.buildMainStitchWidth, 35);
  EXPECT_EQ(t.buildMainStitchHeight, 41);
  EXPECT_EQ((std::array{t.buildPadLeft, t.buildPadRight, t.buildPadTop, t.buildPadBottom}),
            (std::array{0, 0, 0, 0}));
  EXPECT_EQ(t.buildSymbols, symbols);
  EXPECT_EQ(t.buildBlackAndWhiteColors, template_);
  EXPECT_EQ(completed_copy(), done);
  EXPECT_EQ(searched_copy(), seen);
}

// The smallest chart gains 19 cells in each direction, split 9 and 10, so its one stitch sits at
// (9, 9).
TEST_F(BuildModel, AOneByOneChartPadsToTwentyAndBack) {
  tavrin::BuildTab& t = install(Chart(1, 1));
  tavrin::toggle_build_padding(control);
  EXPECT_EQ((std::array{t.buildPadLeft, t.buildPadRight, t.buildPadTop, t.buildPadBottom}),
            (std::array{9, 10, 9, 10}));
  EXPECT_EQ(t.symbol_at(9, 9), 0);
  tavrin::toggle_build_padding(control);
  EXPECT_EQ(t.buildMainStitchWidth, 1);
  EXPECT_EQ(t.buildMainStitchHeight, 1);
  EXPECT_EQ(t.symbol_at(0, 0), 0);
}

TEST_F(BuildModel, PaddingKeepsOneUndoStepAtTheNewSize) {
  tavrin::BuildTab& t = install(Chart(30, 30));
  for (int i = 0; i < 4; ++i) {
    // The pencil doesn't record a step itself, so the stroke is ended by hand after each cell.
    // Four strokes and the initial entry make five.
    tavrin::build_remove_add_completed_stitch(build_tab_at(control.build, control.projectState.tabIndex),
                                              true, i, 0);
    tavrin::build_add_buffer_to_undo_redo_list(build_tab_at(control.build, control.projectState.tabIndex));
  }
  ASSERT_EQ(t.listBuildCompressedUndoRedo.size(), 5u);
  const int64_t buffers = rt::buffer_count();
  tavrin::toggle_build_padding(control);
  EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), 1u);
  EXPECT_EQ(t.buildUndoRedoIndex, 0);
  // Five entries shrink to one, and the four dropped ones must free their two buffers each. Old
  // steps can't be kept, as they hold marks at the size before padding.
  EXPECT_EQ(rt::buffer_count(), buffers - 8);
  // An undo right after padding restores the marks where they now are.
  tavrin::build_undo_redo_changes(build_tab_at(control.build, control.projectState.tabIndex), false);
  EXPECT_EQ(t.buildProgress, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(completed(i + 5, 5), 1u) << i;
  tavrin::build_add_block(build_tab_at(control.build, control.projectState.tabIndex));
  EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), 2u);
  // New steps continue from the single remaining entry, at index 1.
  EXPECT_EQ(t.buildUndoRedoIndex, 1);
}

TEST_F(BuildModel, PaddingDropsTheCachesSizedByTheChart) {
  tavrin::BuildTab& t = install(Chart(12, 12));
  t.buffBuildTemplateStitch = rt::buffer_create(16, rt::buffer_fixed, 1);
  // The ledger's pages are the chart export's, in the tab's export record.
  control.exports[0].surfDmcLedgerStitch[0] = rt::surface_create(4, 4);
  control.exports[0].buffDmcLedgerStitch[1] = rt::buffer_create(16, rt::buffer_fixed, 1);
  control.ui[0].tabVisited = true;
  tavrin::toggle_build_padding(control);
  // The handles must be reset as well as freed, or later code would take the old size's cache for
  // a usable one.
  EXPECT_TRUE(t.buffBuildTemplateStitch.is_none());
  EXPECT_TRUE(control.exports[0].surfDmcLedgerStitch[0].is_none());
  EXPECT_TRUE(control.exports[0].buffDmcLedgerStitch[1].is_none());
}

}  // namespace
