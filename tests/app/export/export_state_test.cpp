// The export chart state: the upkeep that makes and restores the pictures,
// the panel's choices, the release and the thread stash's reset.
#include "export_fixture.hpp"
#include "export/chart_view.hpp"
#include "image/release.hpp"
#include "lib/program_state.hpp"
#include "rt/gfx_view.hpp"

using namespace tavrin;

// Drives the export chart of a tab through frames of upkeep and checks which pictures exist, which
// are drawn and which come back from a copy. SetUp opens a chart of 45 threads, enough for a
// second legend page at 40 threads a page; the tests then make choices, release or lose pictures
// and run the upkeep. State passes through the active tab's image and export records, so a choice
// has to be made before the upkeep that is to act on it. The predicates read those records, while
// upkeep_drew reads the draw recorder to tell a rendering from a restored copy.
class ExportUpkeep : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    program().windowWidth = 1200;
    program().windowHeight = 640;
    open_chart(0, 45);
  }
  // Slot `slot` becomes the active tab, in Export Chart mode, with a 70 x 90
  // chart of `colours` threads.
  void open_chart(int slot, int colours) {
    // The index has to change first: tab(), exp() and records() all look the slot up through it,
    // so make_chart would otherwise build the chart in the tab that was active before.
    control.projectState.tabIndex = slot;
    make_chart(70, 90);
    for (int i = 0; i < colours; ++i) {
      // The count of 10 matters, since a thread without stitches gets no legend row and does not
      // count towards the legend's pages.
      add_colour(thread(i), i, 10);
      set_full(i % 70, i / 70, opaque(thread(i)));
    }
    tab().imageToggleExportChart = true;
  }
  // Whether a frame's upkeep rendered anything.
  bool upkeep_drew() {
    // The recorder is cleared before the upkeep so that calls of an earlier frame are not counted.
    // Its calls stay readable after it is switched off, and restoring a surface from its buffer
    // leaves none.
    rt::gfx::recorder_set_enabled(true);
    rt::gfx::recorder_clear();
    image_export_chart_upkeep(records());
    rt::gfx::recorder_set_enabled(false);
    return !rt::gfx::recorder_calls().empty();
  }
  bool legend(int p) { return rt::surface_exists(exp().surfDmcLedgerStitch[p]); }
  bool legend_copy(int p) { return rt::buffer_exists(exp().buffDmcLedgerStitch[p]); }
  bool full() { return rt::surface_exists(exp().surfImageExportChartStitch); }
  bool pages() { return exp().imageExportChartStitchPages.has_value(); }
};

TEST_F(ExportUpkeep, ReleaseTwiceOrOfNothingIsHarmless) {
  // Taken after SetUp, so the chart's own three layer buffers and its back-stitch surface are in
  // the baseline and only export pictures can change the counts.
  const int64_t buffers = rt::buffer_count(), surfaces = rt::surface_count();
  image_delete_export_chart(exp());
  image_delete_export_chart(exp());
  EXPECT_FALSE(pages());
  EXPECT_EQ(rt::buffer_count(), buffers);
  EXPECT_EQ(rt::surface_count(), surfaces);

  // An engaged optional with no records in it is a state of its own: the release has to reset the
  // optional, not merely walk the pages.
  exp().imageExportChartStitchPages.emplace();  // an empty page array
  image_delete_export_chart(exp());
  EXPECT_FALSE(pages());

  image_export_chart_upkeep(records());
  EXPECT_TRUE(full() && legend(0) && legend(1));
  image_delete_export_chart(exp());
  image_delete_export_chart(exp());
  EXPECT_FALSE(full() || legend(0) || legend(1) || legend_copy(0) || pages());
  EXPECT_FALSE(rt::buffer_exists(exp().buffImageExportChartStitch));
  EXPECT_EQ(rt::buffer_count(), buffers);
}

