// Chart pages and the full chart image: geometry, grid lines and the cell
// rendering rules, by pixel and by the recorded symbol draws.
#include <cstring>
#include <map>

#include "export_fixture.hpp"
#include "rt/gfx_sprite.hpp"

using namespace tavrin;

namespace {

constexpr uint32_t kA = 0x3050D0, kB = 0x20A040, kC = 0xC08020;

struct SpriteDraw {
  double frame, x, y;
  bool operator==(const SpriteDraw&) const = default;
};
std::vector<SpriteDraw> sprite_draws(const char* name) {
  std::vector<SpriteDraw> out;
  const double id = rt::sprite_find(name).id;
  for (const auto& c : rt::gfx::recorder_calls())
    if (c.name == "draw_sprite" && c.args[0] == id) out.push_back({c.args[1], c.args[2], c.args[3]});
  return out;
}

// Width of the vertical line at x of a page: the run of black pixels around
// it on a row through empty cells.
int line_width_at(rt::Surface s, int x, int y) {
  int w = 0;
  for (int d = -2; d <= 2; ++d)
    if (x + d >= 0 && x + d < rt::surface_get_width(s)) w += rgb(s, x + d, y) == 0 ? 1 : 0;
  return w;
}

}  // namespace

class ChartPages : public ExportTest {};

TEST_F(ChartPages, CutIntoPagesOfSixtyByEighty) {
  struct Case {
    int w, h;
    std::vector<std::array<int, 4>> pages;  // column, row, width, height
  };
  const Case cases[] = {
      {60, 80, {{0, 0, 962, 1282}}},
      {61, 81, {{0, 0, 962, 1282}, {1, 0, 18, 1282}, {0, 1, 962, 18}, {1, 1, 18, 18}}},
      {7, 5, {{0, 0, 114, 82}}},
  };
  for (const Case& k : cases) {
    make_chart(k.w, k.h);
    const std::vector<PageRecord> pages = image_export_chart_create_pages(records());
    ASSERT_EQ(pages.size(), k.pages.size()) << k.w;
    for (size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(pages[i].column, k.pages[i][0]) << k.w << " page " << i;
      EXPECT_EQ(pages[i].row, k.pages[i][1]) << k.w << " page " << i;
      EXPECT_EQ(rt::surface_get_width(pages[i].surface), k.pages[i][2]) << k.w << " page " << i;
      EXPECT_EQ(rt::surface_get_height(pages[i].surface), k.pages[i][3]) << k.w << " page " << i;
      EXPECT_EQ(rt::buffer_get_size(pages[i].buffer), int64_t{k.pages[i][2]} * k.pages[i][3] * 4);
      // The copy holds the surface's pixels.
      EXPECT_EQ(static_cast<const uint32_t*>(rt::buffer_get_address(pages[i].buffer))[k.pages[i][2] + 5],
                px(pages[i].surface, 5, 1));
    }
  }
}

TEST_F(ChartPages, HeavyLinesOnEveryTenthChartLine) {
  make_chart(125, 10);
  const std::vector<PageRecord> pages = image_export_chart_create_pages(records());
  ASSERT_EQ(pages.size(), 3u);
  const rt::Surface p1 = pages[1].surface;  // chart columns 60-119
  for (int i = 0; i <= 60; ++i) {
    const int expected = (60 + i) % 10 == 0 ? (i == 0 ? 2 : 3) : 1;  // x = 0 has a pixel off the page
    EXPECT_EQ(line_width_at(p1, 16 * i, 40), expected) << "line " << 60 + i;
  }
  // The last page (columns 120-124) ends with a light line.
  EXPECT_EQ(line_width_at(pages[2].surface, 80, 40), 1);
  // Horizontal: the first line of a page is heavy.
  EXPECT_EQ(rgb(p1, 40, 0), 0u);
  EXPECT_EQ(rgb(p1, 40, 1), 0u);
  EXPECT_EQ(rgb(p1, 40, 2), 0xFFFFFFu);
}

