// CreatePdf through the C ABI on generated sheet sets: order, scale, back
// stitches, the failure boxes, and the pages as poppler and mupdf render them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "api/backstitch.h"
#include "api/pdf.h"
#include "core/args.hpp"
#include "core/debug_log.hpp"
#include "extension/pdf/pdf_helpers.hpp"
#include "pdf/assembly/sheets.hpp"
#include "pdf/assembly/vector_file.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;
using namespace tavrin::ext::pdf;
using pdf::BoxRecorder;
using pdf::quoted;
using pdf::run_command;
using pdf::write_file;

// A sheet: RGBA pixels drawn by a function of x and y.
template <class Paint>
void write_sheet(const std::string& path, int w, int h, Paint paint) {
  // The cast comes first so that the product is formed in size_t and not in int.
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The colour word has alpha on top and blue at the bottom, while the PNG writer wants the
      // bytes red, green, blue, alpha.
      const uint32_t c = paint(x, y);  // 0xAARRGGBB
      uint8_t* p = px.data() + (static_cast<size_t>(y) * w + x) * 4;
      p[0] = static_cast<uint8_t>(c >> 16), p[1] = static_cast<uint8_t>(c >> 8), p[2] = static_cast<uint8_t>(c);
      p[3] = static_cast<uint8_t>(c >> 24);
    }
  // A failed ASSERT returns from this helper only, so the calling test goes on and then fails for
  // want of the sheet.
  ASSERT_NE(stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4), 0);
}

// Takes 0xRRGGBB and sets the alpha byte itself, so the sheet is opaque whatever the caller
// passes.
void write_solid(const std::string& path, uint32_t rgb, int w = 60, int h = 80) {
  write_sheet(path, w, h, [rgb](int, int) { return 0xFF000000u | rgb; });
}

// The defaults describe a window of 60 x 80 stitches of 16 px that starts 96 px in from the left
// and top. With 96 px on the far sides as well this fills a sheet of 1152 x 1472 px: 96 + 60 * 16
// + 96 and 96 + 80 * 16 + 96.
struct VectorHeader {
  int32_t version = 1;
  double ox = 96, oy = 96, cell = 16;
  int32_t first_column = 0, first_row = 0, columns = 60, rows = 80;
  double line_width = 0.25;
};

// Builds the bytes of a .bs file: the header, then one record of fixed size per segment. A count
// of -1 stands for the real number of segments; any other value goes into the header as given, so
// that it can disagree with the records behind it.
std::string vector_bytes(const VectorHeader& h, const std::vector<BackStitchSegment>& segs, int32_t count = -1) {
  std::string b(TAVRIN_BS_FILE_HEADER_SIZE + segs.size() * TAVRIN_BS_SEGMENT_SIZE, '\0');
  auto* d = b.data();
  ext::block_put(d, TAVRIN_BS_FILE_VERSION, h.version);
  ext::block_put(d, TAVRIN_BS_FILE_ORIGIN_X, h.ox);
  ext::block_put(d, TAVRIN_BS_FILE_ORIGIN_Y, h.oy);
  ext::block_put(d, TAVRIN_BS_FILE_CELL_SIZE, h.cell);
  ext::block_put(d, TAVRIN_BS_FILE_FIRST_COLUMN, h.first_column);
  ext::block_put(d, TAVRIN_BS_FILE_FIRST_ROW, h.first_row);
  ext::block_put(d, TAVRIN_BS_FILE_COLUMNS, h.columns);
  ext::block_put(d, TAVRIN_BS_FILE_ROWS, h.rows);
  ext::block_put(d, TAVRIN_BS_FILE_LINE_WIDTH, h.line_width);
  ext::block_put(d, TAVRIN_BS_FILE_COUNT, count != -1 ? count : static_cast<int32_t>(segs.size()));
  for (size_t i = 0; i < segs.size(); ++i) {
    char* r = d + TAVRIN_BS_FILE_HEADER_SIZE + i * TAVRIN_BS_SEGMENT_SIZE;
    ext::block_put(r, TAVRIN_BS_SEGMENT_X1, segs[i].x1);
    ext::block_put(r, TAVRIN_BS_SEGMENT_Y1, segs[i].y1);
    ext::block_put(r, TAVRIN_BS_SEGMENT_X2, segs[i].x2);
    ext::block_put(r, TAVRIN_BS_SEGMENT_Y2, segs[i].y2);
    ext::block_put(r, TAVRIN_BS_SEGMENT_COLOUR, segs[i].colour);
  }
  return b;
}