TEST_F(ExportUpkeep, LostSurfacesComeBackFromTheirCopiesAndPagesAreRenderedAgain) {
  image_export_chart_upkeep(records());
  ASSERT_TRUE(full() && legend(0) && legend(1));
  // A pixel of the rendered image, compared after each loss to show that the content came back and
  // not just a surface of the right size.
  const uint32_t sample = px(exp().surfImageExportChartStitch, 20, 20);
  rt::gfx::lose_all_surfaces();
  EXPECT_FALSE(upkeep_drew());  // copies only
  EXPECT_TRUE(full() && legend(0) && legend(1));
  EXPECT_EQ(px(exp().surfImageExportChartStitch, 20, 20), sample);

  // Pages cut from the full image show it: a lost image comes back from its
  // copy, the pages are not made again.
  image_export_chart_choose_page(tab(), exp(), control.project[control.projectState.tabIndex], 1);
  image_export_chart_upkeep(records());
  ASSERT_TRUE(pages());
  EXPECT_EQ(exp().imageExportChartStitchPages->size(), 4u);
  // The address of the first record serves as the array's identity: if it is unchanged after the
  // upkeep, the records were kept and not built anew.
  const PageRecord* first = exp().imageExportChartStitchPages->data();
  rt::gfx::lose_all_surfaces();
  EXPECT_FALSE(upkeep_drew());
  EXPECT_EQ(px(exp().surfImageExportChartStitch, 20, 20), sample);
  ASSERT_TRUE(pages());
  EXPECT_EQ(exp().imageExportChartStitchPages->data(), first);
  // Readiness is asked through exp() as well as the record, because a page cut from the full image
  // depends on that image rather than on a surface of its own.
  for (const PageRecord& r : *exp().imageExportChartStitchPages) EXPECT_TRUE(chart_page_ready(exp(), r));

  // Pages drawn without the full image: one lost renders them all again.
  image_delete_export_chart(exp());
  // The release dropped the full image but not the choice of pages, so this upkeep renders the
  // pages directly, each on its own surface.
  image_export_chart_upkeep(records());
  ASSERT_TRUE(pages());
  // One page out of four is lost here, and its surface alone; the upkeep still has to draw, unlike
  // after the losses above.
  rt::surface_free((*exp().imageExportChartStitchPages)[2].surface);
  EXPECT_TRUE(upkeep_drew());
  for (const PageRecord& r : *exp().imageExportChartStitchPages) EXPECT_TRUE(rt::surface_exists(r.surface));
}

TEST_F(ExportUpkeep, ColourAfterBlackAndWhiteWithPagesChosen) {
  // Choosing pages before the first upkeep means no full image exists, so each page has a surface
  // that can be sampled.
  image_export_chart_choose_page(tab(), exp(), control.project[control.projectState.tabIndex], 1);
  image_export_chart_upkeep(records());
  // Pixel (14, 14) of the first page lies inside stitch (0, 0), which open_chart painted with
  // thread(0); in colour it must therefore equal thread(0), as checked below.
  const uint32_t grey = rgb((*exp().imageExportChartStitchPages)[0].surface, 14, 14);
  image_export_chart_choose_colour(exp(), 0);  // already chosen: nothing happens
  EXPECT_TRUE(pages());
  // A change of colour makes every picture stale, so the pages, both legends and their copies go
  // at once. A copy left behind would bring the grey legend back at the next upkeep.
  image_export_chart_choose_colour(exp(), 1);
  EXPECT_FALSE(pages() || legend(0) || legend_copy(1) || full());
  image_export_chart_upkeep(records());
  ASSERT_TRUE(pages());
  EXPECT_TRUE(legend(0) && legend(1));
  EXPECT_FALSE(full());  // made when "Full" is next chosen
  EXPECT_NE(rgb((*exp().imageExportChartStitchPages)[0].surface, 14, 14), grey);
  EXPECT_EQ(rgb((*exp().imageExportChartStitchPages)[0].surface, 14, 14), thread(0));
  // The release that comes with a new colour leaves the page choice alone.
  EXPECT_TRUE(exp().imageExportChartPageRadioButton[1]);
}

