// Closing a build tab frees all it holds.
#include "build_fixture.hpp"

#include "shell/tab_slot.hpp"

#include "rt/ds.hpp"
#include "rt/gfx_surface.hpp"

namespace {

using namespace buildtest;

TEST_F(BuildModel, ClosingATabFreesEverythingItHeld) {
  // The counts are taken before the tab is installed, so the end state is compared with a program
  // that never had it.
  const int64_t buffers = rt::buffer_count(), maps = rt::ds_map_count(), lists = rt::ds_list_count(),
                surfaces = rt::surface_count();
  Chart ch(25, 25);
  ch.quarters(3, 3, {opaque(kB), 0, 0, 0});
  tavrin::BuildTab& t = install(ch);
  tavrin::build_add_block(build_tab_at(control.build, control.projectState.tabIndex));
  tavrin::build_remove_add_searched_stitch(build_tab_at(control.build, control.projectState.tabIndex), 0, 0);
  // Padding replaces the mark buffers and the undo steps, and the block and undo after it work on
  // the new ones. A leak of either generation would show in the totals.
  tavrin::toggle_build_padding(control);
  tavrin::build_add_block(build_tab_at(control.build, control.projectState.tabIndex));
  tavrin::build_undo_redo_changes(build_tab_at(control.build, control.projectState.tabIndex), false);
  t.surfBuildCompletedStitch = rt::surface_create(8, 8);
  t.buffBuildBackStitchSegments = rt::buffer_create(20, rt::buffer_fixed, 1);
  t.buffBuildTemplateStitch = rt::buffer_create(20, rt::buffer_fixed, 1);
  control.exports[0].surfDmcLedgerStitch[0] = rt::surface_create(8, 8);  // its legend page
  // Without this growth the equal counts at the end would prove nothing.
  ASSERT_GT(rt::buffer_count(), buffers);
  ASSERT_GT(rt::ds_map_count(), maps);
  // The legend page belongs to the export record, not to the tab itself, and must be freed with
  // the slot too.
  tavrin::release_tab_slot(control, 0);
  EXPECT_EQ(rt::buffer_count(), buffers);
  EXPECT_EQ(rt::ds_map_count(), maps);
  EXPECT_EQ(rt::ds_list_count(), lists);
  EXPECT_EQ(rt::surface_count(), surfaces);
}

}  // namespace
