// The thread legend: pages per 40 threads, rows, back-stitch use, skeins
// owned against needed, restoring from the pixel copies; the skein estimate.
#include <cmath>
#include <limits>

#include "export_fixture.hpp"

using namespace tavrin;

namespace {

// Makes thread legends from charts with known threads and checks them by what was drawn: the
// recorder's text calls are turned into Text records for one page, and find() looks up a row by
// its exact wording. Legend's make() clears the recorder, so the records belong to the latest
// legend. Rows start at y = 180 and are 20 apart, which lets a test tell a thread's row from its
// y. The skein estimate is checked on its own, with counts on both sides of each step.
struct Text {
  double x, y;
  std::string text;
  double colour;
};
// The words are recorded apart from the numbers, so the third number is already the colour. Only
// calls aimed at the given surface are taken, which separates the legend's pages.
std::vector<Text> texts(rt::Surface target) {
  std::vector<Text> out;
  for (const auto& c : rt::gfx::recorder_calls())
    if (c.name == "draw_text_colour" && c.target == target) out.push_back({c.args[0], c.args[1], c.text, c.args[2]});
  return out;
}
// Returns the first exact match or null. The pointer refers into the vector passed in, so that
// vector has to be a named one that stays alive.
const Text* find(const std::vector<Text>& t, const std::string& s) {
  for (const Text& x : t)
    if (x.text == s) return &x;
  return nullptr;
}

}  // namespace

class Legend : public ExportTest {
 protected:
  // A chart of n catalogue threads, thread i with 100 x (i + 1) stitches.
  void chart_of(int n) {
    make_chart(20, 20);
    for (int i = 0; i < n; ++i) add_colour(thread(i), i, 100.0 * (i + 1));
  }
  // Existing legend pages or copies are not released first; a test that wants a drawn legend has
  // to start without them.
  void make() {
    rt::gfx::recorder_set_enabled(true);
    rt::gfx::recorder_clear();
    create_dmc_cover_surface(exp(), control.catalogue, control.colorPicker,
                             control.projectState.targetFileName, image_legend_chart(tab()));
    rt::gfx::recorder_set_enabled(false);
  }
};

TEST_F(Legend, OnePagePerFortyThreads) {
  struct Case {
    int colours, pages;
    std::vector<std::pair<std::string, double>> lastRows;  // number, y per page
  };
  // Row 40 lies at 180 + 39 * 20 = 960, and thread 41 starts the second page at 180. A chart
  // without threads still gets one page, with its headings and no rows.
  const Case cases[] = {{0, 1, {}}, {40, 1, {{"40", 960}}}, {41, 2, {{"40", 960}, {"41", 180}}},
                        {80, 2, {{"40", 960}, {"80", 960}}}};
  for (const Case& k : cases) {
    chart_of(k.colours);
    // Starts each case without pages or copies; with those of the case before, the legend could be
    // restored instead of drawn and no texts would be recorded.
    exp() = ExportTab();
    make();
    EXPECT_EQ(legend_page_count(tab().mapImageColorsToIndices, tab().mapImageColorsToTotalCounts), k.pages) << k.colours;
    for (int p = 0; p < 2; ++p)
      EXPECT_EQ(rt::surface_exists(exp().surfDmcLedgerStitch[p]), p < k.pages) << k.colours << " page " << p;
    for (int p = 0; p < k.pages; ++p) {
      const auto t = texts(exp().surfDmcLedgerStitch[p]);
      ASSERT_NE(find(t, "Rose"), nullptr);
      EXPECT_NE(find(t, "20 (W) stitches x 20 (L) stitches"), nullptr);
      EXPECT_NE(find(t, "Skeins owned / needed (14 count, 2 strands)"), nullptr);
      EXPECT_NE(find(t, "Produced using Tavrin"), nullptr);
      if (k.lastRows.empty()) {
        EXPECT_EQ(find(t, "1"), nullptr);
        continue;
      }
      const Text* last = find(t, k.lastRows[p].first);
      ASSERT_NE(last, nullptr) << k.colours << " page " << p;
      EXPECT_EQ(last->y, k.lastRows[p].second);
    }
    EXPECT_EQ(rt::surface_get_width(exp().surfDmcLedgerStitch[0]), 800);
    EXPECT_EQ(rt::surface_get_height(exp().surfDmcLedgerStitch[0]), 1120);
  }
}

TEST_F(Legend, ABuildChartOfNinetyThreadsGetsThreePagesWithNoRowOffAPage) {
  make_chart(10, 10);
  // The chart is handed over directly, with a size and maps of its own, so the legend must not
  // rely on those of the tab.
  LegendChart chart;
  chart.width = 30;
  chart.height = 40;
  chart.indices = rt::ds_map_create();
  chart.counts = rt::ds_map_create();
  for (int i = 0; i < 90; ++i) {
    rt::ds_map_set(chart.indices, static_cast<double>(thread(i)), i);
    rt::ds_map_set(chart.counts, static_cast<double>(thread(i)), 5);
  }
  rt::gfx::recorder_set_enabled(true);
  create_dmc_cover_surface(exp(), control.catalogue, control.colorPicker, control.projectState.targetFileName,
                           chart);
  rt::gfx::recorder_set_enabled(false);
  EXPECT_EQ(legend_page_count(chart.indices, chart.counts), 3);
  ASSERT_EQ(exp().surfDmcLedgerStitch.size(), 3u);
  const auto t = texts(exp().surfDmcLedgerStitch[2]);
  // Ninety threads split into 40 + 40 + 10, so the last one is the tenth row of the third page, at
  // y = 360.
  EXPECT_EQ(find(t, "90")->y, 180 + 20 * 9);
  for (int p = 0; p < 3; ++p)
    for (const Text& x : texts(exp().surfDmcLedgerStitch[p])) EXPECT_LE(x.y, 1080) << x.text;
  // The test created these two maps outside any tab, so it destroys them itself.
  rt::ds_map_destroy(chart.indices);
  rt::ds_map_destroy(chart.counts);
}

