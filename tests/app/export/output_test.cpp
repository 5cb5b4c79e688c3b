// The export's sheets through CreatePdf: a 130 x 170 chart of 60 threads
// with quarters and back stitches, its sheets placed as the export places
// them, checked with qpdf and rendered at 300 dpi by poppler and mupdf.
#include <cmath>

#include "api/pdf.h"
#include "export/symbols.hpp"
#include "export_fixture.hpp"
#include "extension/pdf/pdf_helpers.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "support/temp_dir.hpp"

using namespace tavrin;
using tavrin::test::TempDir;
using tavrin::test::pdf::quoted;
using tavrin::test::pdf::read_ppm;
using tavrin::test::pdf::run_command;

namespace {

constexpr int kW = 130, kH = 170, kColours = 60;
// Sheet pixels to 300-dpi page pixels: a 1152-pixel sheet fills the page's
// 612-point width, 5 points below its top.
constexpr double kScale = 612.0 / 1152 * 300 / 72;
constexpr double kTop = (792 - 1472 * 612.0 / 1152) / 2 * 300 / 72;
int page_x(double sx) { return static_cast<int>((sx + 0.5) * kScale); }
int page_y(double sy) { return static_cast<int>(kTop + (sy + 0.5) * kScale); }

bool near(const uint8_t* p, uint32_t colour, int tolerance) {
  return std::abs(p[0] - static_cast<int>(colour & 0xFF)) <= tolerance &&
         std::abs(p[1] - static_cast<int>(colour >> 8 & 0xFF)) <= tolerance &&
         std::abs(p[2] - static_cast<int>(colour >> 16 & 0xFF)) <= tolerance;
}

}  // namespace

class ChartOutput : public ExportTest {
 protected:
  TempDir dir;
  tavrin::test::pdf::PrivateTempFolder temp;
  tavrin::test::pdf::BoxRecorder boxes;

  std::string folder() { return dir.path().string() + "/"; }
  uint32_t colour_at(int x, int y) { return thread(((x / 13) + (y / 17) * 10) % kColours * 3); }

  void SetUp() override {
    ExportTest::SetUp();
    make_chart(kW, kH);
    for (int i = 0; i < kColours; ++i) add_colour(thread(i * 3), i, i == 0 ? 5000 : 100);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        set_full(x, y, opaque(colour_at(x, y)));
        if ((x * 7 + y * 3) % 11 == 0) set_quarter(x, y, 1, opaque(thread(((x + y) % kColours) * 3)));
      }
    // One back stitch along node row 20 from node 10 to node 150 (stitches
    // 5 to 75 of row 10), across the first page edge.
    back = thread(15);
    for (int px = 4 * 10 - 1; px <= 4 * 150; ++px)
      for (int py : {4 * 20 - 1, 4 * 20}) pixels(2)[py * 8 * kW + px] = opaque(back);
    rt::buffer_set_surface(tab().mapImageCurrentBuffs->buffs[2], tab().surfImageBackStitch, 0);
    ext_extract_back_stitch_segments.bind(&ExtractBackStitchSegments);
    // The first thread owns none of its 3 skeins, the second two of one.
    rt::ds_map_set(control.colorPicker.mapMyStash, code(thread(3)), 2);
    tab().imageToggleExportChart = true;
    exp().imageExportChartColorRadioButton = {false, true};
    exp().imageExportChartPageRadioButton = {false, true};
  }
  std::string code(uint32_t colour) {
    return rt::string(rt::ds_map_find_value(
        rt::as_map(rt::ds_map_find_value(control.catalogue.mapAllColorsToInfo, static_cast<double>(colour))), "DMC"));
  }
  bool place(rt::Surface picture, const std::string& name) {
    const rt::Surface s = rt::surface_create(kSheetWidth, kSheetHeight);
    rt::surface_set_target(s);
    rt::draw_clear_alpha(rt::Colour{0xFFFFFF}, 1);
    rt::draw_surface(picture, kSheetMargin, kSheetMargin);
    rt::surface_reset_target();
    const bool ok = rt::surface_save(s, folder() + name + ".png");
    rt::surface_free(s);
    return ok;
  }
  // The export's sheets, as the image tab's PDF export lays them out.
  void write_sheets() {
    ASSERT_TRUE(export_chart_ensure_pictures(records()));
    for (size_t p = 0; p < 2; ++p)
      ASSERT_TRUE(place(exp().surfDmcLedgerStitch[p], "dmc information_" + std::to_string(p)));
    const int side = 2 * kPreviewSheetOrigin;
    const rt::Surface preview = rt::surface_create(side + 8 * kW, side + 8 * kH);
    rt::surface_set_target(preview);
    rt::draw_clear_alpha(rt::Colour{0xFFFFFF}, 1);
    image_export_chart_draw_preview_cells(tab(), exp(), kPreviewSheetOrigin, kPreviewSheetOrigin);
    rt::surface_reset_target();
    ASSERT_TRUE(rt::surface_save(preview, folder() + "preview.png"));
    rt::surface_free(preview);
    ASSERT_TRUE(image_export_chart_save_back_stitch_vectors(tab(), exp(), folder() + "preview",
                                                            kPreviewSheetOrigin, kPreviewSheetOrigin,
                                                            kPreviewCellSize, 0, 0, kW, kH));
    ASSERT_TRUE(image_export_chart_save_symbol_key(tab(), control.catalogue,
                                                   control.projectState.targetFileName, folder()));
    int n = 0;
    for (const PageRecord& r : *exp().imageExportChartStitchPages) {
      const std::string name = "chart_" + std::to_string(++n);
      ASSERT_TRUE(place(r.surface, name));
      const int c0 = kPageColumns * r.column, r0 = kPageRows * r.row;
      ASSERT_TRUE(image_export_chart_save_back_stitch_vectors(
          tab(), exp(), folder() + name, kSheetMargin, kSheetMargin, kChartCellSize, c0, r0,
          std::min(kPageColumns, kW - c0), std::min(kPageRows, kH - r0)));
    }
  }
  std::string pdf() { return dir.file("Rose.pdf"); }
  tavrin::test::pdf::Rgb render(int page, const char* tool) {
    const std::string out = dir.file(std::string(tool) + std::to_string(page));
    const std::string cmd = std::string(tool) == "poppler"
                                ? "pdftoppm -r 300 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                      " -singlefile " + quoted(pdf()) + " " + quoted(out)
                                : "mutool draw -q -r 300 -o " + quoted(out + ".ppm") + " " + quoted(pdf()) + " " +
                                      std::to_string(page);
    EXPECT_EQ(run_command(cmd).status, 0) << cmd;
    return read_ppm(out + ".ppm");
  }

  uint32_t back = 0;
};

