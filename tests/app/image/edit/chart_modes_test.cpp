// Edit Colors and Export Chart: the slider from the colour count, what
// leaving restores, the chart checks with their dialog, and the legend count.
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "edit_fixture.hpp"
#include "image/tools.hpp"
#include "palette/catalogue.hpp"
#include "rt/ds.hpp"
#include "rt/instance.hpp"
#include "ui/o_slider_button.hpp"

using namespace tavrin;

namespace {

// Runs the Edit Colors and Export Chart toggles on a headless image tab and compares the tab's
// state around each call. A test paints stitches into the layers with real thread colours or plain
// ones and records them, then toggles the mode once to enter and, where leaving matters, again to
// leave. Thread colours come from the catalogue built in set-up, so they pass the thread check by
// construction. Other tests unbind the colour counter to see how each mode treats an unknown
// count, or call the legend count directly and read its two maps.
class ChartModes : public EditTest {
 public:
  void SetUp() override {
    EditTest::SetUp();
    build_dmc_catalogue(control.catalogue, std::string(TAVRIN_BIN_DIR) + "/" + kSwatchSheetFile);
    rt::Array keys = rt::ds_map_keys_to_array(control.catalogue.mapColorsToDmcNames);
    // The catalogue's keys are 24-bit colours without alpha. Setting the top byte makes each an
    // opaque layer pixel, so key 0x0000FF becomes 0xFF0000FF. Map keys are unique, so the entries
    // of threads are distinct.
    for (const rt::Value& k : keys) threads.push_back(static_cast<uint32_t>(rt::as_number(k)) | 0xFF000000u);
  }
  // A chart of n stitches in a row, each its own thread colour.
  void chart_of(int n) {
    // make_layers has already recorded the blank row, so the painted one needs a record of its
    // own. The index into threads is unchecked: n must not exceed the number of catalogue colours.
    make_layers(n, 1);
    for (int x = 0; x < n; ++x) set_pixel(tab().surfImageMainStitch, x, 0, threads[static_cast<size_t>(x)]);
    record();
  }
  // A chart of n distinct colours that are no threads.
  void chart_of_plain(int n) {
    make_layers(n, 1);
    // x goes into the blue byte, which gives at most 256 distinct colours. At x = 256 the bit
    // would fall into the alpha byte, already full, and repeat colour 0.
    for (int x = 0; x < n; ++x) set_pixel(tab().surfImageMainStitch, x, 0, rgba(1, 1, static_cast<uint32_t>(x)));
    record();
  }
  double count_of(uint32_t colour) {
    // The map is keyed by the colour without alpha, so a layer pixel must lose its top byte before
    // the lookup.
    return rt::as_number(rt::ds_map_find_value(tab().mapImageColorsToTotalCounts, static_cast<double>(colour & 0xFFFFFF)));
  }
  double index_of(uint32_t colour) {
    return rt::as_number(rt::ds_map_find_value(tab().mapImageColorsToIndices, static_cast<double>(colour & 0xFFFFFF)));
  }
  static std::string criteria(const std::string& count, const std::string& position) {
    // The result is compared whole with the dialog's text, so the runs of spaces and the # signs
    // have to match exactly. A check that passed leaves its part empty.
    return std::string(43, ' ') + "Failed to export chart" + std::string(36, ' ') +
           "##1.) Color palette is smaller or equal to 80: " + count + "##2.) All colors converted to DMC colors: " +
           position + "###Use the Edit Colors button to change color palette to DMC colors.####";
  }
  std::vector<uint32_t> threads;
};

TEST_F(ChartModes, EditColorsSliderStartsAtTheCountCappedAt80) {
  struct Case {
    int colours;
    double slider;
  };
  // 250 colours are cut to 80, while 12 stay 12. The second pass reuses the tab as the first one
  // left it.
  for (const Case& k : {Case{250, 80}, Case{12, 12}}) {
    SCOPED_TRACE(k.colours);
    chart_of_plain(k.colours);
    auto& t = tab();
    t.imageToolTypeIndex = kToolEraser;
    t.imageToggleEditColorsUseDmc = false;
    t.imageToggleEditColorsSubstituteWithStash = true;
    // The colour list scrolled down: opening goes back to its top.
    auto* handle = rt::instance_create_depth<o_sliderButton>(0, 90, -20);
    // The handle is moved 40 below its start so that the return to ystart can be seen.
    handle->y = handle->ystart + 40;
    image_toggle_edit_colors(active_image_records(control), control.palette[control.projectState.tabIndex]);
    EXPECT_EQ(handle->y, handle->ystart);
    rt::instance_destroy(handle);
    EXPECT_EQ(t.imageSliderVal, k.slider);
    EXPECT_EQ(t.imageSliderCircleRelativeX, 200);
    EXPECT_TRUE(t.imageToggleEditColorsUseDmc);
    EXPECT_FALSE(t.imageToggleEditColorsSubstituteWithStash);
    EXPECT_EQ(t.imageToolTypeIndex, kToolPalettePicker);
    // Inside the mode the previews change the count, the palette and the tool.
    t.imageTotalUniqueColors[0] = 5;
    t.listCentroids = rt::ds_list_create();
    // An entry is put in the list so that leaving has something to clear.
    rt::ds_list_add(t.listCentroids, rt::ds_map_create());
    t.imageToolTypeIndex = kToolGrab;
    auto& history = control.palette[control.projectState.tabIndex];
    history.listImageEditColorsUndoRedo.resize(2);
    // Two made-up history entries with the index on the last one stand for previews tried inside
    // the mode.
    history.imageEditColorsUndoRedoIndex = 1;
    image_toggle_edit_colors(active_image_records(control), control.palette[control.projectState.tabIndex]);
    // The 5 set above is thrown away: the count again matches the untouched layers, and the tool
    // is the one held before entering.
    EXPECT_EQ(t.imageTotalUniqueColors[0], k.colours);
    EXPECT_EQ(rt::ds_list_size(t.listCentroids), 0);
    EXPECT_EQ(t.imageToolTypeIndex, kToolEraser);
    EXPECT_TRUE(history.listImageEditColorsUndoRedo.empty());  // leaving clears the Edit Colors history
    EXPECT_EQ(history.imageEditColorsUndoRedoIndex, -1);
  }
}

TEST_F(ChartModes, EditColorsWithAnUnknownCountCapsAt80) {
  chart_of_plain(5);
  ext_count_unique_colors.bind(nullptr);
  // The count has to be taken again after unbinding, because the one from chart_of_plain was made
  // with the function bound. The slider then falls back to 80 although the chart has 5 colours.
  image_count_unique_colors(control.image[control.projectState.tabIndex], image_get_current_buffers(tab()));
  image_toggle_edit_colors(active_image_records(control), control.palette[control.projectState.tabIndex]);
  EXPECT_EQ(tab().imageSliderVal, 80);
  // The function is bound again before leaving, as leaving needs it to count.
  ext_count_unique_colors.bind(&CountUniqueColors);
  image_toggle_edit_colors(active_image_records(control), control.palette[control.projectState.tabIndex]);
  EXPECT_EQ(tab().imageTotalUniqueColors[0], 5) << "leaving counts the layers";
}

TEST_F(ChartModes, ExportChartRefusesTooManyColoursOrANonThreadStitch) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas capture nothing and get the fixture as an argument.
    // They reach it as a ChartModes&, which is why the helpers they use must be public.
    void (*make)(ChartModes&);
    std::string text;
    // One flag for each check, 1 for passed: the colour count first, then the thread colours.
    std::array<double, 2> criteria;
  };
  const Case cases[] = {
      {"81 threads", [](ChartModes& f) { f.chart_of(81); }, criteria("81 colors", ""), {0, 1}},
      {"a plain colour at [7, 3]",
       [](ChartModes& f) {
         f.make_layers(10, 5);
         // Each column is one thread, so the chart has ten colours, eleven with the plain stitch.
         // That is well under 80, and only the second check can fail.
         for (int x = 0; x < 10; ++x)
           for (int y = 0; y < 5; ++y) set_pixel(f.tab().surfImageMainStitch, x, y, f.threads[static_cast<size_t>(x)]);
         set_pixel(f.tab().surfImageMainStitch, 7, 3, rgba(254, 1, 2));
         f.record();
       },
       criteria("", "[7, 3]"),
       {1, 0}},
      {"a half-transparent plain stitch",
       [](ChartModes& f) {
         f.chart_of(3);
         // Alpha 128 is enough for the stitch to be checked, so it is refused like an opaque one.
         set_pixel(f.tab().surfImageMainStitch, 1, 0, rgba(254, 1, 2, 128));
         f.record();
       },
       criteria("", "[1, 0]"),
       {1, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    k.make(*this);
    auto& t = tab();
    t.imageToolTypeIndex = kToolEraser;
    image_toggle_export_chart(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex], control.catalogue, control.lib, control.ui);
    EXPECT_FALSE(t.imageToggleExportChart);
    EXPECT_EQ(t.imageToolTypeIndex, kToolEraser);
    EXPECT_EQ(t.imageBuildOrExportChartCriteria, k.criteria);
    o_messageBox* box = message_box_current();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->messageBoxIndex, messageBoxCriteriaFailed);
    EXPECT_EQ(box->displayedText, k.text);
    // The box is closed so that the next case finds its own dialog and not this one.
    message_box_destroy(control.ui);
  }
}

