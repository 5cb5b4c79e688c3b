// Search-mode clicks: marking and unmarking the searched stitches of a symbol.
#include "build_fixture.hpp"

namespace {

using namespace buildtest;

TEST_F(BuildModel, ClicksThatStartNoSearch) {
  Chart ch(6, 6, 1, 1, 1, 1);
  // Chart cells are addressed without the margin and clicks with it, so with a margin of 1 cell
  // (0, 0) is clicked at (1, 1), and the padded grid is 8 x 8.
  ch.cell(0, 0) = 0;                         // bare fabric at (1, 1)
  ch.quarters(1, 0, {0, 0, 0, opaque(kB)});  // quarters of another colour at (2, 1)
  // In order: the margin, the bare cell, the cell of mixed quarters, then one column beyond each
  // side, as padded columns run from 0 to 7.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 1}, std::pair{-1, 3}, std::pair{8, 3}}) {
    // A fresh install for each point keeps a mark or step left by one click from showing up in the
    // next.
    tavrin::BuildTab& t = install(ch);
    tavrin::build_remove_add_searched_stitch(build_tab_at(control.build, control.projectState.tabIndex), x,
                                             y);
    EXPECT_EQ(searched_copy(), std::vector<uint32_t>(8 * 8, 0)) << x << "," << y;
    // The one entry is there from the install; a refused click must not add another.
    EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), 1u) << x << "," << y;
    EXPECT_TRUE(repaints.empty()) << x << "," << y;
  }
}

TEST_F(BuildModel, AClickMarksTheSymbolsStitchesThatAreNotCompleted) {
  Chart ch(4, 3);
  ch.cell(1, 0) = opaque(kB);
  ch.cell(2, 2) = opaque(kB);
  ch.cell(3, 2) = 0;
  // With the cell itself at 0, the four equal quarters have to be read as one whole stitch, so the
  // mark expected below is 16 and not the quarter sum 1 + 2 + 4 + 8 = 15.
  ch.quarters(3, 2, {opaque(kB), opaque(kB), opaque(kB), opaque(kB)});  // equal quarters: a whole B
  ch.completed[{2, 2}] = 1;
  tavrin::BuildTab& t = install(ch);
  tavrin::build_remove_add_searched_stitch(build_tab_at(control.build, control.projectState.tabIndex), 1, 0);
  EXPECT_EQ(searched(1, 0), 16u);
  EXPECT_EQ(searched(3, 2), 16u);
  EXPECT_EQ(searched(2, 2), 0u);  // completed
  EXPECT_EQ(searched(0, 0), 0u);  // another symbol
  // Only cells whose mark changed are repainted, so the completed (2, 2) is absent although it is
  // a B too.
  EXPECT_EQ(repainted(BuildLayer::Searched), (Cells{{1, 0}, {3, 2}}));
  EXPECT_TRUE(t.buildSymbolsInfoFlash[1]);
  EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), 2u);
  // The same click again unmarks, completed cells included.
  set_searched(2, 2, 16);
  tavrin::build_remove_add_searched_stitch(build_tab_at(control.build, control.projectState.tabIndex), 1, 0);
  EXPECT_EQ(searched_copy(), std::vector<uint32_t>(12, 0));
  EXPECT_FALSE(t.buildSymbolsInfoFlash[1]);
  // Unmarking is a step of its own: 1 after the install, 2 after marking, 3 now.
  EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), 3u);
}

TEST_F(BuildModel, QuarterBitsFollowTheirOwnSymbols) {
  // A full stitch of A whose bottom-right quarter is B: 7, then 15, then 8.
  Chart ch(4, 1);
  ch.cell(3, 0) = opaque(kB);
  // The zero quarters fall back to the cell's own A, so A owns bits 1, 2 and 4 and B owns bit 8.
  // The clicks go to the whole stitches at columns 0 and 3 because a click on a mixed cell starts
  // no search.
  ch.quarters(1, 0, {0, 0, 0, opaque(kB)});
  tavrin::BuildTab& t = install(ch);
  tavrin::build_remove_add_searched_stitch(build_tab_at(control.build, control.projectState.tabIndex), 0, 0);
  EXPECT_EQ(searched(1, 0), 7u);
  tavrin::build_remove_add_searched_stitch(build_tab_at(control.build, control.projectState.tabIndex), 3, 0);
  EXPECT_EQ(searched(1, 0), 15u);
  // A second click on A takes away only A's bits: 15 without 7 leaves 8, and B's flag stays set.
  tavrin::build_remove_add_searched_stitch(build_tab_at(control.build, control.projectState.tabIndex), 0, 0);
  EXPECT_EQ(searched(1, 0), 8u);
  EXPECT_EQ(searched(0, 0), 0u);
  EXPECT_FALSE(t.buildSymbolsInfoFlash[0]);
  EXPECT_TRUE(t.buildSymbolsInfoFlash[1]);
}