TEST_F(ChartPages, FullImageEdgesFollowTheChartsOwnLineNumbers) {
  struct Case {
    int w;
    int rightEdge, rightWidth;
  };
  for (const Case& k : {Case{1, 16, 1}, Case{10, 160, 2}, Case{11, 176, 1}}) {
    make_chart(k.w, 25);
    exp().imageExportStitchWidth = 16 * k.w + 2;
    exp().imageExportStitchHeight = 16 * 25 + 2;
    exp().surfImageExportChartStitch = rt::surface_create(exp().imageExportStitchWidth, exp().imageExportStitchHeight);
    image_export_chart_create_full_page(records());
    const rt::Surface s = exp().surfImageExportChartStitch;
    // A heavy right edge shows two of its three pixels, the third is past
    // the image's two spare pixels only when light.
    int w = 0;
    for (int d = -2; d <= 1; ++d) w += rgb(s, k.rightEdge + d, 40) == 0 ? 1 : 0;
    EXPECT_EQ(w, k.rightWidth == 2 ? 3 : 1) << k.w;
    for (int y : {0, 160, 320}) EXPECT_EQ(rgb(s, 8, y + 1), 0u) << k.w << " heavy row " << y;
    EXPECT_EQ(rgb(s, 8, 401), 0xFFFFFFu) << k.w << " light bottom edge";
  }
}

TEST_F(ChartPages, CellRules) {
  struct Case {
    const char* name;
    uint32_t full;
    std::array<uint32_t, 4> quarters;
    std::array<uint32_t, 4> shown;  // colour at the four quarter samples
    std::vector<SpriteDraw> fullSymbols, quarterSymbols;
  };
  constexpr uint32_t bg = 0xFFFFFF;
  const Case cases[] = {
      {"empty", 0, {0, 0, 0, 0}, {bg, bg, bg, bg}, {}, {}},
      {"full stitch", opaque(kA), {0, 0, 0, 0}, {kA, kA, kA, kA}, {{0, 3, 2}}, {}},
      {"full stitch of alpha 1", 0x01000000u | kA, {0, 0, 0, 0}, {kA, kA, kA, kA}, {{0, 3, 2}}, {}},
      {"four equal quarters, no full stitch", 0, {opaque(kB), opaque(kB), opaque(kB), opaque(kB)},
       {kB, kB, kB, kB}, {{1, 3, 2}}, {}},
      {"four equal quarters over another full stitch", opaque(kA),
       {opaque(kB), opaque(kB), opaque(kB), opaque(kB)}, {kB, kB, kB, kB}, {{1, 3, 2}}, {}},
      {"full stitch with one other quarter", opaque(kA), {0, opaque(kB), 0, 0}, {kA, kB, kA, kA}, {},
       {{0, 3, 2}, {1, 11, 2}, {0, 3, 10}, {0, 11, 10}}},
      {"one quarter alone", 0, {opaque(kB), 0, 0, 0}, {kB, bg, bg, bg}, {}, {{1, 3, 2}}},
      {"alpha 0 with colour bits is present", 0, {0, 0, 0, kC}, {bg, bg, bg, kC}, {}, {{2, 11, 10}}},
      {"three of one and one other", 0, {opaque(kA), opaque(kA), opaque(kA), opaque(kB)}, {kA, kA, kA, kB}, {},
       {{0, 3, 2}, {0, 11, 2}, {0, 3, 10}, {1, 11, 10}}},
  };
  for (const Case& k : cases) {
    make_chart(1, 1);
    add_colour(kA, 0);
    add_colour(kB, 1);
    add_colour(kC, 2);
    exp().imageExportChartColorRadioButton = {false, true};
    set_full(0, 0, k.full);
    for (int q = 0; q < 4; ++q) set_quarter(0, 0, q, k.quarters[q]);
    rt::gfx::recorder_set_enabled(true);
    rt::gfx::recorder_clear();
    const std::vector<PageRecord> pages = image_export_chart_create_pages(records());
    rt::gfx::recorder_set_enabled(false);
    ASSERT_EQ(pages.size(), 1u);
    // The colour of each quarter: the last square drawn over its centre.
    const double centres[4][2] = {{4, 4}, {12, 4}, {4, 12}, {12, 12}};
    for (int q = 0; q < 4; ++q) {
      double colour = -1;
      for (const auto& c : rt::gfx::recorder_calls())
        if (c.name == "draw_rectangle_colour" && c.args[0] <= centres[q][0] && centres[q][0] <= c.args[2] &&
            c.args[1] <= centres[q][1] && centres[q][1] <= c.args[3])
          colour = c.args[4];
      EXPECT_EQ(colour, k.shown[q]) << k.name << " q" << q;
    }
    // Where no glyph covers it, the page shows it.
    EXPECT_EQ(rgb(pages[0].surface, 2, 15), k.shown[2]) << k.name;
    EXPECT_EQ(sprite_draws("spr_symbols_16"), k.fullSymbols) << k.name;
    EXPECT_EQ(sprite_draws("spr_symbols_8"), k.quarterSymbols) << k.name;
  }
}

