// What each layer and image shows for the cells of a small chart.
#include "build/view/cell_painter.hpp"
#include "build/view/images.hpp"
#include "build/view/layers.hpp"
#include "rt/gfx_view.hpp"
#include "view_fixture.hpp"

using namespace tavrin;

namespace {

class Layers : public BuildViewTest {
 protected:
  // A 4 x 3 chart inside one column and row of padding on the left and top:
  // symbol 0 in columns 1-2, symbol 1 in column 3, a quarter cell at (4, 1),
  // fabric at (4, 3).
  void SetUp() override {
    BuildViewTest::SetUp();
    make_chart(4, 3, 3, 1, 1, 0, 0);
    for (int y = 1; y < 4; ++y) {
      full(1, y, 0);
      full(2, y, 0);
      full(3, y, 1);
    }
    quarter(4, 1, 0, 2);
    quarter(4, 1, 3, 1);
    full(4, 2, 2);
    tab().symbol_at(4, 3) = 0;  // fabric: no stitch
  }
  // The colour (0xBBGGRR) and alpha of a cell's middle pixel on a layer.
  uint32_t middle(rt::Surface s, int x, int y) {
    const int c = layer_geometry(tab()).c;
    return rt::surface_getpixel_ext(s, x * c + c / 2, y * c + c / 2);
  }
  static bool blank(rt::Surface s, int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x)
        if (rt::surface_getpixel_ext(s, x, y) != 0) return false;
    return true;
  }
};

