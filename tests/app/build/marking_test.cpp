// Completing stitches: the pencil's cell step, Add Block and Remove Block.
#include "build_fixture.hpp"

#include <cmath>

namespace {

using namespace buildtest;

// 12 x 8 inside margins 3, 2, 4, 1, with a bare fabric cell at padded (4, 2),
// a quarter-only cell at (5, 2), a full stitch with a quarter of B at (6, 2)
// and four equal quarters of C on fabric at (7, 2).
Chart mixed() {
  // The margins are left, top, right, bottom, which makes the padded grid 19 x 11. The cell and
  // quarter setters take chart coordinates, so chart (1, 0) is padded (4, 2). The completed and
  // searched marks are keyed by padded coordinates.
  Chart ch(12, 8, 3, 2, 4, 1);
  ch.cell(1, 0) = 0;
  ch.cell(2, 0) = 0;
  // Quarters are listed top left, top right, bottom left, bottom right.
  ch.quarters(2, 0, {0, 0, opaque(kB), opaque(kC)});
  ch.quarters(3, 0, {0, opaque(kB), 0, 0});
  ch.cell(4, 0) = 0;
  ch.quarters(4, 0, {opaque(kC), opaque(kC), opaque(kC), opaque(kC)});
  return ch;
}

// A cell counts as one stitch whether it is full or made of quarters. Bare fabric and padding
// can't be completed, and repeating a mark that is already there must change neither progress nor
// the screen.
TEST_F(BuildModel, PencilCompletesAndUncompletesOneCountableStitch) {
  struct Case {
    const char* name;
    int x, y;
    bool add;
    uint32_t before, after;
    double progressStep;
  } cases[] = {
      {"full stitch", 3, 3, true, 0, 1, 1},       {"already completed", 3, 3, true, 1, 1, 0},
      {"uncompleted", 3, 3, false, 1, 0, -1},     {"already not completed", 3, 3, false, 0, 0, 0},
      {"quarter-only cell", 5, 2, true, 0, 1, 1}, {"equal quarters", 7, 2, true, 0, 1, 1},
      {"bare fabric", 4, 2, true, 0, 0, 0},       {"padding", 1, 1, true, 0, 0, 0},
  };
  for (const Case& k : cases) {
    Chart ch = mixed();
    ch.completed[{k.x, k.y}] = k.before;
    tavrin::BuildTab& t = install(ch);
    // Progress is read after the install because a case that starts completed already has its cell
    // counted; the test checks the change, not the total.
    const double progress = t.buildProgress;
    tavrin::build_remove_add_completed_stitch(build_tab_at(control.build, control.projectState.tabIndex),
                                              k.add, k.x, k.y);
    EXPECT_EQ(completed(k.x, k.y), k.after) << k.name;
    EXPECT_EQ(t.buildProgress, progress + k.progressStep) << k.name;
    // A repaint is expected exactly when the progress moves.
    const Cells expect = k.progressStep != 0 ? Cells{{k.x, k.y}} : Cells{};
    EXPECT_EQ(repainted(BuildLayer::Completed), expect) << k.name;
    EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), 1u) << k.name;  // the stroke records its own step
  }
}

TEST_F(BuildModel, PencilClearsSearchedFlagsOnlyWhenCompleting) {
  Chart ch = mixed();
  ch.searched[{3, 3}] = 16;
  install(ch);
  tavrin::build_remove_add_completed_stitch(build_tab_at(control.build, control.projectState.tabIndex), true,
                                            3, 3);
  EXPECT_EQ(searched(3, 3), 0u);
  EXPECT_EQ(repainted(BuildLayer::Searched), (Cells{{3, 3}}));
  // The first half cleared this flag, so it is set again, and the recorded repaints are dropped so
  // that the second half sees its own alone. The cell is still completed, which makes the next
  // call a real removal.
  set_searched(3, 3, 16);
  repaints.clear();
  tavrin::build_remove_add_completed_stitch(build_tab_at(control.build, control.projectState.tabIndex), false,
                                            3, 3);
  EXPECT_EQ(searched(3, 3), 16u);
  EXPECT_TRUE(repainted(BuildLayer::Searched).empty());
}

// Both the pencil and Add Block run before the check. For types 0 and 2 neither may touch the
// symbol layer; for type 1 at least one must. The loop relies on each install starting with no
// recorded repaints.
TEST_F(BuildModel, SymbolLayerFollowsMarksOnlyInDisplayTypeOne) {
  for (double type : {0.0, 1.0, 2.0}) {
    tavrin::BuildTab& t = install(mixed());
    t.buildDisplaySymbolsType = type;
    tavrin::build_remove_add_completed_stitch(build_tab_at(control.build, control.projectState.tabIndex),
                                              true, 3, 3);
    t.buildLastRecTopLeftXArray = 10;
    tavrin::build_add_block(build_tab_at(control.build, control.projectState.tabIndex));
    EXPECT_EQ(repainted(BuildLayer::Symbols).empty(), type != 1) << type;
  }
}