TEST_F(ChartModes, ExportChartWithAnUnknownCountRefuses) {
  chart_of(3);
  ext_count_unique_colors.bind(nullptr);
  image_count_unique_colors(control.image[control.projectState.tabIndex], image_get_current_buffers(tab()));
  image_toggle_export_chart(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex], control.catalogue, control.lib, control.ui);
  // Three thread colours would pass, but an unknown count fails the first check. Edit Colors, in
  // contrast, opens with 80.
  EXPECT_FALSE(tab().imageToggleExportChart);
  EXPECT_EQ(tab().imageBuildOrExportChartCriteria[0], 0);
}

TEST_F(ChartModes, ExportChartOpensWithGrabFullAndNoLegend) {
  chart_of(40);
  auto& t = tab();
  // The tool, the cover flag and the page choice all start different from what opening should set,
  // so each expectation shows a real change.
  t.imageToolTypeIndex = kToolSelect;
  control.exports[0].imageToggleExportChartDMCCover = true;
  control.exports[0].imageExportChartPageRadioButton = {false, true};
  image_toggle_export_chart(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex], control.catalogue, control.lib, control.ui);
  EXPECT_TRUE(t.imageToggleExportChart);
  EXPECT_EQ(t.imageToolTypeIndex, kToolGrab);
  EXPECT_FALSE(control.exports[0].imageToggleExportChartDMCCover);
  EXPECT_EQ(control.exports[0].imageExportChartPageRadioButton, (std::vector<bool>{true, false}));
  EXPECT_EQ(rt::ds_map_size(t.mapImageColorsToIndices), 40);
  // A surface is placed here so that leaving has one to release.
  control.exports[0].surfImageExportChartStitch = rt::surface_create(4, 4);
  image_toggle_export_chart(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex], control.catalogue, control.lib, control.ui);
  EXPECT_EQ(t.imageToolTypeIndex, kToolSelect);
  EXPECT_TRUE(control.exports[0].surfImageExportChartStitch.is_none());  // the export chart was released
}