TEST_F(ChartOutput, ThePdfHoldsTheChartItsBackStitchesAndTheLegend) {
  write_sheets();
  ASSERT_EQ(CreatePdf(folder().c_str(), dir.path().c_str(), "Rose"), 1.0);
  EXPECT_TRUE(boxes.boxes().empty());
  const auto check = run_command("qpdf --check " + quoted(pdf()));
  EXPECT_EQ(check.status, 0) << check.output;
  // Covers 1-2, preview 3, chart pages 4-12, key sheets 13-15.
  EXPECT_EQ(run_command("qpdf --show-npages " + quoted(pdf())).output, "15\n");

  // Chart page 1 (chart columns 0-59, rows 0-79), as both renderers see it.
  const auto a = render(4, "poppler"), b = render(4, "mutool");
  ASSERT_GT(a.width, 2000);
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  // Alike: 10 x 10-pixel block means agree (the two smooth the image apart).
  double diff = 0;
  int blocks = 0;
  for (int by = 0; by + 10 <= a.height; by += 10)
    for (int bx = 0; bx + 10 <= a.width; bx += 10, ++blocks)
      for (int ch = 0; ch < 3; ++ch) {
        int sa = 0, sb = 0;
        for (int y = by; y < by + 10; ++y)
          for (int x = bx; x < bx + 10; ++x) {
            sa += a.at(x, y)[ch];
            sb += b.at(x, y)[ch];
          }
        diff += std::abs(sa - sb) / 100.0;
      }
  EXPECT_LT(diff / (3.0 * blocks), 4.0);
  for (const auto* img : {&a, &b}) {
    // A known stitch, away from its glyph and the grid.
    for (auto [cx, cy] : {std::pair{5, 5}, std::pair{40, 70}}) {
      const uint8_t* p = img->at(page_x(kSheetMargin + 16 * cx + 14), page_y(kSheetMargin + 16 * cy + 14));
      EXPECT_TRUE(near(p, colour_at(cx, cy), 24)) << cx << "," << cy << ": " << int(p[0]) << " " << int(p[1]) << " "
                                                  << int(p[2]);
    }
    // The back stitch on row 10, drawn sharp over the cells and the grid.
    for (double sx : {300.0, 700.0, 1040.0}) {
      const uint8_t* p = img->at(page_x(sx), page_y(kSheetMargin + 16 * 10));
      EXPECT_TRUE(near(p, back, 24)) << sx;
    }
    // ... ending at stitch 75, on the second page, not past it.
    EXPECT_FALSE(near(img->at(page_x(kSheetMargin + 16 * 59 + 8), page_y(kSheetMargin + 16 * 30)), back, 24));
  }

  // Legend page 1: row 1 owns 0 of its 3 skeins (red), row 2 2 of 1 (green).
  const auto legend = render(1, "poppler");
  const auto count = [&](double y, auto test) {
    int n = 0;
    for (int sy = static_cast<int>(y); sy < y + 16; ++sy)
      for (int sx = kSheetMargin + 700; sx < kSheetMargin + 762; ++sx) n += test(legend.at(page_x(sx), page_y(sy)));
    return n;
  };
  const auto red = [](const uint8_t* p) { return p[0] > 140 && p[1] < 90 && p[2] < 90; };
  const auto green = [](const uint8_t* p) { return p[1] > 90 && p[0] < 70 && p[2] < 110; };
  EXPECT_GT(count(kSheetMargin + 180, red), 10);
  EXPECT_EQ(count(kSheetMargin + 180, green), 0);
  EXPECT_GT(count(kSheetMargin + 200, green), 10);
  EXPECT_EQ(count(kSheetMargin + 200, red), 0);
}

