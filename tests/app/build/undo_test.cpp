// The build undo history: pushes, the cap of 20, stepping back and forth.
#include "build_fixture.hpp"

namespace {

using namespace buildtest;

// Completes cell (k, 0) and records a step, so step k holds k + 1 marks.
void mark_and_push(BuildModel&, tavrin::Controller& c, int k) {
  // Cells are filled along rows 30 wide, which the chart must match: k = 29 is the last cell of
  // row 0, and k = 30 would start row 1.
  tavrin::build_remove_add_completed_stitch(build_tab_at(c.build, c.projectState.tabIndex), true, k % 30,
                                            k / 30);
  // Recorded after the marking, because a step copies the buffers as they are at that moment.
  tavrin::build_add_buffer_to_undo_redo_list(build_tab_at(c.build, c.projectState.tabIndex));
}

// The number of completed cells in a step.
int entry_marks(const tavrin::BuildTab& t, std::size_t entry) {
  const rt::Buffer b = t.listBuildCompressedUndoRedo[entry].buff_completed;
  const auto* p = static_cast<const uint32_t*>(rt::buffer_get_address(b));
  int n = 0;
  // A cell takes four bytes, so the 30 x 2 chart's 240 bytes give 60 cells. Any value but zero
  // counts as completed.
  for (int64_t i = 0; i < rt::buffer_get_size(b) / 4; ++i) n += p[i] != 0;
  return n;
}

TEST_F(BuildModel, HistoryKeepsTwentyStepsWithTheNewestCurrent) {
  // Step k of the pushes holds k marks; the loaded state none.
  for (int pushes : {19, 20, 21, 25}) {
    // A fresh install each round, so the history starts again with the loaded state as its one
    // entry.
    tavrin::BuildTab& t = install(Chart(30, 2));
    for (int i = 0; i < pushes; ++i) mark_and_push(*this, control, i);
    // The loaded state takes one of the 20 places, so 19 pushes already fill the history and the
    // 20th pushes that state out.
    EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), 20u) << pushes;
    EXPECT_EQ(t.buildUndoRedoIndex, 19) << pushes;
    // After 25 pushes there have been 26 states. The six oldest, with 0 to 5 marks, are gone, so
    // the first entry holds 25 - 19 = 6. The index stays on the last entry while the list shifts
    // beneath it.
    EXPECT_EQ(entry_marks(t, 0), std::max(0, pushes - 19)) << pushes;
    EXPECT_EQ(entry_marks(t, 19), pushes) << pushes;
  }
}

TEST_F(BuildModel, APushAfterUndoDropsTheRedoSteps) {
  tavrin::BuildTab& t = install(Chart(30, 2));
  for (int i = 0; i < 11; ++i) mark_and_push(*this, control, i);
  // The loaded state and eleven pushes, with the index at 11. Six undos then bring it to 5, where
  // five cells are marked.
  ASSERT_EQ(t.listBuildCompressedUndoRedo.size(), 12u);
  for (int i = 0; i < 6; ++i)
    tavrin::build_undo_redo_changes(build_tab_at(control.build, control.projectState.tabIndex), false);
  ASSERT_EQ(t.buildUndoRedoIndex, 5);
  EXPECT_EQ(t.buildProgress, 5);
  // A cell that none of the earlier steps marked, so it can only have come from the new step.
  tavrin::build_remove_add_completed_stitch(build_tab_at(control.build, control.projectState.tabIndex), true,
                                            29, 1);
  tavrin::build_add_buffer_to_undo_redo_list(build_tab_at(control.build, control.projectState.tabIndex));
  // Entries 0 to 5 are kept, the six redo steps after them are dropped and the new one is added:
  // 12 - 6 + 1 = 7.
  EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), 7u);
  EXPECT_EQ(t.buildUndoRedoIndex, 6);
  // A redo at the end restores the new step unchanged.
  tavrin::build_undo_redo_changes(build_tab_at(control.build, control.projectState.tabIndex), true);
  EXPECT_EQ(t.buildUndoRedoIndex, 6);
  EXPECT_EQ(t.buildProgress, 6);
  EXPECT_EQ(completed(29, 1), 1u);
}