TEST_F(Legend, RowsShowThreadBackStitchCountAndSkeins) {
  make_chart(4, 4);
  const uint32_t a = thread(0), b = thread(1), notDmc = 0x010203;
  // One skein covers 2191 stitches but not 2192, so this count is the smallest that needs two.
  add_colour(a, 0, 2192);  // needs 2 skeins
  add_colour(b, 1, 100);   // needs 1
  add_colour(notDmc, 2, 7);
  // The catalogue maps a colour to a map of details, whose "DMC" entry is the code that also keys
  // the stash.
  const std::string codeA = rt::string(rt::ds_map_find_value(
      rt::as_map(rt::ds_map_find_value(control.catalogue.mapAllColorsToInfo, static_cast<double>(a))), "DMC"));
  const std::string codeB = rt::string(rt::ds_map_find_value(
      rt::as_map(rt::ds_map_find_value(control.catalogue.mapAllColorsToInfo, static_cast<double>(b))), "DMC"));
  rt::ds_map_set(control.colorPicker.mapMyStash, codeA, 1);
  rt::ds_map_set(control.colorPicker.mapMyStash, codeB, 1);
  // b is used in back stitches (past empty stretches of the layer); the
  // not-DMC colour's pixel has alpha 254.
  pixels(2)[16 * 41 + 5] = opaque(b);
  // Alpha 254 instead of 255: such a pixel does not count as back-stitch use, so this row shows
  // "N/A".
  pixels(2)[9] = 0xFE000000u | notDmc;
  make();
  const auto t = texts(exp().surfDmcLedgerStitch[0]);
  EXPECT_NE(find(t, "DMC: " + codeA), nullptr);
  ASSERT_NE(find(t, "1/2"), nullptr);
  // Colours are 0xBBGGRR, so the low byte C8 is the red part.
  EXPECT_EQ(find(t, "1/2")->colour, 0x0000C8);  // owned < needed: red
  ASSERT_NE(find(t, "1/1"), nullptr);
  EXPECT_EQ(find(t, "1/1")->colour, 0x3C8C00);  // green
  EXPECT_NE(find(t, "0/1"), nullptr);           // not a DMC thread: none owned
  EXPECT_NE(find(t, "2192"), nullptr);
  int na = 0;
  for (const Text& x : t) na += x.text == "N/A";
  EXPECT_EQ(na, 2);  // a and the alpha-254 colour
  int samples = 0;
  // The back-stitch sample is a line starting at x = 500, 8 below the top of its row; finding it
  // at 208 ties it to the second row.
  for (const auto& c : rt::gfx::recorder_calls())
    samples += c.name == "draw_line_width_colour" && c.args[0] == 500 && c.args[1] == 200 + 8;
  EXPECT_EQ(samples, 1);  // row 2 (b) at y = 200
  int numbers = 0;
  for (const Text& x : t) numbers += x.text.rfind("DMC: ", 0) == 0;
  EXPECT_EQ(numbers, 2);
}

TEST_F(Legend, AThreadWithoutStitchesIsNotListedNorCountedForPages) {
  // 41 symbols, the second without stitches: 40 rows on one page, each
  // numbered by its symbol, the third on the second row.
  chart_of(41);
  // Overwrites the 200 stitches chart_of gave this thread with 0 and keeps its symbol.
  add_colour(thread(1), 1, 0);
  make();
  EXPECT_EQ(legend_page_count(tab().mapImageColorsToIndices, tab().mapImageColorsToTotalCounts), 1);
  const auto t = texts(exp().surfDmcLedgerStitch[0]);
  EXPECT_EQ(find(t, "2"), nullptr);
  ASSERT_NE(find(t, "3"), nullptr);
  EXPECT_EQ(find(t, "3")->y, 200);
  ASSERT_NE(find(t, "41"), nullptr);
  EXPECT_EQ(find(t, "41")->y, 960);
}

TEST_F(Legend, RestoresFromItsCopiesWithoutDrawing) {
  chart_of(41);
  make();
  // A pixel within the first row of the second page, so that the later page's copy is checked too.
  const uint32_t before = px(exp().surfDmcLedgerStitch[1], 45, 185);
  rt::gfx::lose_all_surfaces();
  make();
  EXPECT_TRUE(texts(exp().surfDmcLedgerStitch[0]).empty());
  // No call at all is allowed, on any surface: the pages must come from the buffers alone.
  EXPECT_TRUE(rt::gfx::recorder_calls().empty());
  EXPECT_EQ(px(exp().surfDmcLedgerStitch[1], 45, 185), before);
}

TEST(SkeinEstimate, FourteenCountTwoStrands) {
  struct Case {
    double count, skeins;
  };
  // The steps place a skein just under 2191.75 stitches: three still cover 6575, four no longer
  // cover 8767. Any started skein counts whole, so 0.5 needs one, but 0.00001 is small enough to
  // count as nothing. Negative counts give 0 and NaN gives 1.
  const Case cases[] = {{0, 0},        {-1, 0},       {-2500, 0},    {0.00001, 0},  {0.00002, 1}, {0.5, 1},
                        {2191, 1},     {2192, 2},     {4383, 2},     {4384, 3},     {6575, 3},    {6576, 4},
                        {8767, 5},     {10000, 5},    {10959, 6},    {100000, 46},  {std::nan(""), 1}};
  for (const Case& k : cases) EXPECT_EQ(get_skeins_needed(k.count), k.skeins) << k.count;
}