// Sheets go into one folder and the PDF into another, so a test can check that a failed run left
// nothing in the output. The recorded boxes are reached through a static list, which a test with
// several cases has to clear between them.
class CreatePdfTest : public testing::Test {
 protected:
  pdf::PrivateTempFolder private_temp;
  TempDir pages, out;
  BoxRecorder boxes;
  std::string pdf_path(const char* base = "chart") const { return out.file(std::string(base) + ".pdf"); }
  // Gives back the result of CreatePdf, which these tests expect to be 1 for a written PDF and 0
  // for a failure.
  double run(const char* base = "chart") { return CreatePdf(pages.path().c_str(), out.path().c_str(), base); }
  std::string page(const char* name) const { return pages.file(name); }
  // A failing qpdf gives -1, which matches no expected page count.
  int page_count(const std::string& pdf) {
    const auto r = run_command("qpdf --show-npages " + quoted(pdf));
    return r.status == 0 ? std::stoi(r.output) : -1;
  }
  std::string log() const { return read_text(ext::OperationDebugLog::path_for(TAVRIN_PDF_CREATE_LOG)); }
};

TEST_F(CreatePdfTest, FailuresShowTheirBoxAndWriteNoPdf) {
  struct Case {
    const char* name;
    std::vector<const char*> sheets;  // solid sheets; "!" prefix writes a broken file
    const char* base;
    std::vector<std::pair<std::string, std::string>> boxes;
  };
  const std::string bad = page("dmc information_0.png");
  // A lone .rgb.png counts as no sheet at all. A lone preview.png does count, and the run then
  // stops because page 0 of the information sheets is missing. The broken cover gives two boxes,
  // the loader's message first and the path of the sheet second.
  const std::vector<Case> cases = {
      {"empty", {}, "chart", {{"CreatePdf", "No PNG files found."}}},
      {"only scratch", {"a.rgb.png"}, "chart", {{"CreatePdf", "No PNG files found."}}},
      {"only preview",
       {"preview.png"},
       "chart",
       {{"CreatePdf", "Expected DMC ledger page 0 (dmc information_0.png) was not found."}}},
      {"broken cover",
       {"!dmc information_0.png"},
       "chart",
       {{"ConvertPngToRgb", "stbi_load failed"}, {"Failed PNG Conversion", bad}}},
      {"missing output folder",
       {"dmc information_0.png"},
       "missing/chart",
       {{"CreatePdf", "Unable to open '" + out.file("missing/chart") + ".pdf': No such file or directory"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away the sheets of the case before, and with them any scratch files a conversion left
    // beside them.
    for (const auto& e : fs::directory_iterator(pages.path())) fs::remove(e.path());
    BoxRecorder::boxes().clear();
    for (const char* s : c.sheets) {
      // The leading mark is not part of the name: the file is written under the rest of it, with
      // plain text in place of a PNG.
      if (s[0] == '!') write_file(page(s + 1), "not a png");
      else write_solid(page(s), 0x808080);
    }
    EXPECT_EQ(run(c.base), 0.0);
    // Stops here on a different number of boxes, since the loop below uses the expected count to
    // index the recorded ones.
    ASSERT_EQ(BoxRecorder::boxes().size(), c.boxes.size());
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      EXPECT_EQ(BoxRecorder::boxes()[i].title, c.boxes[i].first);
      EXPECT_EQ(BoxRecorder::boxes()[i].text, c.boxes[i].second);
    }
    // Not only the PDF must be missing; no partly written file may stay in the folder either.
    EXPECT_TRUE(fs::is_empty(out.path()));
  }
}

TEST_F(CreatePdfTest, AFailedRunKeepsTheOlderPdf) {
  write_solid(page("dmc information_0.png"), 0x102030);
  ASSERT_EQ(run(), 1.0);
  const std::string before = read_text(pdf_path());
  // The cover is still good, so the run fails on a later sheet while a finished PDF of the same
  // name already stands in the output folder.
  write_file(page("chart01.png"), "broken");
  EXPECT_EQ(run(), 0.0);
  EXPECT_EQ(read_text(pdf_path()), before);
  // Exactly one entry means that the failed run left no temporary file beside the older PDF.
  EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 1);
}

TEST_F(CreatePdfTest, SheetsPrintInOrderAndRerunsSkipScratchFiles) {
  // Each sheet its own grey level, in the order the pages must come.
  const std::vector<std::pair<const char*, int>> sheets = {
      {"symbol key_1.png", 8}, {"chart_10.png", 6},    {"DMC INFORMATION_0.PNG", 0}, {"symbol key_0.png", 7},
      {"chart_ 2.png", 5},     {"preview.png", 2},     {"dmc_information_1.png", 1}, {"chart_ 1.png", 3},
      {"chart_ 1a.png", 4},
  };
  // Level 8 becomes grey 200. Neighbouring levels lie 25 apart, so the tolerance of 2 used below
  // still tells every page from the next.
  for (const auto& [name, level] : sheets) write_solid(page(name), 0x010101u * static_cast<uint32_t>(level * 25));
  // The first pass leaves files such as chart_10.png.rgb.png among the sheets. The second pass
  // must skip them and again give 9 pages.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(run(), 1.0);
    EXPECT_TRUE(BoxRecorder::boxes().empty());
    EXPECT_TRUE(fs::exists(page("chart_10.png.rgb.png")));
    // The sheets are plain grey, so 4 dpi is enough to read their level. With nine pages pdftoppm
    // numbers its files with one digit; from a tenth sheet on it pads the numbers and the names
    // read below would change.
    const auto r = run_command("pdftoppm -r 4 " + quoted(pdf_path()) + " " + quoted(out.file("p")));
    ASSERT_EQ(r.status, 0) << r.output;
    for (int i = 0; i < 9; ++i) {
      const pdf::Rgb img = pdf::read_ppm(out.file("p-" + std::to_string(i + 1) + ".ppm"));
      ASSERT_GT(img.width, 0);
      EXPECT_NEAR(img.at(img.width / 2, img.height / 2)[0], i * 25, 2) << "page " << i + 1;
    }
    EXPECT_EQ(page_count(pdf_path()), 9);
  }
}