TEST_F(BuildModel, UndoAndRedoStopAtBothEndsAndRestoreAnyway) {
  tavrin::BuildTab& t = install(Chart(30, 2));
  mark_and_push(*this, control, 0);
  // Marks changed since the step (none recorded) go back to the step's.
  tavrin::build_remove_add_completed_stitch(build_tab_at(control.build, control.projectState.tabIndex), true,
                                            5, 0);
  tavrin::build_undo_redo_changes(build_tab_at(control.build, control.projectState.tabIndex), true);
  // There is no later step to move to, but the current one is loaded again. That is what removes
  // the unrecorded mark at (5, 0) and brings the progress back to 1.
  EXPECT_EQ(t.buildUndoRedoIndex, 1);
  EXPECT_EQ(completed(5, 0), 0u);
  EXPECT_EQ(t.buildProgress, 1);
  tavrin::build_undo_redo_changes(build_tab_at(control.build, control.projectState.tabIndex), false);
  // One undo more than there are steps: the index stops at 0 instead of going below it.
  tavrin::build_undo_redo_changes(build_tab_at(control.build, control.projectState.tabIndex), false);
  EXPECT_EQ(t.buildUndoRedoIndex, 0);
  EXPECT_EQ(t.buildProgress, 0);
  EXPECT_EQ(t.buildTotalStitches, 60);
  // Stepping moves the index and leaves the entries alone; it is a push that shortens the list.
  EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), 2u);
}

TEST_F(BuildModel, UndoBringsBackARemovedBlockAndItsSearchedState) {
  Chart ch(20, 20);
  ch.searched[{15, 15}] = 16;
  tavrin::BuildTab& t = install(ch);
  tavrin::build_add_block(build_tab_at(control.build, control.projectState.tabIndex));
  tavrin::build_remove_block(build_tab_at(control.build, control.projectState.tabIndex));
  EXPECT_EQ(t.buildProgress, 0);
  // Clearing the searched marks records no step. The single undo below therefore goes back past
  // the block's removal to the state with 100 cells completed.
  tavrin::build_clear_searched_stitches(build_tab_at(control.build, control.projectState.tabIndex));
  ASSERT_FALSE(t.buildSymbolsInfoFlash[0]);
  // The layers showing marks are dropped, to be rebuilt from the buffers.
  t.surfBuildCompletedStitch = rt::surface_create(8, 8);
  t.surfBuildSearchedStitch = rt::surface_create(8, 8);
  t.surfBuildSymbolsStitch = rt::surface_create(8, 8);
  t.surfBuildTemplateStitch = rt::surface_create(8, 8);
  tavrin::build_undo_redo_changes(build_tab_at(control.build, control.projectState.tabIndex), false);
  EXPECT_EQ(t.buildProgress, 100);
  EXPECT_EQ(searched(15, 15), 16u);
  // The flag was cleared with the searched marks, so it has to be worked out again from the
  // restored ones.
  EXPECT_TRUE(t.buildSymbolsInfoFlash[0]);
  EXPECT_FALSE(rt::surface_exists(t.surfBuildCompletedStitch));
  EXPECT_FALSE(rt::surface_exists(t.surfBuildSearchedStitch));
  EXPECT_FALSE(rt::surface_exists(t.surfBuildSymbolsStitch));
  // The template shows the chart's colours and not the marks, so an undo has no reason to rebuild
  // it.
  EXPECT_TRUE(rt::surface_exists(t.surfBuildTemplateStitch));
  // The entry stays the history's: restoring it again gives the same marks.
  set_completed(0, 0, 0);
  tavrin::build_undo_redo_changes(build_tab_at(control.build, control.projectState.tabIndex), true);
  tavrin::build_undo_redo_changes(build_tab_at(control.build, control.projectState.tabIndex), false);
  // The live mark was wiped after the first restore. If the live buffer were the entry's own, the
  // entry would have lost the mark too.
  EXPECT_EQ(completed(0, 0), 1u);
}

TEST_F(BuildModel, AStepOfAnotherSizeIsRefused) {
  tavrin::BuildTab& t = install(Chart(4, 4));
  mark_and_push(*this, control, 0);
  // Nine cells of four bytes, where the 4 x 4 chart needs sixteen.
  t.listBuildCompressedUndoRedo[0].buff_completed = rt::buffer_create(4 * 9, rt::buffer_fixed, 1);
  const rt::Buffer before = t.buffBuildCompletedStitch;
  tavrin::build_undo_redo_changes(build_tab_at(control.build, control.projectState.tabIndex), false);
  // A refusal changes nothing: the index stays on the current step, the live buffer is the same
  // one as before, and one debug message is left.
  EXPECT_EQ(t.buildUndoRedoIndex, 1);
  EXPECT_EQ(t.buffBuildCompletedStitch.get(), before);
  EXPECT_EQ(debug.size(), 1u);
}

TEST_F(BuildModel, APushThatCannotCopyLeavesTheHistory) {
  tavrin::BuildTab& t = install(Chart(4, 4));
  mark_and_push(*this, control, 0);
  // Leaves a redo step above the index. A push that dropped the redo steps before finding that it
  // cannot copy would show up as a shorter list.
  tavrin::build_undo_redo_changes(build_tab_at(control.build, control.projectState.tabIndex), false);
  t.buffBuildSearchedStitch.reset();
  EXPECT_FALSE(tavrin::build_push_undo_step(t));
  EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), 2u);
  EXPECT_EQ(t.buildUndoRedoIndex, 0);
}

}  // namespace
