// The Export Chart panel's widgets and the preview's placement.
#include "chart_fixture.hpp"
#include "image/tab/export_chart/preview_layout.hpp"

using namespace tavrin;

namespace {
// Hit points: the "Ledger Info" box, the radio options' centres, the pill.
constexpr double kLedgerX = 1200 - 126 + 9, kLedgerY = 124 + 54 + 9;
constexpr double kRadioX = 1200 - 20;
// Index 0 is the upper option and index 1 the one 28 pixels below it, in the same order as the
// flags in the radio button vectors.
constexpr double kColourY[2] = {124 + 94, 124 + 94 + 28}, kLayoutY[2] = {124 + 155, 124 + 155 + 28};
constexpr double kPagePillX = 1200 - 192 + 12, kPagePillY = 124 + 7 + 8;
}  // namespace

class ExportPanelTest : public ChartTest {
 protected:
  // The chart has to exist before use_threads, which fills its columns. It can be called again
  // within a test to change the number of colours.
  void open(int colours) {
    make_chart(30, 20);
    use_threads(colours);
    tab().imageToggleExportChart = true;
  }
};

// Numbers appear at every 20 from zoom 0.5 and at every 10 only above zoom 1, so 1.0 still leaves
// out 10 while 1.01 shows it. Position 0 has none.
TEST(ExportPreviewLayout, RulerNumbersByZoomAndPageSlots) {
  struct Ruler {
    double zoom;
    int i;
    bool numbered;
  } rulers[] = {{0.3, 20, false}, {0.5, 10, false}, {0.5, 20, true},  {0.5, 0, false},
                {1.5, 10, true},  {1.5, 15, false}, {1.0, 10, false}, {1.01, 10, true}};
  for (const Ruler& r : rulers) EXPECT_EQ(full_ruler_numbered(r.zoom, r.i), r.numbered) << r.zoom << " " << r.i;
  const double k = 2;
  // Four pages to a row, 75 units apart. With k = 2, page 4 starts the second row at x = 100 - 182
  // = -82 and y = 50 + 187 = 237.
  const double xs[] = {-91, -16, 59, 134};
  for (int p = 0; p < 8; ++p) {
    const PageSlot s = page_slot(p, 100, 50, k);
    EXPECT_DOUBLE_EQ(s.x, 100 + xs[p % 4] * k) << p;
    EXPECT_DOUBLE_EQ(s.y, 50 + (p / 4) * 170 * k * 0.55) << p;
  }
}

TEST_F(ExportPanelTest, PageSwitchOnlyAbove40ColoursWhileTheCoverShows) {
  // 40 colours fit on one page and the 41st brings the switch. The loop ends on 41, and the click
  // below relies on that.
  for (int colours : {40, 41}) {
    open(colours);
    exp().imageToggleExportChartDMCCover = true;
    frame();
    EXPECT_EQ(drew_text("Page 1"), colours == 41) << colours;
  }
  move(kPagePillX, kPagePillY);
  frame();
  click();
  // The page is counted from 0, so 1 is the one labelled "Page 2".
  EXPECT_EQ(exp().imageDisplayDmcLedgerStitchPage, 1);
  frame();
  EXPECT_TRUE(drew_text("Page 2"));
  exp().imageToggleExportChartDMCCover = false;
  frame();
  EXPECT_FALSE(drew_text("Page 1") || drew_text("Page 2"));
}

TEST_F(ExportPanelTest, OptionsAreInertWhileTheCoverShowsOrAJobRuns) {
  open(3);
  exp().imageToggleExportChartDMCCover = true;
  click_at(kRadioX, kColourY[1]);
  EXPECT_EQ(exp().imageExportChartColorRadioButton, (std::vector<bool>{true, false}));
  exp().imageToggleExportChartDMCCover = false;
  // The cover is already off here, so the running job alone must block the click. The last click,
  // with neither in the way, shows that the same point does work.
  control.imageState.toggleDLLProcessing = true;
  click_at(kRadioX, kLayoutY[1]);
  EXPECT_EQ(exp().imageExportChartPageRadioButton, (std::vector<bool>{true, false}));
  control.imageState.toggleDLLProcessing = false;
  click_at(kRadioX, kColourY[1]);
  EXPECT_EQ(exp().imageExportChartColorRadioButton, (std::vector<bool>{false, true}));
}

