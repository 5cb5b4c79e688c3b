// Clear (searched marks) and Find Incomplete.
#include "build_fixture.hpp"

#include "dialogs/message_box.hpp"
#include "rt/instance.hpp"

namespace {

using namespace buildtest;

TEST_F(BuildModel, ClearRemovesEveryMarkAndRecordsNoStep) {
  Chart ch(5, 5, 1, 1, 1, 1);
  ch.searched[{2, 2}] = 16;
  ch.searched[{4, 5}] = 5;
  tavrin::BuildTab& t = install(ch);
  // Starts off, so that the check for true below shows that clearing itself switches the display
  // of marks back on.
  t.buildToggleShowSearchedStitches = false;
  t.buildDisplaySymbolsType = 1;
  tavrin::build_clear_searched_stitches(build_tab_at(control.build, control.projectState.tabIndex));
  EXPECT_EQ(searched_copy(), std::vector<uint32_t>(7 * 7, 0));
  EXPECT_EQ(t.buildSymbolsInfoFlash, std::vector<bool>(4, false));
  EXPECT_TRUE(t.buildToggleShowSearchedStitches);
  // Only the two cells that held a mark are handed over for repaint, out of the 49 in the padded 7
  // x 7 grid.
  EXPECT_EQ(repainted(BuildLayer::Searched), (Cells{{2, 2}, {4, 5}}));
  EXPECT_EQ(repainted(BuildLayer::Symbols), (Cells{{2, 2}, {4, 5}}));
  EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), 1u);
  // Undo at the first step brings the cleared marks back.
  tavrin::build_undo_redo_changes(build_tab_at(control.build, control.projectState.tabIndex), false);
  EXPECT_EQ(searched(4, 5), 5u);
}

class FindIncomplete : public BuildModel {
 protected:
  // Open boxes go first, before the base class takes down the tab and then the headless game.
  void TearDown() override {
    rt::with<tavrin::o_messageBox>([](tavrin::o_messageBox& d) { rt::instance_destroy(&d); });
    BuildModel::TearDown();
  }
  // The box that Find Incomplete opened: kind and text; -1 when none.
  std::pair<int, std::string> box() {
    std::pair<int, std::string> out{-1, ""};
    rt::with<tavrin::o_messageBox>([&](tavrin::o_messageBox& d) {
      out = {d.messageBoxIndex, d.displayedText};
    });
    return out;
  }
};

TEST_F(FindIncomplete, NamesTheFirstOpenStitchInReadingOrder) {
  struct Case {
    // The expected texts keep the coordinates right-aligned: (120, 250) is four characters longer
    // than (0, 0) and has four leading spaces fewer.
    int x, y;
    const char* text;
  } cases[] = {
      {0, 0, "Incomplete stitch detected at##                      (0, 0)####"},
      {5, 12, "Incomplete stitch detected at##                     (5, 12)####"},
      {120, 250, "Incomplete stitch detected at##                  (120, 250)####"},
  };
  for (const Case& k : cases) {
    Chart ch(130, 260);
    // Completes the cells before the named one in reading order: for (5, 12) that is rows 0 to 11
    // whole and columns 0 to 4 of row 12.
    for (int y = 0; y < 260; ++y)
      for (int x = 0; x < 130; ++x) ch.completed[{x, y}] = y < k.y || (y == k.y && x < k.x);
    ch.completed[{k.x + 1, k.y}] = 0;  // a later open stitch is not the one named
    install(ch);
    tavrin::build_find_missing_stitches(build_tab_at(control.build, control.projectState.tabIndex), control.ui);
    EXPECT_EQ(box(), std::make_pair(30, std::string(k.text)));
    // box() reads whatever box is open, so one left over from this case could pass for the next
    // case's answer.
    rt::with<tavrin::o_messageBox>([](tavrin::o_messageBox& d) { rt::instance_destroy(&d); });
  }
}

TEST_F(FindIncomplete, SkipsPaddingFabricAndCompletedCells) {
  Chart ch(4, 3, 3, 2, 1, 1);
  ch.cell(0, 0) = 0;  // bare fabric at padded (3, 2)
  ch.cell(1, 0) = 0;  // quarter only at (4, 2)
  ch.quarters(1, 0, {0, opaque(kB), 0, 0});
  install(ch);
  tavrin::build_find_missing_stitches(build_tab_at(control.build, control.projectState.tabIndex), control.ui);
  // The message gives padded coordinates: chart cell (1, 0) plus the margins 3 and 2. A single
  // quarter on fabric is enough to count as an open stitch.
  EXPECT_EQ(box().second, "Incomplete stitch detected at##                      (4, 2)####");
}

TEST_F(FindIncomplete, SaysAllDoneWhenTheCountsAgree) {
  Chart ch(2, 2);
  for (uint32_t& p : ch.main) p = 0;  // nothing to stitch: 0 of 0
  install(ch);
  tavrin::build_find_missing_stitches(build_tab_at(control.build, control.projectState.tabIndex), control.ui);
  EXPECT_EQ(box(), std::make_pair(31, std::string("All stitches completed###")));
}

TEST_F(FindIncomplete, CountsThatDisagreeWithTheCellsShowNothing) {
  tavrin::BuildTab& t = install(Chart(2, 2));
  tavrin::build_add_block(build_tab_at(control.build, control.projectState.tabIndex));
  // A progress of 1 out of 4 stitches rules out the all-done box, and with no open cell left to
  // name, the other box must stay away too.
  t.buildProgress = 1;
  tavrin::build_find_missing_stitches(build_tab_at(control.build, control.projectState.tabIndex), control.ui);
  EXPECT_EQ(box().first, -1);
}

}  // namespace
