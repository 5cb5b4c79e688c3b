// The pieces of the PDF import on small drawn pictures: page image files,
// page analysis and classification, size classes and trims, stitching, and
// the arrangement search.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/pdf.h"
#include "extension/pdf/pdf_helpers.hpp"
#include "pdf/common/page_image_file.hpp"
#include "pdf/import/arrangement.hpp"
#include "pdf/import/chart_tiles.hpp"
#include "pdf/import/page_analysis.hpp"
#include "pdf/import/page_reading.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;
using namespace tavrin::ext::pdf;

RgbImage white(int w, int h) {
  RgbImage img;
  img.width = w;
  img.height = h;
  img.rgb.assign(static_cast<size_t>(w) * h * 3, 255);
  return img;
}

void fill(RgbImage& img, int x0, int y0, int w, int h, uint8_t v = 0) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      if (x >= 0 && y >= 0 && x < img.width && y < img.height)
        std::memset(img.rgb.data() + (static_cast<size_t>(y) * img.width + x) * 3, v, 3);
}

// A ruled grid: lines of `thick` pixels every `pitch` pixels, from (x0, y0).
void grid(RgbImage& img, int x0, int y0, int columns, int rows, int pitch, int thick = 1, bool lastRow = true) {
  for (int c = 0; c <= columns; ++c) fill(img, x0 + c * pitch, y0, thick, rows * pitch + thick);
  for (int r = 0; r <= rows; ++r)
    if (lastRow || r < rows) fill(img, x0, y0 + r * pitch, columns * pitch + thick, thick);
}

PageLineAnalysis analyse(const RgbImage& img) { return AnalyzePageLines(img.rgb.data(), img.width, img.height); }

TEST(PageImageFiles, NamesWriteAndRead) {
  TempDir dir;
  EXPECT_EQ(PageImageName("/f", 0), "/f/PDF0000.bin");
  EXPECT_EQ(PageImageName("/f", 3), "/f/PDF0003.bin");
  EXPECT_EQ(PageImageName("/f", 10000), "/f/PDF10000.bin");
  RgbImage img = white(3, 2);
  img.rgb[0] = 10, img.rgb[1] = 20, img.rgb[2] = 30;
  const std::string path = dir.file("PDF0000.bin");
  ASSERT_TRUE(WriteRawRgbFile(path, img.rgb.data(), img.rgb.size(), 3, 2));
  const std::string bytes = read_text(path);
  ASSERT_EQ(bytes.size(), 12u + 4 * 6);
  EXPECT_EQ(bytes.substr(0, 12), std::string("\x03\0\0\0\x02\0\0\0\x04\0\0\0", 12));
  EXPECT_EQ(bytes.substr(12, 8), std::string("\x0a\x14\x1e\xff\xff\xff\xff\xff", 8));
  PageImage back;
  std::string error;
  ASSERT_TRUE(ReadPageImageFile(path, back, &error)) << error;
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.rgba.size(), 24u);
  // A short RGB array or an absurd size writes nothing and keeps the old file.
  EXPECT_FALSE(WriteRawRgbFile(path, img.rgb.data(), 17, 3, 2));
  EXPECT_FALSE(WriteRawRgbFile(path, img.rgb.data(), img.rgb.size(), 65536, 65536));
  EXPECT_EQ(read_text(path), bytes);
  EXPECT_FALSE(WriteRawRgbFile(dir.file("missing/PDF0000.bin"), img.rgb.data(), img.rgb.size(), 3, 2));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(PageImageFiles, ReaderRefusesWhatDoesNotFit) {
  auto file = [](int32_t w, int32_t h, int32_t bpp, size_t pixels) {
    std::string b(12 + pixels, '\xff');
    std::memcpy(b.data(), &w, 4);
    std::memcpy(b.data() + 4, &h, 4);
    std::memcpy(b.data() + 8, &bpp, 4);
    return b;
  };
  const struct {
    const char* name;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"good", file(2, 3, 4, 24), true},          {"three bytes a pixel", file(2, 3, 3, 18), false},
      {"one byte short", file(2, 3, 4, 23), false}, {"one byte over", file(2, 3, 4, 25), false},
      {"negative width", file(-2, 3, 4, 24), false}, {"absurd size", file(65536, 65536, 4, 0), false},
      {"header cut", std::string("\x02\0\0\0", 4), false},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageImage img;
    std::string error;
    EXPECT_EQ(ParsePageImageFile(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), img, &error), c.ok);
    std::FILE* f = std::fopen(dir.file("x.bin").c_str(), "wb");
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    EXPECT_EQ(ReadPageImageFile(dir.file("x.bin"), img, &error), c.ok);
  }
}