TEST_F(ExportPanelTest, ColourFreesEverythingLayoutOnlyTheFirstCover) {
  open(3);
  frame();
  frame();  // the full sheet and the legend rendered
  // Asserted first, because the checks further down that these surfaces are gone would otherwise
  // pass if they had never been made.
  ASSERT_TRUE(rt::surface_exists(exp().surfImageExportChartStitch));
  ASSERT_TRUE(rt::surface_exists(exp().surfDmcLedgerStitch[0]));
  click_at(kRadioX, kLayoutY[1]);  // "Page"
  EXPECT_TRUE(exp().imageExportChartPageRadioButton[1]);
  // Changing the layout keeps the full sheet, whereas the colour change below frees the sheet, the
  // pages and the legend, since all of them are drawn in the chosen colours.
  EXPECT_TRUE(rt::surface_exists(exp().surfImageExportChartStitch));
  frame();
  frame();
  ASSERT_TRUE(exp().imageExportChartStitchPages.has_value());
  click_at(kRadioX, kColourY[1]);  // the preview ran before the click
  EXPECT_FALSE(rt::surface_exists(exp().surfImageExportChartStitch));
  EXPECT_FALSE(exp().imageExportChartStitchPages.has_value());
  EXPECT_FALSE(rt::surface_exists(exp().surfDmcLedgerStitch[0]));
}

TEST_F(ExportPanelTest, LedgerInfoShowsTheCoverAtHalfTheZoom) {
  open(3);
  click_at(kLedgerX, kLedgerY);
  EXPECT_TRUE(exp().imageToggleExportChartDMCCover);
  frame();
  frame();
  const double z = tab().imageZoomVal;
  bool cover = false;
  // Matches the draw by the ledger surface's id and its scale, so another surface at half zoom
  // would not count.
  for (const auto& d : drawn("draw_surface_ext"))
    if (d.args[0] == static_cast<double>(exp().surfDmcLedgerStitch[0].get().id) && d.args[3] == z * 0.5) cover = true;
  EXPECT_TRUE(cover);
  click_at(kLedgerX, kLedgerY);
  EXPECT_FALSE(exp().imageToggleExportChartDMCCover);
}

TEST_F(ExportPanelTest, PagePreviewBadgesFramesAndALostPageRendersAllAgain) {
  make_chart(300, 100);  // 5 x 2 pages
  use_threads(3);
  tab().imageToggleExportChart = true;
  exp().imageExportChartPageRadioButton = {false, true};
  frame();
  frame();
  ASSERT_TRUE(exp().imageExportChartStitchPages.has_value());
  // A page holds 60 x 80 stitches: 300 / 60 gives 5 across and 100 / 80 rounds up to 2 down.
  ASSERT_EQ(exp().imageExportChartStitchPages->size(), 10u);
  const double k = tab().imageZoomVal * 4;
  // Badge of page 5: the first of the second row.
  const PageSlot fifth = page_slot(4, tab().imageMainStitchTopLeftX, tab().imageMainStitchTopLeftY, k);
  bool badge = false;
  for (const auto& d : rt::gfx::recorder_calls())
    if (d.text == "5" && d.args[0] == fifth.x - 15 && d.args[1] == fifth.y - 15) badge = true;
  EXPECT_TRUE(badge);
  // The short last column keeps a full white page area.
  const PageSlot last = page_slot(9, tab().imageMainStitchTopLeftX, tab().imageMainStitchTopLeftY, k);
  bool area = false;
  // The last page has only 100 - 80 = 20 rows of stitches, yet its white area must be the full 60
  // x 80, each scaled by k.
  for (const auto& d : drawn("draw_rectangle_colour"))
    if (d.args[0] == last.x && d.args[2] == last.x + 60 * k && d.args[3] == last.y + 80 * k) area = true;
  EXPECT_TRUE(area);
  // Loses one page of the ten. A single frame must bring it back, and every record must have a
  // live surface again.
  rt::surface_free((*exp().imageExportChartStitchPages)[3].surface);
  frame();
  ASSERT_TRUE(exp().imageExportChartStitchPages.has_value());
  for (const PageRecord& r : *exp().imageExportChartStitchPages) EXPECT_TRUE(rt::surface_exists(r.surface));
}

TEST_F(ExportPanelTest, FullSheetRulersFollowTheZoom) {
  struct Case {
    double zoom;
    std::vector<std::string> columns;
  } cases[] = {{0.3, {}}, {0.5, {"20", "40"}}, {1.5, {"10", "20", "30", "40"}}};
  for (const Case& k : cases) {
    make_chart(50, 5, k.zoom);
    use_threads(2);
    tab().imageToggleExportChart = true;
    frame();
    frame();
    std::vector<std::string> numbers;
    // Column numbers are drawn 20 pixels above the chart, so this height keeps out the row numbers
    // and the panel's texts.
    for (const auto& d : drawn("draw_text_colour"))
      if (d.args.size() > 1 && d.args[1] == kChartY - 20) numbers.push_back(d.text);
    EXPECT_EQ(numbers, k.columns) << k.zoom;
    // Drops this chart's export renders so that the next zoom starts with none from the pass
    // before.
    image_delete_export_chart(control.exports[control.projectState.tabIndex]);
  }
}