TEST_F(ExportUpkeep, PageThenFullKeepsTheFullImageAndRedrawsOnlyTheFirstLegendPage) {
  image_export_chart_upkeep(records());
  const rt::Surface fullImage = exp().surfImageExportChartStitch;
  // The handle of the second legend page's copy; finding the same handle at the end shows that
  // this page was not made again.
  const rt::Buffer second = exp().buffDmcLedgerStitch[1];
  image_export_chart_choose_page(tab(), exp(), control.project[control.projectState.tabIndex], 1);
  // Changing between full and pages drops the first legend page together with its copy, so the
  // next upkeep has to draw it afresh.
  EXPECT_FALSE(legend(0) || legend_copy(0));
  image_export_chart_upkeep(records());
  // Going back to "Full" drops the first legend page once more, which leaves exactly one picture
  // for the recorded upkeep to draw.
  image_export_chart_choose_page(tab(), exp(), control.project[control.projectState.tabIndex], 0);
  rt::gfx::recorder_set_enabled(true);
  rt::gfx::recorder_clear();
  image_export_chart_upkeep(records());
  rt::gfx::recorder_set_enabled(false);
  int legendDraws = 0, fullDraws = 0;
  for (const auto& c : rt::gfx::recorder_calls()) {
    // Calls are sorted by the surface they draw to: some must hit the new first legend page, none
    // the full image that was kept.
    legendDraws += c.target == exp().surfDmcLedgerStitch[0].get();
    fullDraws += c.target == fullImage;
  }
  EXPECT_GT(legendDraws, 0);
  EXPECT_EQ(fullDraws, 0);
  EXPECT_EQ(exp().surfImageExportChartStitch.get(), fullImage);
  EXPECT_EQ(exp().buffDmcLedgerStitch[1].get(), second);  // the second page came from its copy
  EXPECT_TRUE(pages());  // the other choice's pictures stay
}

TEST_F(ExportUpkeep, LegendViewMakesOnlyTheLegendAndTheExportMakesTheRest) {
  // Switches the tab from the chart to the legend view, in which the upkeep leaves the full image
  // unmade.
  image_export_chart_toggle_cover(tab(), exp(), control.project[control.projectState.tabIndex]);
  image_export_chart_choose_colour(exp(), 1);
  image_export_chart_upkeep(records());
  EXPECT_TRUE(legend(0));
  EXPECT_FALSE(full());
  // An export needs the pictures whatever the view shows, so this call makes up for what the
  // upkeep left out.
  ASSERT_TRUE(export_chart_ensure_pictures(records()));
  EXPECT_TRUE(full());
}

TEST_F(ExportUpkeep, ShownLegendPageFallsBackToTheFirst) {
  // With 45 threads the legend has two pages, 40 rows and 5, so the stored index 1 is valid.
  exp().imageDisplayDmcLedgerStitchPage = 1;
  EXPECT_EQ(image_export_chart_shown_legend_page(tab(), exp()), 1);
  open_chart(0, 12);
  exp().imageDisplayDmcLedgerStitchPage = 1;
  // Twelve threads fill one page only. The stored index stays 1 and just the shown page falls back
  // to 0, which is why the toggle below still goes from 1 to 0.
  EXPECT_EQ(image_export_chart_shown_legend_page(tab(), exp()), 0);
  image_export_chart_toggle_legend_page(exp());
  EXPECT_EQ(exp().imageDisplayDmcLedgerStitchPage, 0);
}

TEST_F(ExportUpkeep, LeavingAndReenteringRendersEverythingAgainAndKeepsTheChoices) {
  image_export_chart_choose_colour(exp(), 1);
  image_export_chart_choose_page(tab(), exp(), control.project[control.projectState.tabIndex], 1);
  exp().imageDisplayDmcLedgerStitchPage = 1;
  image_export_chart_upkeep(records());
  // Leaving the mode releases; entering sets "Full" and the chart view.
  image_delete_export_chart(exp());
  // The mode is left and entered by hand here, by setting the same fields; no upkeep runs in
  // between.
  tab().imageToggleExportChart = false;
  EXPECT_FALSE(pages() || legend(0) || full());
  tab().imageToggleExportChart = true;
  exp().imageToggleExportChartDMCCover = false;
  exp().imageExportChartPageRadioButton = {true, false};
  // The release took the copies too, so nothing can be restored and the upkeep has to render.
  EXPECT_TRUE(upkeep_drew());
  EXPECT_TRUE(full() && legend(0));
  EXPECT_TRUE(exp().imageExportChartColorRadioButton[1]);
  EXPECT_EQ(exp().imageDisplayDmcLedgerStitchPage, 1);
}

