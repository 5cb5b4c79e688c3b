// The colour list: which symbols it shows and in which order, its rows, its
// hover and the marking a row press makes over the whole chart.
#include "build/tab/colour_list/model.hpp"
#include "inspect_fixture.hpp"

namespace {

using namespace buildtest;
using V = std::vector<int>;

TEST_F(BuildModel, ColourListOrderAndModes) {
  // 20 x 10 of bare fabric; block (0, 0) holds a whole C with a top-left D
  // quarter; block (10, 0) a cell with a B quarter and no whole stitch, and an
  // A in its last cell. The block lists its threads as met, quarters in
  // order.
  Chart ch(20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) ch.cell(x, y) = 0;
  ch.cell(5, 5) = opaque(kC);
  ch.quarters(5, 5, {opaque(kD), 0, 0, 0});
  ch.quarters(12, 3, {opaque(kB), 0, 0, 0});
  ch.cell(19, 9) = opaque(kA);
  tavrin::BuildTab& t = install(ch);
  EXPECT_EQ(tavrin::build_colour_list_symbols(t), (V{0, 1, 2, 3}));
  t.buildToggleAllLocalColors = true;
  struct Row {
    double bx, by;
    V symbols;
  };
  for (const Row& r : {Row{0, 0, {3, 2}}, Row{10, 0, {1, 0}}, Row{15, 5, {0}}, Row{-1, -1, {}}, Row{0, -1, {}}}) {
    t.buildLastRecTopLeftXArray = r.bx;
    t.buildLastRecTopLeftYArray = r.by;
    EXPECT_EQ(tavrin::build_colour_list_symbols(t), r.symbols) << r.bx << "," << r.by;
  }

  // Sorting through the settings.
  t.buildToggleAllLocalColors = false;
  struct Sort {
    int key;
    bool descending;
    V list;
  };
  for (const Sort& s : {Sort{0, false, {0, 1, 2, 3}}, Sort{0, true, {3, 2, 1, 0}},
                        // Hues: A red 0, D grey 0, B green 85, C blue 170; the
                        // two zero keys keep the pool's tie order.
                        Sort{2, false, {0, 3, 1, 2}}, Sort{2, true, {2, 1, 0, 3}}}) {
    control.settings.settingsCycleSortByIndexColorsStitchCount = s.key;
    control.settings.settingsToggleSortByAscendingDescending = s.descending;
    tavrin::build_rebuild_colour_list(control.buildState, control.settings, t);
    EXPECT_EQ(control.buildState.listColors, s.list) << s.key << s.descending;
    EXPECT_TRUE(control.buildState.priSortSymbols.empty());
  }
}

TEST(ColourListSort, TiesComeOutFirstThenFromTheBack) {
  for (bool descending : {false, true}) {
    std::vector<tavrin::BuildState::SortEntry> pool{{0, 7}, {1, 7}, {2, 7}, {3, 7}, {4, 7}};
    V out;
    tavrin::build_extract_sorted(pool, descending, out);
    EXPECT_EQ(out, (V{0, 4, 3, 2, 1})) << descending;
  }
  std::vector<tavrin::BuildState::SortEntry> pool{{0, 3}, {1, 1}, {2, 2}, {3, 1}};
  V out;
  tavrin::build_extract_sorted(pool, false, out);
  EXPECT_EQ(out, (V{1, 3, 2, 0}));
}

TEST(ColourListSort, HueKeys) {
  struct Row {
    uint32_t colour;
    double key;
  };
  for (const Row& r : {Row{0x000000, 0}, Row{0xFFFFFF, 0}, Row{0x808080, 0}, Row{0x0000FF, 0}, Row{0x000080, 0},
                       Row{0x00FF00, 85}, Row{0xFF0000, 170}, Row{0x00FFFF, 42.5}})
    EXPECT_NEAR(tavrin::build_hue_key(r.colour), r.key, 1e-9) << std::hex << r.colour;
  // A red with a little more blue than green sits at the top of the scale.
  const double k = tavrin::build_hue_key(0x0A00FF);
  EXPECT_GT(k, 250);
  EXPECT_LE(k, 255);
}

TEST_F(BuildModel, StitchCountKeyIsTheChartTotal) {
  Chart ch(10, 2);
  for (int x = 0; x < 3; ++x) ch.cell(x, 0) = opaque(kB);
  ch.cell(5, 1) = opaque(kC);
  tavrin::BuildTab& t = install(ch);
  EXPECT_EQ(tavrin::build_symbol_total(t, 0), 16);
  EXPECT_EQ(tavrin::build_symbol_total(t, 1), 3);
  EXPECT_EQ(tavrin::build_symbol_total(t, 3), 0);   // a colour of the chart's table never used
  EXPECT_EQ(tavrin::build_symbol_total(t, 9), 0);   // no such symbol
  control.settings.settingsCycleSortByIndexColorsStitchCount = 1;
  control.settings.settingsToggleSortByAscendingDescending = true;
  tavrin::build_rebuild_colour_list(control.buildState, control.settings, t);
  EXPECT_EQ(control.buildState.listColors, (V{0, 1, 2, 3}));
  control.settings.settingsToggleSortByAscendingDescending = false;
  tavrin::build_rebuild_colour_list(control.buildState, control.settings, t);
  EXPECT_EQ(control.buildState.listColors, (V{3, 2, 1, 0}));
}

class ColourListPane : public InspectTest {
 protected:
  void SetUp() override {
    InspectTest::SetUp();
    rt::view_set_visible(tavrin::kViewLeftPane, true);
    tavrin::program().cursorInWindow = 2;
  }
  // Texts drawn in the pane.
  static std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& d : drawn("draw_text_colour")) out.push_back(d.text);
    return out;
  }
  // The pointer over row i of the list.
  static void over_row(int i, double dy = 37) { move(150, 124 + 75 * i + dy); }
};