TEST_F(ChartPages, GreyFillsTrueColourSymbolsAndColoursWithoutASymbol) {
  make_chart(4, 1);
  tab().imageBlendBackgroundColor = rt::Colour{0x0000FF};
  // Two colours of one grey (38) keep their own symbols; the third has none.
  add_colour(0x000080, 4);
  add_colour(0x004100, 5);
  set_full(1, 0, opaque(0x000080));
  set_full(2, 0, opaque(0x004100));
  set_full(3, 0, opaque(0x101010));
  rt::gfx::recorder_set_enabled(true);
  rt::gfx::recorder_clear();
  std::vector<PageRecord> pages = image_export_chart_create_pages(records());
  rt::gfx::recorder_set_enabled(false);
  const rt::Surface s = pages[0].surface;
  EXPECT_EQ(rgb(s, 14, 14), 0x4C4C4Cu);  // a red background as grey (76, 76, 76)
  EXPECT_EQ(rgb(s, 30, 14), 0x262626u);
  EXPECT_EQ(rgb(s, 46, 14), 0x262626u);
  EXPECT_EQ(rgb(s, 62, 14), 0x101010u);  // its square, without a glyph
  EXPECT_EQ(sprite_draws("spr_symbols_16"), (std::vector<SpriteDraw>{{4, 19, 2}, {5, 35, 2}}));

  exp().imageExportChartColorRadioButton = {false, true};
  pages = image_export_chart_create_pages(records());
  EXPECT_EQ(rgb(pages[0].surface, 14, 14), 0x0000FFu);
  EXPECT_EQ(rgb(pages[0].surface, 30, 14), 0x000080u);
}

TEST_F(ChartPages, LastColumnQuartersStayInTheirRow) {
  make_chart(3, 2);
  add_colour(kA, 0);
  exp().imageExportChartColorRadioButton = {false, true};
  set_quarter(2, 0, 3, opaque(kA));  // bottom-right of the last stitch of row 0
  exp().imageExportStitchWidth = 50;
  exp().imageExportStitchHeight = 34;
  exp().surfImageExportChartStitch = rt::surface_create(50, 34);
  image_export_chart_create_full_page(records());
  const rt::Surface s = exp().surfImageExportChartStitch;
  EXPECT_EQ(rgb(s, 32 + 9, 15), kA);
  EXPECT_EQ(rgb(s, 9, 16 + 7), 0xFFFFFFu);  // not at the start of row 1
}

TEST_F(ChartPages, TwoRendersLeaveOneBuffer) {
  make_chart(4, 4);
  exp().imageExportStitchWidth = exp().imageExportStitchHeight = 66;
  exp().surfImageExportChartStitch = rt::surface_create(66, 66);
  const int64_t before = rt::buffer_count();
  image_export_chart_create_full_page(records());
  const rt::Buffer first = exp().buffImageExportChartStitch;
  image_export_chart_create_full_page(records());
  EXPECT_FALSE(rt::buffer_exists(first));
  EXPECT_TRUE(rt::buffer_exists(exp().buffImageExportChartStitch));
  EXPECT_EQ(rt::buffer_count(), before + 1);
}

TEST_F(ChartPages, ChartsAboveFiveHundredHaveNoQuarters) {
  make_chart(501, 2);
  add_colour(kA, 0);
  exp().imageExportChartColorRadioButton = {false, true};
  set_full(500, 1, opaque(kA));
  const std::vector<PageRecord> pages = image_export_chart_create_pages(records());
  ASSERT_EQ(pages.size(), 9u);
  EXPECT_EQ(rt::surface_get_width(pages[8].surface), 16 * 21 + 2);  // columns 480-500
  EXPECT_EQ(rgb(pages[8].surface, 16 * 20 + 14, 16 + 14), kA);
}