TEST_F(CreatePdfTest, LetterSheetIsScaledAndItsBackStitchesDrawnWithCaps) {
  // The width decides the scale: 612 / 1152 = 0.53125, below 792 / 1472. The height becomes 1472 *
  // 0.53125 = 782 points, and the 10 left over are split into 5 above and 5 below.
  write_solid(page("dmc information_0.png"), 0xFFFFFF, 1152, 1472);
  write_solid(page("chart01.png"), 0xFFFFFF, 1152, 1472);
  // Segment ends are given in half stitches: x = 4 is two cells, or 32 px, from the origin, which
  // puts it at (96 + 32) * 0.53125 = 68 on the page. Likewise 118 is column 59 and 124 is column
  // 62, beyond the window of 60. The lowest byte of the colour is red.
  const std::vector<BackStitchSegment> segs = {
      {0, 0, 4, 0, 0x0000FF},        // inside: a line and two caps
      {200, 10, 204, 10, 0x00FF00},  // right of the window: nothing
      {118, 4, 124, 4, 0xFF0000},    // crosses the right edge (column 60): cap at the start only
      {10, 10, 10, 10, 0x123456},    // zero length: a dot
  };
  // The stitches of a sheet are found by its own name with .bs in place of .png.
  write_file(page("chart01.bs"), vector_bytes(VectorHeader{}, segs));
  ASSERT_EQ(run(), 1.0);
  const std::string pdf = read_text(pdf_path());
  // The line width checked below is 0.25 of a 16 px cell at this scale: 0.25 * 16 * 0.53125 =
  // 2.125 points. Half of that is the cap radius, so the first cap starts at 51 + 1.0625, printed
  // as 52.06.
  EXPECT_NE(pdf.find("q 612.000000 0 0 782.000000 0.000000 5.000000 cm /Image"), std::string::npos);
  // First segment: chart (0,0) -> page x = 96 * 0.53125 = 51, y = 5 + 782 - 51 = 736.
  EXPECT_NE(pdf.find("2.125000 w\r\n51.000000 736.000000 m\r\n/DeviceRGB CS\r\n1.000000 0.000000 0.000000 RG\r\n"
                     "68.000000 736.000000 l S"),
            std::string::npos);
  EXPECT_NE(pdf.find("0.000000 w 52.06 736.00 m "), std::string::npos);  // cap of radius 1.0625
  // A stroked line ends in " l S" and a filled cap in " c B ", so counting these texts counts the
  // shapes. The zero-length segment still gives a line and two caps; the one outside the window
  // gives nothing.
  size_t lines = 0, caps = 0;
  for (size_t p = pdf.find(" l S"); p != std::string::npos; p = pdf.find(" l S", p + 1)) ++lines;
  for (size_t p = pdf.find(" c B "); p != std::string::npos; p = pdf.find(" c B ", p + 1)) ++caps;
  EXPECT_EQ(lines, 3u);
  EXPECT_EQ(caps, 2u + 1u + 2u);
  // The crossing line ends on the window edge: x = (96 + 60 * 16) * 0.53125.
  EXPECT_NE(pdf.find("561.000000 719.000000 l S"), std::string::npos);
  // The log counts all 4 segments read but only 3 lines drawn, and prints the colour 0x0000FF as
  // decimal 255.
  const std::string text = log();
  EXPECT_NE(text.find("--- page 2 ---\npng        : " + page("chart01.png") + "\nimage      : 1152 x 1472 px\n"
                      "placed at  : x 0  y 5  size 612 x 782 pt  (scale 0.53125)\n.bs file   : " + page("chart01.bs") +
                      "\n.bs exists : yes\n.bs loaded : yes\nsegments   : 4\ngrid       : 96, 96  cell 16 px\n"
                      "stitches   : first 0, 0  count 60 x 80\nline width : 0.25 of a stitch\nlines drawn: 3\n"
                      "first seg  : (0, 0) -> (4, 0)  colour 255\n\nPDF saved: " + pdf_path() + "\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("--- page 1 ---\npng        : " + page("dmc information_0.png")), std::string::npos);
}

TEST_F(CreatePdfTest, TinySheetsKeepLinesAtLeastHalfAPointWide) {
  write_solid(page("dmc information_0.png"), 0xFFFFFF, 10, 10);
  VectorHeader h;
  h.ox = h.oy = 0;
  // Even with the 10 px sheet enlarged to the full page width, a factor of 61.2, the stitch line
  // would be only 0.25 * 0.01 * 61.2 = 0.153 points wide, so the lower limit of 0.5 takes effect.
  h.cell = 0.01;
  write_file(page("dmc information_0.bs"), vector_bytes(h, {{0, 0, 2, 0, 0}}));
  ASSERT_EQ(run(), 1.0);
  EXPECT_NE(read_text(pdf_path()).find("0.500000 w\r\n"), std::string::npos);
}

TEST_F(CreatePdfTest, BadVectorFilesAreIgnored) {
  write_solid(page("dmc information_0.png"), 0xFFFFFF);
  VectorHeader v2;
  v2.version = 2;
  write_file(page("dmc information_0.bs"), vector_bytes(v2, {{0, 0, 2, 0, 0}}));
  // An unreadable stitch file does not fail the run. The page is printed without its lines, and
  // only the log tells that the file was there but not loaded.
  ASSERT_EQ(run(), 1.0);
  EXPECT_EQ(read_text(pdf_path()).find(" l S"), std::string::npos);
  EXPECT_NE(log().find(".bs exists : yes\n.bs loaded : NO\n"), std::string::npos);
}

TEST_F(CreatePdfTest, TitleIsEscapedAndLongNamesCutOnACharacterBoundary) {
  write_solid(page("dmc information_0.png"), 0xFFFFFF);
  // Parentheses delimit a string in PDF, so the title needs a backslash before each. The file name
  // keeps them as they are.
  ASSERT_EQ(run("rose (big)"), 1.0);
  EXPECT_NE(read_text(pdf_path("rose (big)")).find("  /Title (rose \\(big\\))\r\n"), std::string::npos);
  // 62 ASCII bytes then a two-byte character: the title keeps the 62.
  const std::string long_name = std::string(62, 'a') + "\xc3\xa4" + "b";
  // A cut after 63 bytes would leave half of the two-byte character in the title. Only the title
  // is shortened; the PDF is still found under the full name.
  ASSERT_EQ(run(long_name.c_str()), 1.0);
  const std::string pdf = read_text(pdf_path(long_name.c_str()));
  EXPECT_NE(pdf.find("  /Title (" + std::string(62, 'a') + ")\r\n"), std::string::npos);
  // The creation date is the same text on every run, so this check does not depend on the clock.
  EXPECT_NE(pdf.find("  /Subject (Cross Stitch Pattern)\r\n  /CreationDate (D:20260624)\r\n"), std::string::npos);
  EXPECT_EQ(pdf.find("/Author"), std::string::npos);
}

// The pages as poppler and mupdf draw them at the sheet's own resolution
// (a 612 x 792 sheet at 72 dpi is one pixel per point).
TEST_F(CreatePdfTest, RenderedPagesMatchTheSheetAndEachOther) {
  // Red grows with x and green with y, so a page that is mirrored, shifted or has its channels
  // swapped no longer matches. At 612 x 792 the sheet is placed at a scale of 1.
  write_sheet(page("dmc information_0.png"), 612, 792, [](int x, int y) -> uint32_t {
    if (x < 40 && y < 40) return 0x00000000;  // transparent corner: paper white
    if (x % 16 == 0 || y % 16 == 0) return 0xFF404040;
    return 0xFF000000u | static_cast<uint32_t>((x * 255 / 612) << 16) | static_cast<uint32_t>((y * 255 / 792) << 8);
  });
  VectorHeader h;
  h.ox = h.oy = 96;
  h.cell = 16;
  h.columns = 20;
  h.rows = 30;
  const std::vector<BackStitchSegment> segs = {{2, 2, 8, 2, 0x0000FF}, {4, 10, 4, 20, 0x00FF00}, {6, 6, 10, 10, 0xFF00FF}};
  write_file(page("dmc information_0.bs"), vector_bytes(h, segs));
  ASSERT_EQ(run(), 1.0);
  ASSERT_EQ(run_command("qpdf --check " + quoted(pdf_path())).status, 0);
  ASSERT_EQ(run_command("pdftoppm -r 72 " + quoted(pdf_path()) + " " + quoted(out.file("p"))).status, 0);
  ASSERT_EQ(run_command("mutool draw -q -r 72 -o " + quoted(out.file("m.ppm")) + " " + quoted(pdf_path())).status, 0);
  const pdf::Rgb poppler = pdf::read_ppm(out.file("p-1.ppm"));
  const pdf::Rgb mupdf = pdf::read_ppm(out.file("m.ppm"));
  ASSERT_EQ(poppler.width, 612);
  ASSERT_EQ(poppler.height, 792);
  ASSERT_EQ(mupdf.width, 612);
  ASSERT_EQ(mupdf.height, 792);
  // Away from the back stitches the pages are the sheet.
  auto sheet_at = [](int x, int y, int k) -> int {
    if (x < 40 && y < 40) return 255;
    if (x % 16 == 0 || y % 16 == 0) return 0x40;
    return k == 0 ? x * 255 / 612 : k == 1 ? y * 255 / 792 : 0;
  };
  // Poppler blends neighbouring rows by up to half a pixel at 1:1, so cell
  // interiors are compared and the grid lines checked on their own.
  double diff_p = 0, diff_m = 0, diff_pm = 0;
  int n = 0;
  for (int y = 300; y < 792; ++y)
    for (int x = 2; x < 612; ++x) {
      // Keeps the middle 9 x 9 pixels of each 16 px cell. Starting at row 300 also leaves out the
      // back stitches, whose lowest point is 96 + 20 / 2 * 16 = 256.
      if (x % 16 < 4 || x % 16 > 12 || y % 16 < 4 || y % 16 > 12) continue;
      ++n;
      for (int k = 0; k < 3; ++k) {
        diff_p += std::abs(poppler.at(x, y)[k] - sheet_at(x, y, k));
        diff_m += std::abs(mupdf.at(x, y)[k] - sheet_at(x, y, k));
        diff_pm += std::abs(poppler.at(x, y)[k] - mupdf.at(x, y)[k]);
      }
    }
  // Inside a cell the green at this height is about 128, so a value under 0x60 can only come from
  // the 0x40 of a rule. Column 400 is itself a rule, being 25 * 16, so going one row down for
  // poppler stays on it.
  EXPECT_LT(poppler.at(400, 401)[1], 0x60);  // a grid line in the lower half
  EXPECT_LT(mupdf.at(400, 400)[1], 0x50);
  EXPECT_LT(diff_p / (3 * n), 3.0);
  EXPECT_LT(diff_m / (3 * n), 3.0);
  EXPECT_LT(diff_pm / (3 * n), 3.0);
  EXPECT_GT(poppler.at(20, 20)[0], 250);
  EXPECT_GT(mupdf.at(20, 20)[2], 250);
  // The middle pixel of each back stitch has its colour in both.
  for (const BackStitchSegment& s : segs) {
    // The sum is divided by 4, by 2 for the midpoint and by 2 again for half stitches. For the
    // first segment x = 96 + (2 + 8) / 4 * 16 = 136 and y = 96 + (2 + 2) / 4 * 16 = 112.
    const int x = static_cast<int>(96 + (s.x1 + s.x2) / 4.0 * 16), y = static_cast<int>(96 + (s.y1 + s.y2) / 4.0 * 16);
    for (const pdf::Rgb* img : {&poppler, &mupdf}) {
      const uint8_t* p = img->at(x, y);
      EXPECT_NEAR(p[0], s.colour & 0xFF, 8) << x << "," << y;
      EXPECT_NEAR(p[1], (s.colour >> 8) & 0xFF, 8) << x << "," << y;
      EXPECT_NEAR(p[2], (s.colour >> 16) & 0xFF, 8) << x << "," << y;
    }
  }
}

TEST(BackStitchVectorFile, HeaderChecks) {
  struct Case {
    const char* name;
    VectorHeader header;
    int32_t count;  // -1: the records given
    size_t cut;     // bytes removed from the end
    bool ok;
  };
  VectorHeader v2, zero_cell, nan_origin;
  v2.version = 2;
  zero_cell.cell = 0;
  nan_origin.ox = std::nan("");
  // Every refused case differs from the good one in a single respect. The negative count is the
  // smallest int32, because -1 already means the real number here. With a count of 0 the file
  // still parses after 40 bytes are cut from its end.
  const Case cases[] = {
      {"good", {}, -1, 0, true},          {"version 2", v2, -1, 0, false},
      {"too many", {}, 10000001, 0, false}, {"negative count", {}, -1 - 0x7FFFFFFF, 0, false},
      {"zero cell", zero_cell, -1, 0, false}, {"nan origin", nan_origin, -1, 0, false},
      {"short body", {}, -1, 1, false},    {"short header", {}, -1, 60, false},
      {"count 0", {}, 0, 40, true},
  };
  const std::vector<BackStitchSegment> segs = {{1, 2, 3, 4, 0x00AABBCC}, {5, 6, 7, 8, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = vector_bytes(c.header, segs, c.count);
    bytes.resize(bytes.size() - c.cut);
    VectorRecord r;
    // Starts with one old segment, so the size of 2 checked below also shows that parsing replaces
    // the contents and does not append to them.
    std::vector<BackStitchSegment> out = {{0, 0, 0, 0, 0}};
    EXPECT_EQ(ParseBackStitchVectorFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), r, out), c.ok);
    if (c.ok && c.count == -1) {
      ASSERT_EQ(out.size(), 2u);
      EXPECT_EQ(out[0].colour, 0x00AABBCCu);
      EXPECT_EQ(out[1].x2, 7);
    }
  }
}

// t0 and t1 tell where along the segment the visible part begins and ends. From (-2, 1) to (2, 1)
// the left edge is crossed halfway, so t0 is 0.5; from (5, 5) to (12, 5) the right edge comes
// after 5 of 7 units. The edges belong to the window: a point on the corner (10, 10) is visible.
TEST(ClipSegment, LiangBarskyCases) {
  struct Case {
    double x1, y1, x2, y2;
    bool visible;
    double t0, t1;
  };
  const Case cases[] = {
      {1, 1, 2, 1, true, 0, 1},          {-2, 1, 2, 1, true, 0.5, 1},     {5, 5, 12, 5, true, 0, 5.0 / 7},
      {11, 1, 12, 1, false, 0, 1},      {1, -1, 1, -3, false, 0, 1},     {3, 3, 3, 3, true, 0, 1},
      {10, 10, 10, 10, true, 0, 1},     {-1, -1, 11, 11, true, 1.0 / 12, 11.0 / 12},
  };
  for (const Case& c : cases) {
    const Clip r = ClipSegmentToSheet(c.x1, c.y1, c.x2, c.y2, 0, 0, 10, 10);
    EXPECT_EQ(r.visible, c.visible) << c.x1 << "," << c.y1;
    // For an invisible segment the two fractions are not compared, so their values in those rows
    // mean nothing.
    if (c.visible) {
      EXPECT_DOUBLE_EQ(r.t0, c.t0);
      EXPECT_DOUBLE_EQ(r.t1, c.t1);
    }
  }
}

}  // namespace
}  // namespace tavrin::test