TEST_F(ColourListPane, RowsShowSymbolNumbersAndChartTotals) {
  Chart ch(20, 10);
  for (int x = 0; x < 4; ++x) ch.cell(x, 0) = opaque(kB);
  ch.cell(15, 0) = opaque(kB);
  ch.cell(0, 1) = opaque(kD);
  tavrin::BuildTab& t = install(ch);
  control.settings.settingsCycleSortByIndexColorsStitchCount = 0;
  control.settings.settingsToggleSortByAscendingDescending = true;
  frame(tavrin::kViewLeftPane);
  const std::vector<std::string> all = texts();
  const std::vector<std::string> want{"4", "thread3", "DMC DMC3 (x 1)", "3", "thread2", "DMC DMC2 (x 0)",
                                      "2", "thread1", "DMC DMC1 (x 5)", "1", "thread0", "DMC DMC0 (x 194)"};
  EXPECT_EQ(all, want);
  // Block mode lists the block's threads with their chart-wide totals.
  t.buildToggleAllLocalColors = true;
  t.buildLastRecTopLeftXArray = t.buildLastRecTopLeftYArray = 0;
  frame(tavrin::kViewLeftPane);
  EXPECT_EQ(texts(), (std::vector<std::string>{"4", "thread3", "DMC DMC3 (x 1)", "2", "thread1", "DMC DMC1 (x 5)", "1",
                                               "thread0", "DMC DMC0 (x 194)"}));
  // The swatch carries the thread colour.
  const auto swatches = drawn("draw_roundrect_colour_ext");
  ASSERT_EQ(swatches.size(), 3u);
  EXPECT_EQ(swatches[0].args[6], kD);
}

TEST_F(ColourListPane, APressMarksAndUnmarksTheRowsThreadOverTheChart) {
  // (1, 0) a whole A with a top-left B quarter; (4, 0) a completed B.
  Chart ch(6, 2);
  ch.quarters(1, 0, {opaque(kB), 0, 0, 0});
  ch.cell(3, 0) = opaque(kB);
  ch.cell(4, 0) = opaque(kB);
  ch.completed[{4, 0}] = 1;
  tavrin::BuildTab& t = install(ch);
  control.settings.settingsCycleSortByIndexColorsStitchCount = 0;
  control.settings.settingsToggleSortByAscendingDescending = false;
  const std::size_t entries = t.listBuildCompressedUndoRedo.size();
  struct Step {
    int row;  // list row = symbol here
    uint32_t quarterCell, wholeB;
    bool flashA, flashB;
  };
  for (const Step& s : {Step{0, 14, 0, true, false}, Step{1, 15, 16, true, true}, Step{1, 14, 0, true, false},
                        Step{0, 0, 0, false, false}}) {
    over_row(s.row);
    press(1, tavrin::kViewLeftPane);
    release(1, tavrin::kViewLeftPane);
    EXPECT_EQ(searched(1, 0), s.quarterCell) << s.row;
    EXPECT_EQ(searched(3, 0), s.wholeB) << s.row;
    EXPECT_EQ(searched(4, 0), 0u) << "a completed cell stays unmarked";
    EXPECT_EQ(t.buildSymbolsInfoFlash[0], s.flashA);
    EXPECT_EQ(t.buildSymbolsInfoFlash[1], s.flashB);
  }
  EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), entries + 4);
  EXPECT_EQ(completed(4, 0), 1u);
}

TEST_F(ColourListPane, HoverFollowsTheRowRectangle) {
  Chart ch(6, 2);
  ch.cell(3, 0) = opaque(kB);
  tavrin::BuildTab& t = install(ch);
  control.settings.settingsCycleSortByIndexColorsStitchCount = 0;
  control.settings.settingsToggleSortByAscendingDescending = false;
  // The last pixel of row 0 belongs to it, its bottom line to row 1.
  over_row(0, 74);
  click(1, tavrin::kViewLeftPane);
  EXPECT_TRUE(t.buildSymbolsInfoFlash[0]);
  EXPECT_FALSE(t.buildSymbolsInfoFlash[1]);
  over_row(1, 0);
  click(1, tavrin::kViewLeftPane);
  EXPECT_TRUE(t.buildSymbolsInfoFlash[1]);
  // Space held, the pointer over another region or a dialog open: no row.
  const std::size_t entries = t.listBuildCompressedUndoRedo.size();
  over_row(2);
  rt::headless::key_down(32);
  click(1, tavrin::kViewLeftPane);
  rt::headless::key_up(32);
  tavrin::program().cursorInWindow = 1;
  click(1, tavrin::kViewLeftPane);
  tavrin::program().cursorInWindow = 2;
  tavrin::show_message_box(control.ui, "x", tavrin::messageBoxHelpInfo);
  click(1, tavrin::kViewLeftPane);
  EXPECT_FALSE(t.buildSymbolsInfoFlash[2]);
  EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), entries);
}

TEST_F(ColourListPane, ReleaseNotesLeaveOnlyTheBackground) {
  Chart ch(6, 2);
  install(ch);
  control.settings.settingsDisplayReleaseNotes = true;
  frame(tavrin::kViewLeftPane);
  EXPECT_EQ(drawn("draw_rectangle_colour").size(), 1u);
  EXPECT_TRUE(texts().empty());
}

}  // namespace