TEST_F(ExportUpkeep, ConfirmedStashDropsEveryLegendAndOnlyTheActiveTabRedraws) {
  // Slot 0 is opened last so that it is the active tab when the legends are dropped.
  for (int slot : {2, 1, 0}) {
    open_chart(slot, 5);
    image_export_chart_upkeep(records());
    ASSERT_TRUE(legend(0)) << slot;
  }
  // Reaches the tabs that are not active as well, and drops copies along with surfaces; a copy
  // left over would restore a legend with the old stash figures.
  export_drop_all_legends(control.exports);
  for (int slot : {0, 1, 2}) {
    EXPECT_FALSE(rt::surface_exists(control.exports[slot].surfDmcLedgerStitch[0])) << slot;
    EXPECT_FALSE(rt::buffer_exists(control.exports[slot].buffDmcLedgerStitch[0])) << slot;
  }
  image_export_chart_upkeep(records());
  EXPECT_TRUE(rt::surface_exists(control.exports[0].surfDmcLedgerStitch[0]));
  EXPECT_FALSE(rt::surface_exists(control.exports[1].surfDmcLedgerStitch[0]));
  EXPECT_FALSE(rt::surface_exists(control.exports[2].surfDmcLedgerStitch[0]));
}

TEST_F(ExportUpkeep, ClosingATabWithPagesFreesThemAll) {
  image_export_chart_choose_page(tab(), exp(), control.project[control.projectState.tabIndex], 1);
  image_export_chart_upkeep(records());
  // The handles are gathered before the tab is closed because the page records that hold them are
  // gone afterwards.
  std::vector<rt::Surface> surfaces;
  std::vector<rt::Buffer> buffers;
  for (const PageRecord& r : *exp().imageExportChartStitchPages) {
    surfaces.push_back(r.surface);
    buffers.push_back(r.buffer);
  }
  image_clear_tab_resources(control.image[control.projectState.tabIndex], control.palette[control.projectState.tabIndex], control.exports[control.projectState.tabIndex], control.capture[control.projectState.tabIndex]);
  for (size_t i = 0; i < surfaces.size(); ++i) {
    EXPECT_FALSE(rt::surface_exists(surfaces[i]));
    EXPECT_FALSE(rt::buffer_exists(buffers[i]));
  }
  EXPECT_FALSE(pages());
}

TEST_F(ExportUpkeep, ViewFitFromTheWindowSize) {
  program().windowWidth = 1600;
  program().windowHeight = 900;
  // The view port's height of 100 disagrees with the window's 900 on purpose: a fit taken from the
  // port would miss the values expected below.
  rt::view_set_hport(0, 100);
  // A value the fit does not produce, so that an unwanted overwrite shows.
  tab().imageInitialZoomVal = 3;
  image_export_chart_view_set_manual_values(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], false);
  EXPECT_DOUBLE_EQ(tab().imageMainStitchTopLeftX, 576);
  EXPECT_DOUBLE_EQ(tab().imageMainStitchTopLeftY, 60);
  EXPECT_DOUBLE_EQ(tab().imageZoomVal, 1.24);
  EXPECT_EQ(tab().imageInitialZoomVal, 3);  // kept without setInitialZoom
  // With the last argument true the fitted zoom also becomes the initial zoom, 1.24 in place of 3.
  image_export_chart_view_set_manual_values(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], true);
  EXPECT_DOUBLE_EQ(tab().imageInitialZoomVal, 1.24);
  EXPECT_EQ(control.project[0].lastViewXView, 0);
  EXPECT_EQ(control.project[0].lastViewYView, 0);
  // The chart's size does not matter.
  make_chart(400, 10);
  // A chart of 400 x 10 stitches gets the same zoom as the one of 70 x 90.
  image_export_chart_view_set_manual_values(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], false);
  EXPECT_DOUBLE_EQ(tab().imageZoomVal, 1.24);
}