// The block's corner is the click rounded down to tens, and its far edges are cut at the chart.
// (23, 47) gives columns 20 to 29 and rows 40 to 49; (33, 52) gives columns 30 to 34 and rows 50
// to 52, 15 cells in a 35 x 53 chart.
TEST_F(BuildModel, BlockScopeIsTheClickedCellsTenByTen) {
  struct Case {
    int x, y;
    Cells expect;
  };
  // The upper ends are exclusive, so a clipped block can be given with the chart's own width and
  // height.
  auto rect = [](int x0, int y0, int x1, int y1) {
    Cells c;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) c.insert({x, y});
    return c;
  };
  for (const Case& k : {Case{23, 47, rect(20, 40, 30, 50)}, Case{33, 52, rect(30, 50, 35, 53)}}) {
    tavrin::BuildTab& t = install(Chart(35, 53));
    t.buildToggleOneBlockAllBlocks = false;
    tavrin::build_remove_add_searched_stitch(build_tab_at(control.build, control.projectState.tabIndex), k.x,
                                             k.y);
    // Comparing with an all-zero grid also catches marks outside the block, not just gaps inside
    // it.
    EXPECT_EQ(differing(std::vector<uint32_t>(35 * 53, 0), searched_copy(), 35), k.expect) << k.x;
    EXPECT_EQ(repainted(BuildLayer::Searched), k.expect) << k.x;
  }
}

// The flag belongs to the symbol over the whole chart, not to a block. A 30 x 10 chart has three
// blocks: clearing the middle one leaves marks in the outer two, and the flag may fall only once
// both of those are cleared as well.
TEST_F(BuildModel, UnmarkingABlockKeepsTheFlagWhileMarksRemainElsewhere) {
  tavrin::BuildTab& t = install(Chart(30, 10));
  tavrin::build_remove_add_searched_stitch(build_tab_at(control.build, control.projectState.tabIndex), 0,
                                           0);  // the whole chart
  // Set after the first click, which must still run with the scope the install leaves, the whole
  // chart.
  t.buildToggleOneBlockAllBlocks = false;
  tavrin::build_remove_add_searched_stitch(build_tab_at(control.build, control.projectState.tabIndex), 15, 5);
  EXPECT_EQ(searched(15, 5), 0u);
  EXPECT_EQ(searched(25, 5), 16u);
  EXPECT_TRUE(t.buildSymbolsInfoFlash[0]);
  tavrin::build_remove_add_searched_stitch(build_tab_at(control.build, control.projectState.tabIndex), 5, 5);
  tavrin::build_remove_add_searched_stitch(build_tab_at(control.build, control.projectState.tabIndex), 25, 5);
  EXPECT_FALSE(t.buildSymbolsInfoFlash[0]);
}

TEST_F(BuildModel, AClickOnAHiddenLayerShowsItFirst) {
  // With marks: the click only shows them.
  Chart ch(4, 4);
  ch.searched[{3, 3}] = 16;
  tavrin::BuildTab& t = install(ch);
  t.buildToggleShowSearchedStitches = false;
  // With this display type, showing the marks also repaints the symbol layer, and only at the
  // marked cell (3, 3).
  t.buildDisplaySymbolsType = 1;
  tavrin::build_remove_add_searched_stitch(build_tab_at(control.build, control.projectState.tabIndex), 0, 0);
  EXPECT_TRUE(t.buildToggleShowSearchedStitches);
  // The clicked cell has the same symbol as the marked one, yet it stays unmarked, and showing the
  // layer alone records no undo step.
  EXPECT_EQ(searched(0, 0), 0u);
  EXPECT_EQ(repainted(BuildLayer::Symbols), (Cells{{3, 3}}));
  EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), 1u);
  // Without marks: shown, then marked, one step.
  tavrin::BuildTab& u = install(Chart(4, 4));
  u.buildToggleShowSearchedStitches = false;
  tavrin::build_remove_add_searched_stitch(build_tab_at(control.build, control.projectState.tabIndex), 0, 0);
  EXPECT_TRUE(u.buildToggleShowSearchedStitches);
  EXPECT_EQ(searched(3, 3), 16u);
  EXPECT_EQ(u.listBuildCompressedUndoRedo.size(), 2u);
}

TEST_F(BuildModel, TheColourListMarksASymbolWithoutAStep) {
  tavrin::BuildTab& t = install(Chart(3, 3));
  // Called directly with a symbol index and no block, it marks all nine cells but leaves the undo
  // list at its installed length; in the click tests the same marking adds a step.
  tavrin::build_mark_searched_stitches(build_tab_at(control.build, control.projectState.tabIndex), 0, true,
                                       std::nullopt);
  EXPECT_EQ(searched_copy(), std::vector<uint32_t>(9, 16));
  EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), 1u);
  tavrin::build_mark_searched_stitches(build_tab_at(control.build, control.projectState.tabIndex), 7, true,
                                       std::nullopt);
  // The call with index 7 has to return normally, leaving a single debug entry after both calls.
  EXPECT_EQ(debug.size(), 1u);
}

}  // namespace