TEST_F(ChartModes, LegendCountsStitchesInSixteenths) {
  const uint32_t a = threads[0], b = threads[1], q = threads[2], bs = threads[3], faint = threads[4];
  make_layers(20, 1);
  auto& t = tab();
  // In sixteenths a full stitch is 16 and a quarter 4, so this colour has 160 + 24 = 184, or 11.5,
  // which is cut to 11. The quarters lie over full stitches and still add up.
  for (int x = 0; x < 10; ++x) set_pixel(t.surfImageMainStitch, x, 0, a);  // 10 full
  for (int x = 0; x < 6; ++x) set_pixel(t.surfImagePartialStitch, x, 0, a);  // + 6 quarters
  set_pixel(t.surfImageMainStitch, 12, 0, (b & 0xFFFFFF) | 0x80000000u);  // alpha 128 counts
  // Three quarters make 12 sixteenths, so the count is 0, yet the colour still gets an index.
  for (int x = 0; x < 3; ++x) set_pixel(t.surfImagePartialStitch, 20 + x, 0, q);  // quarters only
  // The result of 2 fits two sixteenths a pixel: 40 / 16 = 2.5, cut down.
  for (int x = 0; x < 20; ++x) set_pixel(t.surfImageBackStitch, x, 0, bs);       // back stitches only
  // The same alpha that counts on the full-stitch layer is too faint on this one, and the colour
  // does not even enter the index map.
  set_pixel(t.surfImagePartialStitch, 30, 0, (faint & 0xFFFFFF) | 0x80000000u);  // not counted
  record();
  int x = -1, y = -1;
  ASSERT_TRUE(image_export_chart_count_colours(control.image[control.projectState.tabIndex], control.catalogue, x, y));
  EXPECT_EQ(count_of(a), 11);
  EXPECT_EQ(count_of(b), 1);
  EXPECT_EQ(count_of(q), 0);
  EXPECT_EQ(count_of(bs), 2);
  EXPECT_FALSE(rt::ds_map_exists(t.mapImageColorsToIndices, static_cast<double>(faint & 0xFFFFFF)));
  // Indices follow the layers: full stitches first, then partial, then back stitches.
  EXPECT_EQ(index_of(a), 0);
  EXPECT_EQ(index_of(b), 1);
  EXPECT_EQ(index_of(q), 2);
  EXPECT_EQ(index_of(bs), 3);
}

TEST_F(ChartModes, LegendOfALargeChartCountsFullStitchesOnly) {
  // One past the 500 limit in make_layers, which therefore makes no partial or back-stitch layer
  // for this chart.
  make_layers(501, 1);
  for (int x = 0; x < 501; ++x) set_pixel(tab().surfImageMainStitch, x, 0, threads[0]);
  record();
  int x = -1, y = -1;
  ASSERT_TRUE(image_export_chart_count_colours(control.image[control.projectState.tabIndex], control.catalogue, x, y));
  EXPECT_EQ(count_of(threads[0]), 501);
}

}  // namespace