// The padded grid has 11 rows, so row 11 is the first one past the end. Each refused call leaves
// one debug message, hence three, and no mark or repaint.
TEST_F(BuildModel, PencilRefusesCellsOutsideTheChartAndOddCellSizes) {
  tavrin::BuildTab& t = install(mixed());
  tavrin::build_remove_add_completed_stitch(build_tab_at(control.build, control.projectState.tabIndex), true,
                                            -1, 3);
  tavrin::build_remove_add_completed_stitch(build_tab_at(control.build, control.projectState.tabIndex), true,
                                            3, 11);
  t.buildCellSize = 12;
  tavrin::build_remove_add_completed_stitch(build_tab_at(control.build, control.projectState.tabIndex), true,
                                            3, 3);
  EXPECT_EQ(debug.size(), 3u);
  EXPECT_EQ(completed(3, 3), 0u);
  EXPECT_TRUE(repaints.empty());
}

TEST_F(BuildModel, AddBlockCompletesTheBlocksCountableStitchesInOneStep) {
  tavrin::BuildTab& t = install(Chart(35, 41));
  t.buildLastRecTopLeftXArray = 10;
  t.buildLastRecTopLeftYArray = 20;
  tavrin::build_add_block(build_tab_at(control.build, control.projectState.tabIndex));
  EXPECT_EQ(t.buildProgress, 100);
  Cells block;
  // The block covers columns 10 to 19 and rows 20 to 29, its far edges excluded.
  for (int y = 20; y < 30; ++y)
    for (int x = 10; x < 20; ++x) block.insert({x, y});
  // Comparing the whole buffer with an empty one also catches marks written outside the block,
  // which the progress count alone would not place.
  EXPECT_EQ(differing(std::vector<uint32_t>(35 * 41, 0), completed_copy(), 35), block);
  EXPECT_EQ(repainted(BuildLayer::Completed), block);
  // The list starts with one entry for the installed state, so the first block makes two and the
  // index points at the newer one.
  ASSERT_EQ(t.listBuildCompressedUndoRedo.size(), 2u);
  EXPECT_EQ(t.buildUndoRedoIndex, 1);
  // Twice: nothing more changes, yet a step is recorded.
  repaints.clear();
  tavrin::build_add_block(build_tab_at(control.build, control.projectState.tabIndex));
  EXPECT_EQ(t.buildProgress, 100);
  EXPECT_TRUE(repaints.empty());
  EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), 3u);
}

// The part of the block inside the chart is what counts. A corner at x = -3 with 10 columns covers
// -3 to 6, of which 0 to 6 remain: 7 columns by 10 rows. A block wholly beside the chart, or
// without columns, marks nothing.
TEST_F(BuildModel, BlocksAreClippedOnEverySide) {
  struct Case {
    double x, y, cols, rows;
    double cells;
  } cases[] = {
      {-3, 5, 10, 10, 7 * 10},    // left
      {5, -4, 10, 10, 10 * 6},    // top
      {30, 5, 10, 10, 5 * 10},    // right
      {5, 38, 10, 10, 10 * 3},    // bottom
      {-5, -5, 50, 60, 35 * 41},  // all around
      {40, 5, 10, 10, 0},         // beside the chart
      {5, 5, 0, 10, 0},           // no columns
  };
  for (const Case& k : cases) {
    tavrin::BuildTab& t = install(Chart(35, 41));
    t.buildLastRecTopLeftXArray = k.x;
    t.buildLastRecTopLeftYArray = k.y;
    t.buildBlockCols = k.cols;
    t.buildBlockRows = k.rows;
    tavrin::build_add_block(build_tab_at(control.build, control.projectState.tabIndex));
    EXPECT_EQ(t.buildProgress, k.cells) << k.x << "," << k.y;
    EXPECT_EQ(repainted(BuildLayer::Completed).size(), static_cast<std::size_t>(k.cells))
        << k.x << "," << k.y;
  }
}

