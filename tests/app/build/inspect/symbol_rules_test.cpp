// The per-call rules: layer scale, hover symbol, searched-mark opacity,
// corner marks, quarter symbols and info texts.
#include "build/cell_queries.hpp"
#include "build/tab/symbol_rules.hpp"

#include "app/build/build_fixture.hpp"

namespace {

using namespace buildtest;
using tavrin::SymbolDraw;

// The rows follow one pattern: L is the size capped at 16, k is 2 at size 32 and 1 below it, and d
// is size / 2 - k. Size 8 gives 4 - 1 = 3 and size 32 gives 16 - 2 = 14. The full entry equals
// sigma and the quarter entry is one less. In the last row k stays exactly 2 while d follows the
// raw size: 16.0000045 - 2 = 14.0000045.
TEST(BuildSymbolRules, LayerScaleOfEveryZoomStep) {
  struct Row {
    double size, val, L;
    int sigma;
    double k, d;
    int full, quarter;
  };
  for (const Row& r : {Row{2, 1, 2, 1, 1, 0, 1, 0}, Row{4, 2, 4, 2, 1, 1, 2, 1}, Row{8, 3, 8, 3, 1, 3, 3, 2},
                       Row{16, 4, 16, 4, 1, 7, 4, 3}, Row{32, 5, 16, 4, 2, 14, 4, 3},
                       Row{32.000009, 5, 16, 4, 2, 14.0000045, 4, 3}}) {
    const tavrin::BuildLayerScale s = tavrin::build_layer_scale(r.size, r.val);
    EXPECT_DOUBLE_EQ(s.L, r.L) << r.size;
    EXPECT_EQ(s.sigma, r.sigma) << r.size;
    EXPECT_DOUBLE_EQ(s.k, r.k) << r.size;
    EXPECT_NEAR(s.d, r.d, 1e-9) << r.size;
    EXPECT_EQ(s.full_entry(), r.full) << r.size;
    EXPECT_EQ(s.quarter_entry(), r.quarter) << r.size;
  }
  // The row at 32.000009 still scales as 32, but a size short by 0.0001 must not, so the tolerance
  // has to stay below that.
  EXPECT_FALSE(tavrin::build_cell_size_is_32(31.9999));
}

// The expected offsets are (4k + column * d, 3k + row * d), with k and d from the layer scale. At
// size 16, d is 7, so the right column sits at 4 + 7 = 11 and the lower row at 3 + 7 = 10. At size
// 32 all parts double. At size 2, d is 0 and the four quarters share one place.
TEST(BuildSymbolRules, HoverOffsetsPerQuarter) {
  struct Row {
    double size, val;
    std::array<std::array<double, 2>, 4> at;  // TL, TR, BL, BR
  };
  for (const Row& r : {Row{2, 1, {{{4, 3}, {4, 3}, {4, 3}, {4, 3}}}}, Row{4, 2, {{{4, 3}, {5, 3}, {4, 4}, {5, 4}}}},
                       Row{8, 3, {{{4, 3}, {7, 3}, {4, 6}, {7, 6}}}},
                       Row{16, 4, {{{4, 3}, {11, 3}, {4, 10}, {11, 10}}}},
                       Row{32, 5, {{{8, 6}, {22, 6}, {8, 20}, {22, 20}}}}}) {
    const tavrin::BuildLayerScale s = tavrin::build_layer_scale(r.size, r.val);
    for (int q = 0; q < 4; ++q) {
      // The quarter index splits into column q % 2 and row q / 2, so q = 2 is column 0, row 1, the
      // bottom left.
      const tavrin::SymbolOffset o = tavrin::build_hover_symbol_offset(s, q % 2, q / 2);
      EXPECT_DOUBLE_EQ(o.x, r.at[static_cast<std::size_t>(q)][0]) << r.size << " q" << q;
      EXPECT_DOUBLE_EQ(o.y, r.at[static_cast<std::size_t>(q)][1]) << r.size << " q" << q;
    }
  }
}

// Opacity is 0.5 + 0.5 * sin(phase) with the phase in degrees: 90 gives 1 and 270 gives 0. The
// call reads the phase first and then adds 1, without wrapping, so 360 becomes 361.
TEST(BuildSymbolRules, SearchedAlphaPulsesWithThePhaseBeforeTheStep) {
  struct Row {
    double phase, alpha;
  };
  for (const Row& r : {Row{0, 0.5}, Row{90, 1}, Row{180, 0.5}, Row{270, 0}, Row{360, 0.5}, Row{450, 1}}) {
    // The function advances its argument in place, so it gets a copy and the row keeps the
    // starting value for the comparison.
    double phase = r.phase;
    EXPECT_DOUBLE_EQ(tavrin::build_searched_alpha(true, phase), r.alpha) << r.phase;
    EXPECT_DOUBLE_EQ(phase, r.phase + 1);
  }
  double phase = 37;
  // A cell that isn't searched is drawn opaque and must leave the phase alone, or the pulse would
  // run faster with more cells on screen.
  EXPECT_EQ(tavrin::build_searched_alpha(false, phase), 1.0);
  EXPECT_EQ(phase, 37);
  // One shared phase: two tabs' calls in turn keep advancing it.
  double shared = 89;
  // This call reads 89 and leaves 90, which is why the next one returns the peak of 1.
  tavrin::build_searched_alpha(true, shared);  // first tab
  EXPECT_DOUBLE_EQ(tavrin::build_searched_alpha(true, shared), 1);  // second tab reads 90
}

// The first mark sits 15 pixels inside the view's top left: 100 + 15 = 115, 200 + 15 = 215. With
// the grid on at size 4, and neither notes nor ledger, the inset grows to 50. Notes send it to the
// bottom left, 200 + 600 - 15 = 785, with the vertical scale negated. The second mark stays at the
// bottom right throughout.
TEST(BuildSymbolRules, CornerMarks) {
  struct Row {
    bool notes, ledger, grid;
    double size, x1, y1, yscale;
  };
  // View 1's camera at (100, 200), 800 x 600.
  for (const Row& r : {Row{false, false, true, 4, 150, 250, 0.25}, Row{false, false, true, 2, 115, 215, 0.25},
                       Row{false, false, false, 16, 115, 215, 0.25}, Row{false, true, true, 16, 115, 215, 0.25},
                       Row{true, false, true, 16, 115, 785, -0.25}, Row{true, true, false, 2, 115, 785, -0.25}}) {
    const tavrin::CornerMarks m = tavrin::build_corner_marks(r.notes, r.ledger, r.grid, r.size, 100, 200, 800, 600);
    EXPECT_DOUBLE_EQ(m.x1, r.x1) << r.notes << r.ledger << r.grid << r.size;
    EXPECT_DOUBLE_EQ(m.y1, r.y1) << r.notes << r.ledger << r.grid << r.size;
    EXPECT_DOUBLE_EQ(m.yscale1, r.yscale) << r.notes << r.ledger << r.grid << r.size;
    EXPECT_DOUBLE_EQ(m.x2, 885);
    EXPECT_DOUBLE_EQ(m.y2, 785);
  }
}

TEST_F(BuildModel, HoverSymbolsAndQuarterSymbols) {
  // (0, 0) a whole A with a top-left B quarter; (1, 0) only a TL and BR
  // quarter of B; (2, 0) four equal C quarters and no full stitch; (3, 0)
  // bare fabric; the margin is padding.
  Chart ch(4, 1, 1, 1, 0, 0);
  ch.quarters(0, 0, {opaque(kB), 0, 0, 0});
  ch.cell(1, 0) = 0;
  ch.quarters(1, 0, {opaque(kB), 0, 0, opaque(kB)});
  ch.cell(2, 0) = 0;
  ch.quarters(2, 0, {opaque(kC), opaque(kC), opaque(kC), opaque(kC)});
  ch.cell(3, 0) = 0;
  tavrin::BuildTab& t = install(ch);
  const auto s16 = tavrin::build_layer_scale(16, 4), s32 = tavrin::build_layer_scale(32, 5);

  // The stitch info is asked for in chart coordinates, while the hover draws below take padded
  // ones, so chart cell (0, 0) is (1, 1) there.
  auto info = tavrin::build_get_partial_stitch_info(t, 0, 0, 0, kA);
  ASSERT_TRUE(info);
  // Quarters without a colour of their own take the full stitch's symbol, here 0. Where there is
  // no full stitch, as in the next cell, they read -1 and are not drawn.
  EXPECT_EQ(tavrin::build_quarter_symbols(*info), (std::array<int, 4>{1, 0, 0, 0}));
  // The first number is the scale's quarter entry, 3, then come the symbol, the position and the
  // factor k. The top right lands at 100 + 22 = 122, 200 + 6 = 206.
  EXPECT_EQ(tavrin::build_hover_symbol_draws(t, s32, 1, 1, 100, 200),
            (std::vector<SymbolDraw>{{3, 1, 108, 206, 2}, {3, 0, 122, 206, 2}, {3, 0, 108, 220, 2},
                                     {3, 0, 122, 220, 2}}));
  info = tavrin::build_get_partial_stitch_info(t, 1, 0, 1, kB);
  ASSERT_TRUE(info);
  EXPECT_EQ(tavrin::build_quarter_symbols(*info), (std::array<int, 4>{1, -1, -1, 1}));
  EXPECT_EQ(tavrin::build_hover_symbol_draws(t, s16, 2, 1, 0, 0),
            (std::vector<SymbolDraw>{{3, 1, 4, 3, 1}, {3, 1, 11, 10, 1}}));
  // Four equal quarters count as a whole stitch.
  EXPECT_EQ(tavrin::build_hover_symbol_draws(t, s16, 3, 1, 0, 0), (std::vector<SymbolDraw>{{4, 2, 4, 3, 1}}));
  for (auto [c, r] : {std::pair{4, 1}, std::pair{0, 0}, std::pair{0, 1}, std::pair{5, 1}, std::pair{-1, 1},
                      std::pair{1, 2}})
    EXPECT_TRUE(tavrin::build_hover_symbol_draws(t, s16, c, r, 0, 0).empty()) << c << "," << r;
}

// The number on screen is the symbol plus 1, and the quarter index 3 adds the prefix BR. Symbol -1
// stands for bare fabric.
TEST_F(BuildModel, InfoBoxTexts) {
  Chart ch(2, 1);
  tavrin::BuildTab& t = install(ch);
  using L = tavrin::InfoLines;
  EXPECT_EQ(tavrin::build_cell_info_lines(t, -1), (L{"Aida", "DMC N/A"}));
  EXPECT_EQ(tavrin::build_cell_info_lines(t, 0), (L{"1.) thread0", "DMC DMC0"}));
  EXPECT_EQ(tavrin::build_quarter_info_lines(t, 3, 2), (L{"BR: 3.) thread2", "DMC DMC2"}));
  // A record named "Aida" reads as the fabric whatever its symbol.
  t.mapBuildColorInfo[kB].descr = "Aida";
  EXPECT_EQ(tavrin::build_cell_info_lines(t, 1), (L{"Aida", "DMC N/A"}));
  // A symbol past the table, or a colour without a record, shows no box.
  t.mapBuildColorInfo.erase(kC);
  EXPECT_FALSE(tavrin::build_cell_info_lines(t, 2));
  EXPECT_FALSE(tavrin::build_quarter_info_lines(t, 0, 2));
  EXPECT_FALSE(tavrin::build_cell_info_lines(t, 40));
  // Symbol 9 counts from 1 on screen.
  t.buildSymbolsToColors.resize(10, kD);
  EXPECT_EQ(tavrin::build_cell_info_lines(t, 9), (L{"10.) thread3", "DMC DMC3"}));
}

}  // namespace