TEST(PageImageFiles, FailedWriteKeepsTheIndex) {
  TempDir dir;
  ExtractionRun run;
  run.folder = dir.file("missing");
  RgbImage img = white(2, 2);
  EXPECT_FALSE(run.write_image(img));
  EXPECT_EQ(run.image_index, 0);
  run.folder = dir.path().string();
  EXPECT_TRUE(run.write_image(img));
  EXPECT_TRUE(run.write_image(img));
  EXPECT_EQ(run.image_index, 2);
  EXPECT_TRUE(fs::exists(dir.file("PDF0001.bin")));
}

TEST(PageImageFiles, ClearingRemovesOnlyBinFiles) {
  TempDir dir;
  for (const char* name : {"PDF0000.bin", "notes.txt", "a.bin.png"}) std::fclose(std::fopen(dir.file(name).c_str(), "w"));
  fs::create_directory(dir.file("folder.bin"));
  fs::create_symlink(dir.file("notes.txt"), dir.file("link.bin"));
  ClearPageImages(dir.path().string());
  EXPECT_FALSE(fs::exists(dir.file("PDF0000.bin")));
  EXPECT_FALSE(fs::is_symlink(dir.file("link.bin")));
  EXPECT_TRUE(fs::exists(dir.file("notes.txt")));
  EXPECT_TRUE(fs::exists(dir.file("a.bin.png")));
  EXPECT_TRUE(fs::is_directory(dir.file("folder.bin")));
  ClearPageImages(dir.file("missing"));
}

TEST(PageAnalysis, DarkPixelThreshold) {
  const uint8_t dark[3] = {127, 127, 127}, light[3] = {128, 128, 128};
  EXPECT_TRUE(is_dark(dark));
  EXPECT_FALSE(is_dark(light));
}

