// Cell queries on a padded chart: margins, fabric, quarter stitches.
#include "build_fixture.hpp"

namespace {

using namespace buildtest;
using tavrin::build_get_partial_stitch_info;
using tavrin::build_is_main_stitch_transparent;
using tavrin::build_is_main_stitch_transparent_without_partial_stitches;

// 12 x 8 inside margins 3, 2, 4, 1 (19 x 11): chart cell (ux, 0) is padded (ux + 3, 2).
Chart quarter_kinds() {
  // Cells not set below stay opaque A without quarters, so they are plain full stitches in every
  // test that installs this chart.
  Chart ch(12, 8, 3, 2, 4, 1);
  ch.quarters(0, 0, {0, opaque(kB), 0, 0});  // full stitch A, top-right quarter B
  // Alpha alone decides: the colour bits are not zero, yet both fabric tests expect bare fabric
  // here.
  ch.cell(1, 0) = 0x00123456;                // fabric with colour bits
  ch.cell(2, 0) = 0x01000000 | kA;           // alpha 1: a full stitch
  ch.cell(3, 0) = 0;                         // fabric, bottom-right quarter only
  ch.quarters(3, 0, {0, 0, 0, opaque(kC)});
  ch.cell(4, 0) = 0;  // fabric, four equal quarters
  ch.quarters(4, 0, {opaque(kC), opaque(kC), opaque(kC), opaque(kC)});
  ch.cell(5, 0) = 0;  // fabric, top-right quarter only
  ch.quarters(5, 0, {0, opaque(kB), 0, 0});
  return ch;
}

// The two queries differ on a cell whose only stitch is a lone quarter: (6, 2) is transparent
// because its main stitch is missing, but not bare because a quarter is there. Four equal quarters
// at (7, 2) pass for a main stitch, although the chart's main word is 0.
TEST_F(BuildModel, FabricTestsTellPaddingFabricAndStitches) {
  tavrin::BuildTab& t = install(quarter_kinds());
  struct Case {
    int x, y;
    bool transparent, bare;
  } cases[] = {
      {0, 5, true, true},   {2, 5, true, true},  {10, 0, true, true},
      {10, 1, true, true},                                              // left, top margins
      {15, 5, true, true},  {18, 5, true, true}, {10, 10, true, true},  // right, bottom
      {-1, 5, true, true},  {19, 5, true, true}, {5, 11, true, true},   // outside the grid
      {3, 2, false, false},                                             // full + quarter
      {4, 2, true, true},                                               // alpha 0, colour bits
      {5, 2, false, false},                                             // alpha 1
      {6, 2, true, false},                                              // bottom-right only
      {7, 2, false, false},                                             // equal quarters
      {8, 2, true, false},                                              // quarter on fabric
  };
  for (const Case& k : cases) {
    EXPECT_EQ(build_is_main_stitch_transparent(t, k.x, k.y), k.transparent) << k.x << "," << k.y;
    EXPECT_EQ(build_is_main_stitch_transparent_without_partial_stitches(t, k.x, k.y), k.bare)
        << k.x << "," << k.y;
  }
}

// Coordinates here are chart cells without margins, and the last two arguments are the symbol and
// colour of the cell itself. A quarter without a stitch of its own takes these: in cell (0, 0) the
// top right gives B and symbol 1, the other three A and symbol 0.
TEST_F(BuildModel, QuarterBreakdownFillsEmptyQuartersFromTheCell) {
  tavrin::BuildTab& t = install(quarter_kinds());
  const auto onStitch = build_get_partial_stitch_info(t, 0, 0, 0, kA);
  ASSERT_TRUE(onStitch);
  // This quarter lies on fabric, so the A passed in must not make the other three quarters count
  // as stitched.
  const auto onFabric = build_get_partial_stitch_info(t, 5, 0, 0, kA);
  ASSERT_TRUE(onFabric);
  for (int q = 0; q < 4; ++q) {
    const bool own = q == tavrin::PartialStitchInfo::kTopRight;
    EXPECT_EQ(onStitch->q[q].col, own ? kB : kA) << q;
    EXPECT_EQ(onStitch->q[q].index, own ? 1 : 0) << q;
    EXPECT_TRUE(onStitch->q[q].stitched) << q;
    EXPECT_EQ(onFabric->q[q].stitched, own) << q;
  }
  // No breakdown: no quarter stitch, the same quarter everywhere, outside the chart.
  EXPECT_FALSE(build_get_partial_stitch_info(t, 1, 0, 0, kA));
  EXPECT_FALSE(build_get_partial_stitch_info(t, 4, 0, 2, kC));
  // Column 12 is one past the 12 chart columns but still inside the 19 padded ones, so a bound
  // taken from the padded grid would fail here.
  EXPECT_FALSE(build_get_partial_stitch_info(t, 12, 0, 0, kA));
  EXPECT_FALSE(build_get_partial_stitch_info(t, -1, 0, 0, kA));
}

TEST_F(BuildModel, EqualQuartersAreAWholeStitchOfTheirColour) {
  tavrin::BuildTab& t = install(quarter_kinds());
  EXPECT_EQ(t.symbol_at(7, 2), 2);
  // That is 95: the cells with a single quarter on fabric, (6, 2) and (8, 2), count as one stitch
  // each.
  EXPECT_EQ(t.buildTotalStitches, 12 * 8 - 1);  // only the bare fabric cell (4, 2) is not counted
}

TEST_F(BuildModel, ColourInfoOfASymbol) {
  tavrin::BuildTab& t = install(Chart(2, 2));
  const auto* aida = tavrin::build_get_color_info_from_symbol(t, -1);
  ASSERT_NE(aida, nullptr);
  EXPECT_EQ(aida->descr, "Aida");
  EXPECT_EQ(aida->dmc, "N/A");
  const auto* b = tavrin::build_get_color_info_from_symbol(t, 1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->descr, "thread1");
  // Four colours give symbols 0 to 3, so 4 is the first past the end.
  EXPECT_EQ(tavrin::build_get_color_info_from_symbol(t, 4), nullptr);
  EXPECT_EQ(tavrin::build_get_color_info_from_symbol(t, -2), nullptr);
}

// Each case breaks one agreement between the tab's data and its 3 x 3 grid, such as 8 bytes of
// searched marks where nine 4-byte cells need 36. Both calls must then leave progress and history
// alone.
TEST_F(BuildModel, StateOutOfLineIsRefusedWithADebugLine) {
  struct Case {
    const char* name;
    void (*spoil)(tavrin::BuildTab&);
  } cases[] = {
      {"symbol past the table, as installed",
       [](tavrin::BuildTab& t) {
         t.symbol_at(1, 1) = 9;
         t.buildCellKinds.clear();
       }},
      {"short searched buffer", [](tavrin::BuildTab& t) { rt::buffer_resize(t.buffBuildSearchedStitch, 8); }},
      {"symbol table of another size", [](tavrin::BuildTab& t) { t.buildSymbols.pop_back(); }},
      {"margins past the grid", [](tavrin::BuildTab& t) { t.buildPadLeft = 5; }},
  };
  for (const Case& k : cases) {
    tavrin::BuildTab& t = install(Chart(3, 3));
    k.spoil(t);
    debug.clear();
    const double progress = t.buildProgress;
    tavrin::build_add_block(build_tab_at(control.build, control.projectState.tabIndex));
    tavrin::build_calculate_progress(build_tab_at(control.build, control.projectState.tabIndex));
    EXPECT_EQ(t.buildProgress, progress) << k.name;
    // Installing leaves one history entry, so a size of 1 means the refused block recorded no
    // step.
    EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), 1u) << k.name;
    EXPECT_FALSE(debug.empty()) << k.name;
  }
}

}  // namespace
