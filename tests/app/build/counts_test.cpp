// Progress, the per-symbol searched state and the colour totals.
#include "build_fixture.hpp"

#include "rt/ds.hpp"

namespace {

using namespace buildtest;

TEST_F(BuildModel, InstallClearsMarksOfBareCellsAndCountsTheRest) {
  Chart ch(6, 4, 1, 1, 1, 1);
  ch.cell(0, 0) = 0;  // bare fabric, marked in the file
  ch.cell(1, 0) = 0;  // quarter only, completed
  ch.quarters(1, 0, {0, 0, 0, opaque(kB)});
  ch.quarters(2, 0, {0, opaque(kB), opaque(kC), 0});  // full stitch with two quarters
  ch.completed[{1, 1}] = ch.searched[{1, 1}] = 1;
  ch.completed[{2, 1}] = 1;
  ch.completed[{3, 1}] = 1;
  ch.completed[{0, 0}] = ch.searched[{0, 0}] = 1;  // padding
  tavrin::BuildTab& t = install(ch);
  EXPECT_EQ(completed(1, 1), 0u);
  EXPECT_EQ(searched(1, 1), 0u);
  EXPECT_EQ(completed(0, 0), 0u);
  EXPECT_EQ(searched(0, 0), 0u);
  EXPECT_EQ(t.buildTotalStitches, 6 * 4 - 1);
  EXPECT_EQ(t.buildProgress, 2);
}

TEST_F(BuildModel, AllFabricCountsNothing) {
  Chart ch(3, 3);
  for (uint32_t& p : ch.main) p = 0x00FFFFFF;
  tavrin::BuildTab& t = install(ch);
  EXPECT_EQ(t.buildTotalStitches, 0);
  EXPECT_EQ(t.buildProgress, 0);
}

// A cell of symbol A (0) whose only searched mark is on its quarter of B (1).
TEST_F(BuildModel, SearchedStateOfAQuarterOfAnotherColour) {
  Chart ch(4, 4);
  ch.quarters(2, 2, {0, 0, 0, opaque(kB)});
  ch.searched[{2, 2}] = 8;
  tavrin::BuildTab& t = install(ch);
  EXPECT_EQ(t.buildSymbolsInfoFlash, (std::vector<bool>{true, false, false, false}));  // its own symbol only
  tavrin::build_calculate_new_searched_stitches(build_tab_at(control.build, control.projectState.tabIndex),
                                                1);
  EXPECT_TRUE(t.buildSymbolsInfoFlash[1]);
  t.buildSymbolsInfoFlash[0] = false;
  tavrin::build_calculate_new_searched_stitches(build_tab_at(control.build, control.projectState.tabIndex),
                                                0);  // A shows in the empty quarters
  EXPECT_TRUE(t.buildSymbolsInfoFlash[0]);
  tavrin::build_calculate_new_searched_stitches(build_tab_at(control.build, control.projectState.tabIndex),
                                                2);
  EXPECT_EQ(t.buildSymbolsInfoFlash, (std::vector<bool>{true, true, false, false}));
}

TEST_F(BuildModel, SearchedMarkOnPaddingIsSkipped) {
  Chart ch(4, 4, 1, 0, 0, 0);
  tavrin::BuildTab& t = install(ch);
  set_searched(0, 0, 16);
  tavrin::build_calculate_prior_searched_stitches(build_tab_at(control.build, control.projectState.tabIndex));
  EXPECT_EQ(t.buildSymbolsInfoFlash, (std::vector<bool>(4, false)));
}

double count_of(const tavrin::BuildTab& t, uint32_t colour) {
  return rt::as_number(rt::ds_map_find_value(t.mapBuildColorsToTotalCounts, static_cast<double>(colour)));
}
double index_of(const tavrin::BuildTab& t, uint32_t colour) {
  return rt::as_number(rt::ds_map_find_value(t.mapBuildColorsToIndices, static_cast<double>(colour)));
}

TEST_F(BuildModel, ColourTotalsOverTheThreeLayers) {
  constexpr uint32_t kE = 0x345678, kF = 0x00AA00;  // colours without a symbol
  Chart ch(10, 10);
  for (uint32_t& p : ch.main) p = 0x00FFFFFF;  // fabric with colour bits
  for (int i = 0; i < 10; ++i) ch.main[i] = opaque(kA);
  ch.main[10] = ch.main[11] = opaque(kB);
  ch.main[12] = 0x01000000 | kB;  // alpha 1 counts
  for (int i = 0; i < 3; ++i) ch.part[i] = opaque(kA);
  for (int i = 3; i < 10; ++i) ch.part[i] = opaque(kB);
  for (int i = 10; i < 16; ++i) ch.part[i] = opaque(kE);
  ch.part[20] = 0xFE000000 | kC;  // alpha 254 adds nothing
  for (int i = 0; i < 40; ++i) ch.back[i] = opaque(kF);
  tavrin::BuildTab& t = install(ch);
  struct Case {
    uint32_t colour;
    double index, count;
  } cases[] = {
      {kA, 0, 10},              // 10 + 0.75
      {kB, 1, 4},               // 3 + 1.75
      {kC, 2, 0},               // a symbol's colour without pixels
      {kD, 3, 0},  {kE, 4, 2},  // 1 + 5 quarters
      {kF, 5, 3},               // 1 + 39 sixteenths
  };
  EXPECT_EQ(rt::ds_map_size(t.mapBuildColorsToIndices), 6);
  for (const Case& k : cases) {
    EXPECT_EQ(index_of(t, k.colour), k.index) << std::hex << k.colour;
    EXPECT_EQ(count_of(t, k.colour), k.count) << std::hex << k.colour;
  }
  EXPECT_FALSE(rt::ds_map_exists(t.mapBuildColorsToIndices, static_cast<double>(0xFFFFFF)));  // fabric
}

TEST_F(BuildModel, ColourTotalsTakeAMissingOrShortLayerAsEmpty) {
  Chart ch(4, 4);
  ch.quarters(0, 0, {opaque(kB), 0, 0, 0});
  ch.hasBack = false;
  tavrin::BuildTab& t = install(ch);
  EXPECT_EQ(count_of(t, kB), 1);
  const int64_t maps = rt::ds_map_count();
  t.buildPartialStitchWidth = 6;  // not 2 w
  tavrin::build_map_colors_to_indices_and_totals(build_tab_at(control.build, control.projectState.tabIndex));
  EXPECT_EQ(count_of(t, kB), 0);
  EXPECT_EQ(count_of(t, kA), 16);
  EXPECT_EQ(rt::ds_map_count(), maps);  // the old maps are freed
}

// Lone pixels at the ends of runs of transparent ones and in the short tail
// of a layer count as any other.
TEST_F(BuildModel, ColourTotalsCountLonePixelsAnywhereInALayer) {
  Chart ch(5, 3);  // 15 main pixels: a run of eight, then seven
  for (uint32_t& p : ch.main) p = 0;
  for (int i : {7, 8, 14}) ch.main[i] = opaque(kA);
  ch.part.back() = opaque(kA);
  for (int i = 0; i < 15; ++i) ch.back[ch.back.size() - 1 - i] = opaque(kB);
  tavrin::BuildTab& t = install(ch);
  EXPECT_EQ(count_of(t, kA), 3);  // 3 + 1/4
  EXPECT_EQ(count_of(t, kB), 1);  // the first pixel counts 1, then 14 sixteenths
}

}  // namespace