// With the full chart image made (the Full preview), the pages are cut from
// it: records without pictures of their own, drawn from the image. Drawn 1:1
// (the PDF's sheets) and scaled (the Page preview) they must give the
// rendered pages' pixels to the byte, light and heavy last edges, quarters,
// empty cells and the white corner past both edge lines alike.
TEST_F(ChartPages, PagesCutFromTheFullImageDrawAsTheRenderedPages) {
  const auto pixels = [](rt::Surface s) {
    const rt::SurfacePixels p = rt::surface_pixels(s);
    return std::vector<uint8_t>(p.data, p.data + p.size_bytes());
  };
  // Places and scales of the preview: fractions of a pixel, shrunk and
  // enlarged, and one where the corner pixels fall on whole target pixels.
  const struct Draw {
    double x, y, s;
  } draws[] = {{3, 2, 0.25}, {2.3, 1.6, 0.1875}, {0.5, 0.75, 0.5}, {1.2, 3.9, 0.9}, {0, 0, 1.5}, {4, 4, 0.125}};
  for (const auto& [w, h] : {std::pair{65, 85}, std::pair{70, 90}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    make_chart(w, h);
    export_release_tab(exp());
    mix_cells({kA, kB, kC});
    exp().imageExportChartColorRadioButton = {false, true};
    exp().imageExportChartPageRadioButton = {true, false};
    const std::vector<PageRecord> rendered = image_export_chart_create_pages(records());
    export_chart_ensure_pictures(records());
    ASSERT_TRUE(rt::surface_exists(exp().surfImageExportChartStitch));
    rt::gfx::recorder_set_enabled(true);
    rt::gfx::recorder_clear();
    const std::vector<PageRecord> cut = image_export_chart_create_pages(records());
    rt::gfx::recorder_set_enabled(false);
    EXPECT_TRUE(sprite_draws("spr_symbols_16").empty()) << "the cells were drawn again";
    ASSERT_EQ(cut.size(), rendered.size());
    for (size_t i = 0; i < cut.size(); ++i) {
      SCOPED_TRACE("page " + std::to_string(i));
      EXPECT_TRUE(cut[i].surface.is_none() && cut[i].buffer.is_none());
      EXPECT_TRUE(chart_page_ready(exp(), cut[i]));
      const PageBox box = chart_page_box(w, h, cut[i]);
      ASSERT_EQ(rt::surface_get_width(rendered[i].surface), box.width);
      ASSERT_EQ(rt::surface_get_height(rendered[i].surface), box.height);
      // 1:1 at (2, 1) of a larger target.
      const rt::Surface one = rt::surface_create(box.width + 4, box.height + 3);
      const rt::Surface other = rt::surface_create(box.width + 4, box.height + 3);
      for (const auto& [target, page] : {std::pair{one, &cut[i]}, std::pair{other, &rendered[i]}}) {
        rt::surface_set_target(target);
        draw_chart_page(exp(), box, *page, 2, 1);
        rt::surface_reset_target();
      }
      EXPECT_EQ(pixels(one), pixels(other));
      EXPECT_EQ(px(one, 1 + box.width, box.height), 0xFFFFFFFFu) << "the corner past both edge lines";
      rt::surface_free(one);
      rt::surface_free(other);
      for (const Draw& d : draws) {
        SCOPED_TRACE(testing::Message() << d.x << ", " << d.y << " at " << d.s);
        const int tw = static_cast<int>(box.width * d.s + 8), th = static_cast<int>(box.height * d.s + 8);
        const rt::Surface a = rt::surface_create(tw, th), b = rt::surface_create(tw, th);
        for (const auto& [target, page] : {std::pair{a, &cut[i]}, std::pair{b, &rendered[i]}}) {
          rt::surface_set_target(target);
          draw_chart_page_scaled(exp(), box, *page, d.x, d.y, d.s);
          rt::surface_reset_target();
        }
        EXPECT_EQ(pixels(a), pixels(b));
        rt::surface_free(a);
        rt::surface_free(b);
      }
    }
  }
}