TEST_F(Layers, WhiteBackgroundTilesPaddingAndFabricInTheFabricColour) {
  BuildTab& t = tab();
  build_layer_white_background(t);
  const uint32_t fabric = 0xFF000000u | 0xC8E0F0u;
  EXPECT_EQ(middle(t.surfBuildWhiteBackgroundStitch, 0, 0), fabric);  // padding
  EXPECT_EQ(middle(t.surfBuildWhiteBackgroundStitch, 4, 3), fabric);  // fabric cell
  EXPECT_EQ(middle(t.surfBuildWhiteBackgroundStitch, 1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(middle(t.surfBuildWhiteBackgroundStitch, 4, 1), 0xFFFFFFFFu);  // quarters count as a stitch
}

TEST_F(Layers, CompletedCellsInSquaresOrStitchesAndOnlyTheirQuarters) {
  BuildTab& t = tab();
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 4; ++y) completed(x, y, 1);
  for (bool stitches : {false, true}) {
    t.buildToggleShowSquaresStitches = stitches;
    t.surfBuildCompletedStitch.reset();
    build_layer_completed(t);
    const rt::Surface s = t.surfBuildCompletedStitch;
    EXPECT_EQ(middle(s, 0, 0), 0u);  // padding
    EXPECT_EQ(middle(s, 4, 3), 0u);  // fabric
    EXPECT_EQ(rt::surface_getpixel_ext(s, 3 * 8 + 1, 8 + 2) & 0xFFFFFF, t.buildSymbolsToColors[1]);
    // The quarter cell: top-left and bottom-right only.
    EXPECT_EQ(rt::surface_getpixel_ext(s, 4 * 8 + 1, 8 + 0) & 0xFFFFFF, t.buildSymbolsToColors[2]);
    EXPECT_EQ(rt::surface_getpixel_ext(s, 4 * 8 + 6, 8 + 1), 0u);
    EXPECT_EQ(rt::surface_getpixel_ext(s, 4 * 8 + 4, 8 + 5) & 0xFFFFFF, t.buildSymbolsToColors[1]);
  }
}

TEST_F(Layers, SearchedMarksEdgesAndQuarters) {
  BuildTab& t = tab();
  searched(1, 1, 16);  // column 1: the padding column 0 has no stitch: left edge
  searched(2, 2, 16);  // same symbol left, another right: right edge only
  searched(4, 1, 9);   // quarters top-left and bottom-right
  searched(4, 2, 16);
  build_layer_searched(t);
  const rt::Surface s = t.surfBuildSearchedStitch;
  const uint32_t edge = 0xFF000000u;  // the edges are black
  EXPECT_EQ(rt::surface_getpixel_ext(s, 8, 8 + 4), edge);
  EXPECT_NE(rt::surface_getpixel_ext(s, 2 * 8, 2 * 8 + 4), edge);
  EXPECT_EQ(rt::surface_getpixel_ext(s, 2 * 8 + 7, 2 * 8 + 4), edge);
  EXPECT_EQ(rt::surface_getpixel_ext(s, 4 * 8 + 1, 8 + 2) & 0xFFFFFF, t.buildSymbolsToColors[2]);
  EXPECT_TRUE(blank(s, 4 * 8 + 4, 8, 4, 4));       // top-right quarter not searched
  EXPECT_NE(rt::surface_getpixel_ext(s, 4 * 8 + 5, 8 + 5), 0u);
  // A value of 16 on a quarter cell draws no mark.
  searched(4, 1, 16);
  t.surfBuildSearchedStitch.reset();
  build_layer_searched(t);
  EXPECT_TRUE(blank(t.surfBuildSearchedStitch, 4 * 8, 8, 8, 8));
}

TEST_F(Layers, ThirtyTwoPixelsBuildAsSixteen) {
  BuildTab& t = tab();
  for (int x = 0; x < 5; ++x) completed(x, 1, 1);
  set_cell_size(16, 4);
  build_stitch_view_layers(t);
  const auto sixteen = pixels(t.surfBuildSymbolsStitch), done16 = pixels(t.surfBuildCompletedStitch);
  build_clear_layer_surfaces(t);
  set_cell_size(32, 5);
  build_stitch_view_layers(t);
  EXPECT_EQ(rt::surface_get_width(t.surfBuildSymbolsStitch), 5 * 16);
  EXPECT_TRUE(sixteen == pixels(t.surfBuildSymbolsStitch));
  EXPECT_TRUE(done16 == pixels(t.surfBuildCompletedStitch));
}

TEST_F(Layers, TemplateColoursGreyAndItsPixelCopy) {
  BuildTab& t = tab();
  build_layer_template(t);
  const rt::Surface s = t.surfBuildTemplateStitch;
  EXPECT_EQ(rt::surface_get_width(s), 10);
  // Cell (1, 1) is unpadded (0, 0): pixels from (1, 1), one pixel per padding column.
  EXPECT_EQ(rt::surface_getpixel_ext(s, 1, 1), 0xFF000000u | t.buildSymbolsToColors[0]);
  EXPECT_EQ(rt::surface_getpixel_ext(s, 1 + 6, 1), 0xFF000000u | t.buildSymbolsToColors[2]);  // quarter TL
  EXPECT_EQ(rt::surface_getpixel_ext(s, 1 + 7, 1), 0u);                                      // TR empty
  EXPECT_EQ(rt::surface_getpixel_ext(s, 1 + 6, 1 + 4 + 1), 0u);                              // fabric
  // Lost, it comes back from its copy without the chart.
  const auto before = pixels(s);
  t.surfBuildTemplateStitch.reset();
  t.buildSymbols.assign(t.buildSymbols.size(), 1);
  build_layer_template(t);
  EXPECT_TRUE(before == pixels(t.surfBuildTemplateStitch));
  t.surfBuildTemplateStitch.reset();
  t.buffBuildTemplateStitch.reset();
  t.buildToggleChangeTemplate = true;
  build_layer_template(t);
  const uint32_t grey = rt::surface_getpixel_ext(t.surfBuildTemplateStitch, 1 + 6, 1 + 2);
  EXPECT_EQ(grey, 0xFF808080u);
}

TEST_F(Layers, SymbolsByMode) {
  BuildTab& t = tab();
  completed(1, 1, 1);
  searched(3, 3, 16);
  set_cell_size(16, 4);
  for (double mode : {0.0, 1.0, 2.0}) {
    t.buildDisplaySymbolsType = mode;
    t.surfBuildSymbolsStitch.reset();
    build_layer_symbols(t);
    const rt::Surface s = t.surfBuildSymbolsStitch;
    ASSERT_TRUE(rt::surface_exists(s));
    EXPECT_EQ(!blank(s, 16, 16, 16, 16), mode > 0) << mode;       // completed
    EXPECT_EQ(!blank(s, 48, 48, 16, 16), mode > 0) << mode;       // searched
    EXPECT_EQ(!blank(s, 32, 16, 16, 16), mode == 2) << mode;      // neither
    EXPECT_TRUE(blank(s, 0, 0, 16, 16)) << mode;                  // padding
    EXPECT_TRUE(blank(s, 64, 48, 16, 16)) << mode;                // fabric
  }
  // Mode 1 while the searched layer is hidden: only completed cells.
  t.buildDisplaySymbolsType = 1;
  t.buildToggleShowSearchedStitches = false;
  t.surfBuildSymbolsStitch.reset();
  build_layer_symbols(t);
  EXPECT_TRUE(blank(t.surfBuildSymbolsStitch, 48, 48, 16, 16));
  // A symbol past the glyph set draws nothing.
  t.buildDisplaySymbolsType = 2;
  t.symbol_at(2, 2) = 500;
  t.buildSymbolsToColors.resize(501, 0x112233);
  t.surfBuildSymbolsStitch.reset();
  build_layer_symbols(t);
  EXPECT_TRUE(blank(t.surfBuildSymbolsStitch, 32, 32, 16, 16));
}

TEST_F(Layers, ImagesAndTheirFit) {
  BuildTab& t = tab();
  rt::camera_set_view_size(rt::view_get_camera(1), 900, 600);
  t.buildZoomableStitchTopLeftXOffset = 12;
  build_image_progress(control.build[control.projectState.tabIndex],
                       control.ui[control.projectState.tabIndex]);
  build_image_preview(control.build[control.projectState.tabIndex],
                      control.ui[control.projectState.tabIndex]);
  const rt::Surface progress = t.surfBuildProgressStitch, preview = t.surfBuildPreviewStitch;
  ASSERT_EQ(rt::surface_get_width(progress), 40);
  EXPECT_EQ(t.buildZoomableStitchTopLeftXOffset, 0);
  EXPECT_FALSE(t.buildSetInitialZoomableStitch);
  EXPECT_GT(t.buildZoomableVal, 0);
  // Nothing completed: fabric tiles, white on the padding; the preview shows
  // every stitch.
  EXPECT_EQ(rt::surface_getpixel_ext(progress, 3, 3), 0xFFFFFFFFu);
  EXPECT_EQ(rt::surface_getpixel_ext(progress, 8 + 2, 8 + 4), 0xFF000000u | 0xC8E0F0u);
  EXPECT_EQ(rt::surface_getpixel_ext(preview, 8 + 2, 8 + 4), 0xFF000000u | t.buildSymbolsToColors[0]);
  EXPECT_EQ(rt::surface_getpixel_ext(preview, 32 + 6, 8 + 1), 0xFF000000u | 0xC8E0F0u);  // quarter TR empty
  EXPECT_EQ(rt::surface_getpixel_ext(preview, 32 + 1, 8 + 0), 0xFF000000u | t.buildSymbolsToColors[2]);
}

TEST_F(Layers, BadTablesAndSizesMakeNoLayer) {
  BuildTab& t = tab();
  t.buildSymbols.resize(3);
  build_stitch_view_layers(t);
  build_image_preview(control.build[control.projectState.tabIndex],
                      control.ui[control.projectState.tabIndex]);
  EXPECT_FALSE(rt::surface_exists(t.surfBuildCompletedStitch));
  EXPECT_FALSE(rt::surface_exists(t.surfBuildTemplateStitch));
  EXPECT_FALSE(rt::surface_exists(t.surfBuildPreviewStitch));
  make_chart(2100, 2, 1);
  set_cell_size(16, 4);
  build_stitch_view_layers(tab());  // 33600 pixels wide: skipped, no error
  EXPECT_FALSE(rt::surface_exists(tab().surfBuildWhiteBackgroundStitch));
  EXPECT_TRUE(rt::surface_exists(tab().surfBuildTemplateStitch));
}

}  // namespace