TEST_F(ChartOutput, AFolderThatCannotTakeTheSheetsFailsWithoutHalfFiles) {
  ASSERT_TRUE(export_chart_ensure_pictures(records()));
  EXPECT_FALSE(image_export_chart_save_symbol_key(tab(), control.catalogue,
                                                  control.projectState.targetFileName, folder() + "gone/"));
  EXPECT_FALSE(image_export_chart_save_back_stitch_vectors(tab(), exp(), folder() + "gone/chart_1", 96, 96,
                                                           16, 0, 0, 60, 80));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Symbol legibility at the sheet's own pixels: every two full-cell glyphs
// differ in a tenth of the 10 x 12 glyph box, every two quarter glyphs in
// three pixels, each reading as the same shape on black, white and grey.
class SymbolArt : public ExportTest {};

TEST_F(SymbolArt, GlyphsStayApartAndReadOnAnyFill) {
  struct Set {
    int entry, w, h, minApart;
  };
  for (const Set& set : {Set{kFullCellSymbols, 10, 12, 12}, Set{kQuarterCellSymbols, 5, 6, 3}}) {
    const rt::Sprite sprite = chart_symbol_sprite(set.entry);
    ASSERT_EQ(rt::sprite_get_number(sprite), kSymbolGlyphs);
    // Per fill: each glyph binarised against its fill (dark or light pixels).
    std::vector<std::vector<std::vector<bool>>> shapes;
    for (uint32_t fill : {0x000000u, 0xFFFFFFu, 0x808080u}) {
      shapes.emplace_back();
      const rt::Surface s = rt::surface_create(set.w, set.h);
      for (int g = 0; g < 80; ++g) {
        rt::surface_set_target(s);
        rt::draw_clear_alpha(rt::Colour{fill}, 1);
        rt::draw_sprite(sprite, g, 0, 0);
        rt::surface_reset_target();
        std::vector<bool> dark, light;
        for (int y = 0; y < set.h; ++y)
          for (int x = 0; x < set.w; ++x) {
            const uint32_t c = rgb(s, x, y);
            dark.push_back(c < 0x404040 && fill != 0);
            light.push_back((c & 0xFF) > 0xC0 && fill != 0xFFFFFF);
          }
        // Contrast: something darker or lighter than the fill shows.
        EXPECT_TRUE(std::count(dark.begin(), dark.end(), true) + std::count(light.begin(), light.end(), true) >= 3)
            << "glyph " << g << " on " << fill;
        std::vector<bool> shape(dark.size());
        for (size_t i = 0; i < shape.size(); ++i) shape[i] = fill == 0 ? light[i] : dark[i];
        shapes.back().push_back(shape);
      }
      rt::surface_free(s);
    }
    for (const auto& onFill : shapes)
      for (int a = 0; a < 80; ++a)
        for (int b = a + 1; b < 80; ++b) {
          int d = 0;
          for (size_t i = 0; i < onFill[a].size(); ++i) d += onFill[a][i] != onFill[b][i];
          EXPECT_GE(d, set.minApart) << "entry " << set.entry << " glyphs " << a << " and " << b;
        }
  }
}