TEST(PageAnalysis, ClassifiesDrawnPages) {
  struct Case {
    const char* name;
    std::function<void(RgbImage&)> draw;
    bool chart;
    const char* reason;
  };
  const Case cases[] = {
      {"blank", [](RgbImage&) {}, false, "no content box detected"},
      {"4 x 4 table", [](RgbImage& p) { grid(p, 50, 50, 4, 4, 60, 2); }, false, "too few qualifying lines"},
      {"chart grid", [](RgbImage& p) { grid(p, 40, 40, 30, 30, 10); }, true, ""},
      {"colour key",
       [](RgbImage& p) {
         fill(p, 40, 40, 25, 320);  // the swatch column
         fill(p, 340, 40, 1, 320);  // the table's right rule
         for (int r = 0; r < 8; ++r) fill(p, 40, 40 + r * 40, 300, 30);  // swatch rows
       },
       false, "too few separate line groups (looks like a solid block, not a grid)"},
      {"thick frame",
       [](RgbImage& p) {
         grid(p, 40, 40, 30, 30, 10);
         fill(p, 40, 40, 302, 60);
       },
       false, nullptr},
      {"small grid", [](RgbImage& p) { grid(p, 5, 5, 22, 22, 1); }, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RgbImage page = white(400, 400);
    c.draw(page);
    const PageLineAnalysis a = analyse(page);
    const Classification k = ClassifyChartPage(a, page.width, page.height);
    EXPECT_EQ(k.chart, c.chart) << k.reason;
    if (c.reason != nullptr) {
      EXPECT_EQ(k.reason, c.reason);
    }
  }
  RgbImage blank = white(400, 400);
  const PageLineAnalysis b = analyse(blank);
  EXPECT_EQ(b.box_top, -1);
  EXPECT_EQ(b.ink_left, -1);
  EXPECT_EQ(b.qualifying_rows, 0);
  RgbImage table = white(400, 400);
  grid(table, 50, 50, 4, 4, 60, 2);
  const PageLineAnalysis t = analyse(table);
  EXPECT_EQ(t.qualifying_rows, 10);
  EXPECT_EQ(t.qualifying_columns, 10);
  EXPECT_EQ(t.box_top, 50);
  EXPECT_EQ(t.frame_top, 2);
}

TEST(PageAnalysis, MissingLastRuleExtendsTheBox) {
  RgbImage page = white(400, 400);
  grid(page, 40, 40, 30, 30, 10, 1, /*lastRow=*/false);
  const PageLineAnalysis a = analyse(page);
  EXPECT_EQ(a.box_bottom, 340);  // where the vertical rules end
  EXPECT_EQ(a.frame_bottom, 0);
  // With only two row groups there is no pitch and no extension.
  RgbImage two = white(400, 400);
  for (int c = 0; c <= 30; ++c) fill(two, 40 + c * 10, 40, 1, 300);
  fill(two, 40, 40, 301, 1);
  fill(two, 40, 50, 301, 1);
  EXPECT_EQ(analyse(two).box_bottom, 50);
}

// A light-on-dark copy of a ruled grid: dark fabric with light rules.
RgbImage dark_fabric(int side, int x0, int cells, int pitch) {
  RgbImage page = white(side, side);
  fill(page, x0, x0, cells * pitch + 1, cells * pitch + 1, 30);
  for (int c = 0; c <= cells; ++c) fill(page, x0 + c * pitch, x0, 1, cells * pitch + 1, 220);
  for (int r = 0; r <= cells; ++r) fill(page, x0, x0 + r * pitch, cells * pitch + 1, 1, 220);
  return page;
}

TEST(PageReading, SecondReadingsFindChartsTheRulingMisses) {
  struct Case {
    const char* name;
    std::function<RgbImage()> draw;
    bool chart;
    const char* pass;
  };
  const Case cases[] = {
      {"ruled grid: the ruling decides",
       [] {
         RgbImage p = white(400, 400);
         grid(p, 40, 40, 30, 30, 10);
         return p;
       },
       true, ""},
      {"dark filled cells along the top",
       [] {
         RgbImage p = white(400, 400);
         grid(p, 40, 40, 30, 30, 10);
         fill(p, 40, 40, 302, 61, 20);
         return p;
       },
       true, "rules told from solid blocks"},
      {"dark fabric", [] { return dark_fabric(400, 40, 30, 10); }, true, "light rules on dark cells"},
      {"tilted by a degree",
       [] {
         RgbImage p = white(800, 800);
         grid(p, 80, 80, 32, 32, 20);
         return StraightenPage(p, 1.0);
       },
       true, "page turned straight"},
      {"colour key",
       [] {
         RgbImage p = white(400, 400);
         fill(p, 40, 40, 25, 320);
         fill(p, 340, 40, 1, 320);
         for (int r = 0; r < 8; ++r) fill(p, 40, 40 + r * 40, 300, 30);
         return p;
       },
       false, ""},
      {"text",
       [] {
         RgbImage p = white(400, 400);
         for (int line = 0; line < 20; ++line)
           for (int word = 0; word < 12; ++word) fill(p, 30 + word * 28, 30 + line * 18, 6 + (line * 7 + word * 3) % 17, 2);
         return p;
       },
       false, ""},
      {"solid picture without rules",
       [] {
         RgbImage p = white(400, 400);
         for (int b = 0; b < 6; ++b) fill(p, 40, 40 + b * 50, 300, 50, static_cast<uint8_t>(20 + b * 30));
         return p;
       },
       false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbImage page = c.draw();
    const ChartPageReading r = ReadChartPage(page);
    EXPECT_EQ(r.classification.chart, c.chart) << r.classification.reason;
    EXPECT_EQ(r.pass.substr(0, std::strlen(c.pass)), c.pass);  // a turned page is read again after turning
    if (*c.pass == '\0') {
      EXPECT_EQ(r.pass, "");
    }
    if (r.pass.empty()) {  // the ruling analysis, untouched
      const PageLineAnalysis a = analyse(page);
      EXPECT_EQ(r.analysis.box_left, a.box_left);
      EXPECT_EQ(r.analysis.box_bottom, a.box_bottom);
      EXPECT_EQ(r.classification.reason, ClassifyChartPage(a, page.width, page.height).reason);
    }
  }
}

TEST(PageReading, BoxesOfTheSecondReadings) {
  RgbImage filled = white(400, 400);
  grid(filled, 40, 40, 30, 30, 10);
  fill(filled, 40, 40, 302, 61, 20);
  const ChartPageReading f = ReadChartPage(filled);
  EXPECT_EQ(f.analysis.box_left, 40);
  EXPECT_EQ(f.analysis.box_top, 40);
  EXPECT_EQ(f.analysis.box_right, 340);
  EXPECT_EQ(f.analysis.box_bottom, 340);
  // Light rules: the outer ones join the paper, the box still takes in the
  // outer cells.
  const ChartPageReading d = ReadChartPage(dark_fabric(400, 40, 30, 10));
  EXPECT_NEAR(d.analysis.box_left, 40, 1);
  EXPECT_NEAR(d.analysis.box_top, 40, 1);
  EXPECT_NEAR(d.analysis.box_right, 340, 1);
  EXPECT_NEAR(d.analysis.box_bottom, 340, 1);
}

// Rules too faint to read and a cross in every cell: the strokes fall at one
// pitch, half a cell in from the grid's edges, where the cells meet the paper
// through a pale blurred edge, as on a scan.
TEST(PageReading, GridOfStrokesAtTheCellsMiddles) {
  constexpr int x0 = 40, cells = 24, pitch = 16;
  RgbImage page = white(460, 460);
  constexpr int side = cells * pitch;
  fill(page, x0, x0, side, side, 220);
  fill(page, x0 + 2, x0 + 2, side - 4, side - 4, 120);
  for (int r = 0; r < cells; ++r)
    for (int c = 0; c < cells; ++c) {
      fill(page, x0 + c * pitch + 3, x0 + r * pitch + 8, 11, 1);
      fill(page, x0 + c * pitch + 8, x0 + r * pitch + 3, 1, 11);
    }
  const RuledGrid g = ReadChartPage(page).grid;
  ASSERT_TRUE(g.found) << g.reason;
  EXPECT_EQ(g.columns, cells);
  EXPECT_EQ(g.rows, cells);
  EXPECT_NEAR(g.left, x0, 1);
  EXPECT_NEAR(g.top, x0, 1);
  EXPECT_NEAR(g.right, x0 + side, 1);
  EXPECT_NEAR(g.bottom, x0 + side, 1);
}

TEST(PageReading, SkewOfTheLongestRules) {
  RgbImage page = white(900, 900);
  grid(page, 60, 60, 39, 39, 20);
  for (int i = 0; i < 30; ++i) fill(page, 100 + i * 20, 30, 8, 3);  // a line of text above
  EXPECT_EQ(EstimatePageSkew(page.rgb.data(), page.width, page.height), 0.0);
  for (const double degrees : {-1.4, -0.6, 0.3, 1.0}) {
    SCOPED_TRACE(degrees);
    const RgbImage tilted = StraightenPage(page, -degrees);
    const double found = EstimatePageSkew(tilted.rgb.data(), tilted.width, tilted.height);
    EXPECT_NEAR(found, degrees, 0.05);
    const ChartPageReading r = ReadChartPage(tilted);
    EXPECT_TRUE(r.classification.chart);
    if (std::fabs(degrees) >= 1) {  // smaller tilts keep runs long enough to be read as they are
      EXPECT_EQ(r.skew, found);
    }
  }
}

TEST(ChartTiles, SizeClassesAndTrims) {
  EXPECT_EQ(SizeClassValues({1000, 1010, 1020, 1050}), (std::vector<int32_t>{1000, 1000, 1020, 1050}));
  EXPECT_EQ(SizeClassValues({2014, 2000, 2009}), (std::vector<int32_t>{2014, 2000, 2000}));
  EXPECT_EQ(SizeClassValues({4000, 4019, 4021}), (std::vector<int32_t>{4000, 4000, 4021}));  // 0.5 % of 4000 is 20
  EXPECT_EQ(TrailingTrim(1000, {6, 2, 9}), 6);
  EXPECT_EQ(TrailingTrim(100, {6, 6}), 2);
  EXPECT_EQ(TrailingTrim(1000, {0, 0, 3}), 0);
  const TileCut c = NormalizedCut(1010, 500, 1000, 500, 6, 6);
  EXPECT_EQ(c.x, 5);
  EXPECT_EQ(c.width, 994);
  EXPECT_EQ(c.height, 494);
  const TileCut whole = NormalizedCut(5, 5, 5, 5, 6, 6);
  EXPECT_EQ(whole.width, 5);
}

// A run writing into a folder of its own, without a log.
struct TestRun {
  TempDir dir;
  ExtractLog log;
  ExtractionRun run;
  TestRun() {
    run.folder = dir.path().string();
    run.log = &log;
    if (std::getenv("TAVRIN_TEST_LOG") != nullptr) log.open(run.folder, 1);
  }
  // Pages 1, 2 ... cut as the classifying pass cuts them; their numbers.
  std::vector<int32_t> keep_crops(const std::vector<const RgbImage*>& pages) {
    run.page_count = static_cast<int32_t>(pages.size());
    std::vector<int32_t> numbers;
    for (const RgbImage* page : pages) {
      const int32_t n = static_cast<int32_t>(numbers.size()) + 1;
      run.crops[n] = CropChartPage(*page, ReadChartPage(*page));
      numbers.push_back(n);
    }
    return numbers;
  }
  PageImage image(int index) const {
    PageImage img;
    ReadPageImageFile(PageImageName(run.folder, index), img, nullptr);
    return img;
  }
};

// Pages cut by a second reading lose their own trailing frame line: a page
// with a thicker last rule keeps its neighbour from losing as much.
TEST(ChartTiles, SecondReadingsTrimTheirOwnFrames) {
  TestRun r;
  // Charts whose dark top rows hide the rules from the ruling analysis.
  RgbImage thin = white(400, 400);
  grid(thin, 40, 40, 30, 30, 10);
  fill(thin, 40, 40, 302, 61, 20);
  RgbImage thick = thin;
  fill(thick, 338, 40, 3, 301);
  fill(thick, 40, 338, 301, 3);
  r.run.page_count = 2;
  r.run.crops[1] = CropChartPage(thin, ReadChartPage(thin));
  r.run.crops[2] = CropChartPage(thick, ReadChartPage(thick));
  const PageCrop a = r.run.crops[1], b = r.run.crops[2];
  ASSERT_TRUE(a.ok && b.ok && a.second && b.second);
  ASSERT_NE(a.frame_right, b.frame_right);
  const std::vector<ChartTile> tiles = PrepareChartTiles(r.run, {1, 2}, 0, 1);
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_EQ(tiles[0].width, a.w - a.frame_right);
  EXPECT_EQ(tiles[0].height, a.h - a.frame_bottom);
  EXPECT_EQ(tiles[1].width, b.w - b.frame_right);
  EXPECT_EQ(tiles[1].height, b.h - b.frame_bottom);
}

// Pages the ruling analysis cut share the middle of their trailing frames. A
// page whose last column and row of cells are dark reads those cells as part
// of its frame: where that is the middle one, the others' frames are taken
// instead, so no page loses its last cells; elsewhere the middle stays.
TEST(ChartTiles, DarkLastCellsDoNotWidenTheSharedTrim) {
  const int pitch = 16, cells = 30, x0 = 40, side = cells * pitch + 1, edge = x0 + cells * pitch;
  RgbImage plain = white(600, 600);
  grid(plain, x0, x0, cells, cells, pitch);
  RgbImage dark = plain, thick = plain;
  fill(dark, edge - pitch, x0, pitch, side, 20);
  fill(dark, x0, edge - pitch, side, pitch, 20);
  fill(thick, edge - 2, x0, 3, side);
  fill(thick, x0, edge - 2, side, 3);
  struct Case {
    const char* name;
    std::vector<const RgbImage*> pages;
    int trim;
  };
  const Case cases[] = {
      {"a dark page's frame is the middle one", {&plain, &dark}, 1},
      {"a rule is the middle frame", {&plain, &plain, &thick, &dark}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun r;
    const std::vector<int32_t> numbers = r.keep_crops(c.pages);
    for (int32_t n : numbers) {
      ASSERT_TRUE(r.run.crops[n].ok && !r.run.crops[n].second);
      ASSERT_EQ(r.run.crops[n].w, side);
    }
    ASSERT_GT(r.run.crops[static_cast<int32_t>(numbers.size())].frame_right, pitch);  // the dark cells read as frame
    const std::vector<ChartTile> tiles = PrepareChartTiles(r.run, numbers, 0, 1);
    ASSERT_EQ(tiles.size(), c.pages.size());
    for (const ChartTile& t : tiles) {
      EXPECT_EQ(t.width, side - c.trim);
      EXPECT_EQ(t.height, side - c.trim);
    }
  }
}

// A scan tints every colour by its paper. Where no fabric shows among the
// chart's cells the grid estimate cannot read the paper back from the
// lightest cells, so each tile loses the tint of its page's margin; white
// pages, and a chart whose fabric shows, keep their pixels as rendered.
TEST(ChartTiles, PaperTintDividedOutWhereNoFabricShows) {
  const int pitch = 16, cells = 30, x0 = 40;
  const uint8_t thread[3] = {200, 40, 150};
  const auto page_of = [&](bool fabric, const uint8_t paper[3]) {
    RgbImage page = white(600, 600);
    for (int r = 0; r < cells; ++r)
      for (int k = 0; k < cells; ++k) {
        if (fabric && (r * cells + k) % 4 == 0) continue;
        for (int y = 0; y < pitch; ++y)
          for (int x = 0; x < pitch; ++x)
            std::memcpy(page.rgb.data() + (static_cast<size_t>(x0 + r * pitch + y) * page.width + x0 + k * pitch + x) * 3,
                        thread, 3);
      }
    grid(page, x0, x0, cells, cells, pitch);
    for (size_t i = 0; i < page.rgb.size(); ++i)
      page.rgb[i] = static_cast<uint8_t>(std::lround(page.rgb[i] * paper[i % 3] / 255.0));
    return page;
  };
  const uint8_t whitePaper[3] = {255, 255, 255}, tinted[3] = {240, 230, 220};
  const RgbImage whiteCovered = page_of(false, whitePaper), tintedCovered = page_of(false, tinted),
                 tintedFabric = page_of(true, tinted);
  struct Case {
    const char* name;
    std::vector<const RgbImage*> pages;
    bool divided;
  };
  const Case cases[] = {
      {"white pages of covered cells", {&whiteCovered}, false},
      {"tinted pages of covered cells", {&tintedCovered, &tintedCovered}, true},
      {"a white page beside a tinted one", {&whiteCovered, &tintedCovered}, true},
      {"tinted pages whose fabric shows", {&tintedFabric}, false},
      {"fabric showing on one page of two", {&tintedFabric, &tintedCovered}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun r;
    const std::vector<int32_t> numbers = r.keep_crops(c.pages);
    std::vector<PageCrop> cuts;
    for (int32_t n : numbers) {
      ASSERT_TRUE(r.run.crops[n].ok);
      ASSERT_GT(r.run.crops[n].pitch, 0);
      cuts.push_back(r.run.crops[n]);
    }
    const std::vector<ChartTile> tiles = PrepareChartTiles(r.run, numbers, 0, 1);
    ASSERT_EQ(tiles.size(), c.pages.size());
    for (size_t i = 0; i < tiles.size(); ++i) {
      const PageCrop& cut = cuts[i];
      const RgbImage rendered = CopyArea(*c.pages[i], cut.x, cut.y, tiles[i].width, tiles[i].height);
      if (!c.divided || !cut.tinted) {
        EXPECT_EQ(tiles[i].rgb, rendered.rgb) << "page " << i + 1;
        continue;
      }
      // The middle of the cell at (3, 3) comes back to its thread's colour.
      const int mx = x0 + 3 * pitch + pitch / 2 - cut.x, my = x0 + 3 * pitch + pitch / 2 - cut.y;
      const uint8_t* px = tiles[i].rgb.data() + (static_cast<size_t>(my) * tiles[i].width + mx) * 3;
      for (int q = 0; q < 3; ++q) EXPECT_NEAR(px[q], thread[q], 1) << "page " << i + 1;
    }
  }
}

TEST(ChartTiles, StitchTrimsToInkAddsMarginAndFrame) {
  TestRun r;
  RgbImage a = white(120, 160), b = white(120, 150);
  grid(a, 0, 0, 11, 15, 10);
  grid(b, 0, 0, 11, 14, 10);
  ASSERT_TRUE(StitchChartTiles(r.run, {a, b}, {0, 1}, 1, 2));
  const PageImage img = r.image(0);
  // Canvas 240 x 160, trimmed to the ink (111 + 120 wide, 151 high).
  EXPECT_EQ(img.width, 231 + 50);
  EXPECT_EQ(img.height, 151 + 50);
  auto px = [&img](int x, int y) { return img.rgba[(static_cast<size_t>(y) * img.width + x) * 4]; };
  EXPECT_EQ(px(24, 24), 0);
  EXPECT_EQ(px(100, 24), 0);
  EXPECT_EQ(px(img.width - 25, 100), 0);
  EXPECT_EQ(px(10, 10), 255);
  EXPECT_EQ(r.run.image_index, 1);
  // The size cap: the canvas is scaled to at most max_side a side.
  r.run.max_side = 100;
  ASSERT_TRUE(StitchChartTiles(r.run, {a, b}, {0, 1}, 1, 2));
  EXPECT_EQ(r.image(1).width, 100 + 50);
  EXPECT_EQ(r.image(1).height, static_cast<int>(151 * (100.0 / 231)) + 50);
  EXPECT_FALSE(StitchChartTiles(r.run, {white(0, 0)}, {0}, 1, 1));
}

TEST(Arrangement, MatchLinePositions) {
  EXPECT_EQ(MatchLinePositions({}, {}), 1.0);
  EXPECT_EQ(MatchLinePositions({1}, {}), 0.0);
  EXPECT_EQ(MatchLinePositions({100}, {103}), 1.0);
  EXPECT_EQ(MatchLinePositions({100}, {104}), 0.0);
  EXPECT_DOUBLE_EQ(MatchLinePositions({10, 20, 30}, {10, 31}), 4.0 / 5.0);
}

// Tiles cut from one drawn chart grid, so their rules line up across seams.
RgbImage chart_tile(int w, int h, int pitch = 10, int offset = 0) {
  RgbImage t = white(w, h);
  for (int x = offset; x < w; x += pitch) fill(t, x, 0, 1, h);
  for (int y = offset; y < h; y += pitch) fill(t, 0, y, w, 1);
  return t;
}

std::vector<std::pair<int, int>> written_sizes(const TestRun& r) {
  std::vector<std::pair<int, int>> sizes;
  for (int i = 0; i < r.run.image_index; ++i) sizes.push_back({r.image(i).width - 50, r.image(i).height - 50});
  return sizes;
}

TEST(Arrangement, TwoPortraitTilesGiveBothStrips) {
  TestRun r;
  const std::vector<ChartTile> tiles = {chart_tile(120, 160), chart_tile(120, 160)};
  EXPECT_EQ(SearchChartArrangements(r.run, tiles), 2);
  // 1 x 2 (balance 0.667) first, then 2 x 1.
  EXPECT_EQ(written_sizes(r), (std::vector<std::pair<int, int>>{{240, 160}, {120, 320}}));
}

TEST(Arrangement, FourSquaresPutTheSquareGridFirst) {
  TestRun r;
  const std::vector<ChartTile> tiles(4, chart_tile(100, 100));
  EXPECT_EQ(SearchChartArrangements(r.run, tiles), 3);
  EXPECT_EQ(written_sizes(r), (std::vector<std::pair<int, int>>{{200, 200}, {400, 100}, {100, 400}}));
}

TEST(Arrangement, AColourKeyAtTheEndIsAStray) {
  TestRun r;
  std::vector<ChartTile> tiles(4, chart_tile(100, 100));
  RgbImage key = white(50, 40);
  fill(key, 0, 0, 50, 15);
  fill(key, 0, 25, 50, 15);
  tiles.push_back(key);
  EXPECT_EQ(SearchChartArrangements(r.run, tiles), 4);  // 2x2, 1x4, 4x1, then the key alone
  const auto sizes = written_sizes(r);
  ASSERT_EQ(sizes.size(), 4u);
  EXPECT_EQ(sizes[0], (std::pair<int, int>{200, 200}));
  EXPECT_EQ(sizes[3], (std::pair<int, int>{50, 40}));
}

// Tiles cut from a filled chart of colour bands: left half one colour, right
// half another, so colours carry across a seam only where the tiles met.
RgbImage banded_tile(int w, int h, bool leftHalf) {
  RgbImage t = white(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = t.rgb.data() + (static_cast<size_t>(y) * w + x) * 3;
      const bool red = leftHalf == (x < w / 2);
      p[0] = red ? 200 : 40, p[1] = 40, p[2] = red ? 40 : 200;
    }
  for (int x = 0; x < w; x += 10) fill(t, x, 0, 1, h);
  for (int y = 0; y < h; y += 10) fill(t, 0, y, w, 1);
  return t;
}

TEST(Arrangement, SeamColoursPutTheStackedGridFirst) {
  const ChartTile top = banded_tile(120, 160, true), bottom = banded_tile(120, 160, true);
  EXPECT_GT(SeamContinuity(top, bottom, false), 0.9);
  EXPECT_LT(SeamContinuity(top, bottom, true), 0.2);
  EXPECT_DOUBLE_EQ(ArrangementContinuity({top, bottom}, {0, 1}, 2, 1), SeamContinuity(top, bottom, false));
  // Portrait tiles: 1 x 2 is the more balanced grid, but only 2 x 1 carries
  // the colours across.
  TestRun r;
  EXPECT_EQ(SearchChartArrangements(r.run, {top, bottom}), 2);
  const auto sizes = written_sizes(r);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes[0], (std::pair<int, int>{120, 320}));
  // Ruled white tiles carry across alike in every grid: the order stays.
  EXPECT_DOUBLE_EQ(SeamContinuity(chart_tile(120, 160), chart_tile(120, 160), true), 1.0);
}

TEST(Arrangement, NothingPassesSoTheBestGridIsWritten) {
  TestRun r;
  const std::vector<ChartTile> tiles = {chart_tile(100, 140, 10), chart_tile(80, 60, 7, 3), chart_tile(130, 80, 13, 5)};
  EXPECT_EQ(SearchChartArrangements(r.run, tiles), 1);
}

}  // namespace
}  // namespace tavrin::test