// A corner coordinate of -1 means that no block is chosen, even if the other one is valid, unlike
// the -3 of the clipping test, which is a real corner. A NaN size or a huge corner is refused too.
TEST_F(BuildModel, NoBlockChosenOrABlockOutOfRangeDoesNothing) {
  struct Case {
    bool inspect;
    double x, y, cols;
  } cases[] = {
      {false, -1, 4, 10}, {false, 4, -1, 10}, {true, -1, -1, 10}, {false, 4, 4, NAN}, {false, 1e300, 4, 10},
  };
  for (const Case& k : cases) {
    tavrin::BuildTab& t = install(Chart(12, 8));
    // The flag decides which pair of corner fields the block is read from, so the case fills the
    // matching pair.
    t.buildDisplayBlock = k.inspect;
    (k.inspect ? t.buildRecTopLeftXArray : t.buildLastRecTopLeftXArray) = k.x;
    (k.inspect ? t.buildRecTopLeftYArray : t.buildLastRecTopLeftYArray) = k.y;
    t.buildBlockCols = k.cols;
    tavrin::build_add_block(build_tab_at(control.build, control.projectState.tabIndex));
    tavrin::build_remove_block(build_tab_at(control.build, control.projectState.tabIndex));
    EXPECT_EQ(t.buildProgress, 0) << k.x << "," << k.y;
    // Progress of 0 would also result if the block were added and then removed; the unchanged step
    // count rules that out. The two debug messages are one for each call.
    EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), 1u) << k.x << "," << k.y;
    EXPECT_EQ(debug.size(), 2u) << k.x << "," << k.y;
  }
}

// With the inspect window open, the corner comes from its own fields, not from the last chosen
// block. Three columns by two rows from (20, 30) give the six cells expected.
TEST_F(BuildModel, TheOpenInspectWindowsBlockIsTheCurrentOne) {
  tavrin::BuildTab& t = install(Chart(35, 41));
  t.buildDisplayBlock = true;
  t.buildRecTopLeftXArray = 20;
  t.buildRecTopLeftYArray = 30;
  t.buildBlockCols = 3;
  t.buildBlockRows = 2;
  tavrin::build_add_block(build_tab_at(control.build, control.projectState.tabIndex));
  EXPECT_EQ(repainted(BuildLayer::Completed),
            (Cells{{20, 30}, {21, 30}, {22, 30}, {20, 31}, {21, 31}, {22, 31}}));
}

TEST_F(BuildModel, AddBlockOverPaddingFabricAndQuarters) {
  Chart ch = mixed();
  ch.searched[{3, 2}] = 16;  // a whole stitch: loses its flags
  ch.searched[{6, 2}] = 1;   // quarters: keep theirs
  tavrin::BuildTab& t = install(ch);
  // The 10 x 10 block starts in the margin, so its first three columns and first two rows are
  // padding and must stay unmarked.
  t.buildLastRecTopLeftXArray = t.buildLastRecTopLeftYArray = 0;
  tavrin::build_add_block(build_tab_at(control.build, control.projectState.tabIndex));
  // Columns 3-9 and rows 2-9 of the chart lie in the block; (4, 2) is bare fabric.
  EXPECT_EQ(t.buildProgress, 7 * 8 - 1);
  EXPECT_EQ(completed(4, 2), 0u);
  EXPECT_EQ(completed(5, 2), 1u);
  EXPECT_EQ(completed(7, 2), 1u);
  EXPECT_EQ(completed(1, 1), 0u);
  EXPECT_EQ(searched(3, 2), 0u);
  // This cell is completed as well, yet keeps its flag because it has a quarter of its own; so its
  // searched layer isn't repainted either.
  EXPECT_EQ(searched(6, 2), 1u);
  EXPECT_EQ(repainted(BuildLayer::Searched), (Cells{{3, 2}}));
}

TEST_F(BuildModel, RemoveBlockUncompletesAndKeepsSearchedFlags) {
  Chart ch = mixed();
  // The marks are put on every padded cell, margins and bare fabric included. Progress must still
  // come to 12 * 8 - 1 = 95, as it counts stitches and not raw marks.
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 19; ++x) ch.completed[{x, y}] = 1;
  ch.searched[{3, 2}] = 16;
  tavrin::BuildTab& t = install(ch);
  const double before = t.buildProgress;
  EXPECT_EQ(before, 12 * 8 - 1);
  t.buildLastRecTopLeftXArray = 3;
  t.buildLastRecTopLeftYArray = 2;
  // The block is now 2 x 2 at (3, 2). One of its four cells is bare fabric, so three stitches are
  // uncompleted.
  t.buildBlockCols = t.buildBlockRows = 2;
  tavrin::build_remove_block(build_tab_at(control.build, control.projectState.tabIndex));
  EXPECT_EQ(repainted(BuildLayer::Completed), (Cells{{3, 2}, {3, 3}, {4, 3}}));  // (4, 2) is bare fabric
  EXPECT_EQ(t.buildProgress, before - 3);
  EXPECT_EQ(completed(3, 2), 0u);
  // Column 5 is the first one right of the block and keeps its mark.
  EXPECT_EQ(completed(5, 2), 1u);
  EXPECT_EQ(searched(3, 2), 16u);
  EXPECT_TRUE(repainted(BuildLayer::Searched).empty());
  EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), 2u);
  // Nothing left to remove: still a step.
  tavrin::build_remove_block(build_tab_at(control.build, control.projectState.tabIndex));
  EXPECT_EQ(t.buildProgress, before - 3);
  EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), 3u);
}

}  // namespace
