// The PDF export: names of the target and the sheets, the page folder's
// files, refusals, and a real PDF checked by qpdf and rendered by pdftoppm.
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "api/backstitch.h"
#include "api/pdf.h"
#include "chart_fixture.hpp"
#include "ext/backstitch.hpp"
#include "ext/pdf_create.hpp"
#include "image/tab/export_chart/pdf_export.hpp"
#include "image/tab/export_chart/sheet_writer.hpp"
#include "msgbox/msgbox.hpp"
#include "shell/export_records.hpp"
#include "rt/files.hpp"
#include "support/temp_dir.hpp"
#include <stb_image.h>

using namespace tavrin;
namespace fs = std::filesystem;

// The cut falls at the last separator of either kind, so "/home/u\\mixed/rose.Pdf" keeps the
// backslash in its folder. One final ".pdf" in upper or lower case goes, while other dots stay in
// the base. An answer with nothing left for a base names no target.
TEST(PdfTarget, SplitsOnBothSeparatorsAndDropsAFinalPdf) {
  struct Case {
    const char* answer;
    bool named;
    const char* folder;
    const char* base;
  } cases[] = {
      {"/home/u/my.chart.v2.pdf", true, "/home/u", "my.chart.v2"},
      {"/home/u/rose", true, "/home/u", "rose"},
      {"/home/u/ROSE.PDF", true, "/home/u", "ROSE"},
      {"C:\\Charts\\rose.pdf", true, "C:\\Charts", "rose"},
      {"/home/u\\mixed/rose.Pdf", true, "/home/u\\mixed", "rose"},
      {"/rose.pdf", true, "/", "rose"},
      {"/home/u/", false, "", ""},
      {"/home/u/.pdf", false, "", ""},
  };
  for (const Case& k : cases) {
    const auto t = pdf_target_of(k.answer);
    ASSERT_EQ(t.has_value(), k.named) << k.answer;
    // Cases without a target stop here: their folder and base are fillers, and t holds no value to
    // look into.
    if (!k.named) continue;
    EXPECT_EQ(t->folder, k.folder) << k.answer;
    EXPECT_EQ(t->base, k.base) << k.answer;
  }
}

// The number is padded with spaces on the left to the width of the page count, but to at least two
// characters: page 5 of 130 becomes two spaces and a 5, page 1 of 9 one space and a 1.
TEST(PageSheetStem, TwoCharactersUpTo99PagesThenTheDigitsOfTheCount) {
  EXPECT_EQ(page_sheet_stem(1, 9), "chart_ 1");
  EXPECT_EQ(page_sheet_stem(12, 63), "chart_12");
  EXPECT_EQ(page_sheet_stem(99, 99), "chart_99");
  EXPECT_EQ(page_sheet_stem(5, 130), "chart_  5");
  EXPECT_EQ(page_sheet_stem(130, 130), "chart_130");
  // Byte order keeps page order.
  std::set<std::string> names;
  // The set sorts by bytes, and a space sorts before the digits, so " 99" comes before "100".
  // Unpadded numbers would put 10 before 2, and the walk below would fail.
  for (int p = 1; p <= 130; ++p) names.insert(page_sheet_stem(p, 130));
  int p = 1;
  for (const std::string& n : names) EXPECT_EQ(n, page_sheet_stem(p++, 130));
}

namespace {

// The writer as a stand-in: records its arguments, answers `result`.
struct FakeWriter {
  // Static, because the binding takes a plain function that can carry no object. The values
  // therefore outlive a test, and SetUp puts calls and result back; the three strings keep the
  // last call's arguments.
  static inline int calls = 0;
  static inline double result = 1;
  static inline std::string folder, output, base;
  static double run(const char* f, const char* o, const char* b) {
    ++calls;
    folder = f;
    output = o;
    base = b;
    // The export takes 1 as success and reports 0 as WriterFailed.
    return result;
  }
};

struct Png {
  int w = 0, h = 0;
};
// Reads the size without decoding the pixels. An unreadable or absent file gives -1 x -1, which
// matches no expected size, so the caller's comparison fails.
Png png_size(const fs::path& p) {
  Png s;
  int comp = 0;
  if (stbi_info(p.c_str(), &s.w, &s.h, &comp) == 0) s.w = s.h = -1;
  return s;
}

// The numbers of a .bs file's header: origin, cell size, first column and
// row, columns, rows.
std::vector<double> bs_header(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<double> out;
  // A missing or cut-off file gives an empty vector, so the comparison fails instead of the copies
  // below reading past the end.
  if (bytes.size() < TAVRIN_BS_FILE_HEADER_SIZE) return out;
  double d;
  int32_t i;
  std::memcpy(&d, bytes.data() + TAVRIN_BS_FILE_ORIGIN_X, 8), out.push_back(d);
  std::memcpy(&d, bytes.data() + TAVRIN_BS_FILE_ORIGIN_Y, 8), out.push_back(d);
  std::memcpy(&d, bytes.data() + TAVRIN_BS_FILE_CELL_SIZE, 8), out.push_back(d);
  // The offsets are listed in the order in which callers expect the values, after the three
  // doubles. The comma joins copy and push into one loop body, and the integers widen to double
  // without loss.
  for (int off : {TAVRIN_BS_FILE_FIRST_COLUMN, TAVRIN_BS_FILE_FIRST_ROW, TAVRIN_BS_FILE_COLUMNS, TAVRIN_BS_FILE_ROWS})
    std::memcpy(&i, bytes.data() + off, 4), out.push_back(i);
  return out;
}

// Takes the place of the message box while the real writer runs, so that no box waits for an
// answer.
void quiet_box(const std::string&, const std::string&, platform::MessageIcon) {}

}  // namespace

// Each test runs with the real back stitch extraction but a fake PDF writer; tests that need a
// real PDF bind CreatePdf over it. The PDF goes to the temporary folder `out`, the sheets to
// `pages`, which the tests read after the export has returned.
class PdfExportTest : public ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    ext_extract_back_stitch_segments.bind(&ExtractBackStitchSegments);
    FakeWriter::calls = 0;
    FakeWriter::result = 1;
    ext_create_pdf.bind(&FakeWriter::run);
    out = dir.path();
    pages = rt::game_save_id() + kPageFolder;
  }
  // The bindings are global, so they are undone before the base fixture goes down; otherwise a
  // later test could still reach this one's functions.
  void TearDown() override {
    ext_create_pdf.bind(nullptr);
    ext_extract_back_stitch_segments.bind(nullptr);
    ChartTest::TearDown();
  }
  // A back stitch along the top edge of stitch (x, y), one stitch long: the
  // lattice node of a stitch corner lies on back-layer pixel 8n - 1.
  void back_stitch(int x, int y, uint32_t colour) {
    // The back layer has 8 pixels to a stitch, so this is the length of one of its rows.
    const int w8 = 8 * tab().imageMainStitchWidth;
    // Nine pixels, both end nodes included: for stitch (65, 85) they are columns 519 to 527 of row
    // 679. Both x and y must be at least 1, since the line lies one pixel above the stitch and
    // starts one pixel to its left.
    for (int d = 0; d <= 8; ++d) pixels(2)[(8 * y - 1) * w8 + 8 * x - 1 + d] = opaque(colour);
    // The surface is refreshed after the pixels are written, so that it shows the new stitch too.
    rt::buffer_set_surface(tab().mapImageCurrentBuffs->buffs[2], tab().surfImageBackStitch, 0);
  }
  // Exactly one of the two buttons is set: the first for the full layout, the second for the page
  // layout.
  void choose_pages(bool pagesLayout) { exp().imageExportChartPageRadioButton = {!pagesLayout, pagesLayout}; }
  // The folder must exist, as iterating a missing one throws, so call this after an export that
  // was saved.
  std::set<std::string> files() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(pages)) out.insert(e.path().filename().string());
    return out;
  }

  tavrin::test::TempDir dir;
  std::string out, pages;
};

// A page holds 60 x 80 stitches, so 130 columns need three pages across and 170 rows three down.
// The third column and row of pages are short but still get sheets of full size.
TEST_F(PdfExportTest, PageLayoutOf130By170WritesNinePageSheetsOfOneSize) {
  make_chart(130, 170);
  use_threads(40);
  back_stitch(65, 85, thread(3));
  choose_pages(true);
  EXPECT_EQ(image_export_chart_to_pdf(active_export_records(control), control.ui, out + "/my.chart.v2.pdf"), PdfExportResult::Saved);
  EXPECT_EQ(FakeWriter::calls, 1);
  EXPECT_EQ(FakeWriter::output, out);
  EXPECT_EQ(FakeWriter::base, "my.chart.v2");
  EXPECT_EQ(FakeWriter::folder, pages);

  const std::set<std::string> f = files();
  EXPECT_TRUE(f.count("preview.png") && f.count("preview.bs") && f.count("dmc information_0.png"));
  EXPECT_FALSE(f.count("dmc information_1.png"));  // 40 colours: one cover
  for (int p = 1; p <= 9; ++p) {
    const std::string stem = page_sheet_stem(p, 9);
    EXPECT_TRUE(f.count(stem + ".png")) << stem;
    const Png s = png_size(fs::path(pages) / (stem + ".png"));
    EXPECT_EQ(s.w, kSheetWidth) << stem;
    EXPECT_EQ(s.h, kSheetHeight) << stem;
  }
  EXPECT_EQ(f.count("chart_ 1.png"), 1u);
  for (const std::string& n : f) EXPECT_EQ(n.find("Rose"), std::string::npos) << n;  // fixed stems
  const Png preview = png_size(fs::path(pages) / "preview.png");
  // The preview draws 8 pixels to a stitch with a margin of 192 on each side, the same 192 that
  // its .bs header gives as origin: 8 * 130 + 384 = 1424 wide and 1744 high.
  EXPECT_EQ(preview.w, 8 * 130 + 384);
  EXPECT_EQ(preview.h, 8 * 170 + 384);
  EXPECT_EQ(bs_header(fs::path(pages) / "preview.bs"), (std::vector<double>{192, 192, 8, 0, 0, 130, 170}));
  // Page 5 is the middle page: columns 60-119, rows 80-159.
  EXPECT_EQ(bs_header(fs::path(pages) / "chart_ 5.bs"), (std::vector<double>{96, 96, 16, 60, 80, 60, 80}));
  // The toast names the PDF the writer made.
  EXPECT_EQ(control.ui.toastMessage, "PDF saved as \"" + out + "/my.chart.v2.pdf\"");
}

TEST_F(PdfExportTest, ShortLastPageKeepsTheSheetAndPutsNumberAndFooterBelowItsLastRow) {
  make_chart(130, 170);
  use_threads(4);
  back_stitch(125, 165, thread(1));
  choose_pages(true);
  ASSERT_EQ(image_export_chart_to_pdf(active_export_records(control), control.ui, out + "/rose"), PdfExportResult::Saved);
  // The 9th page shows 10 x 10 stitches; the sheet's texts from the frame.
  double numberY = -1, footerY = -1;
  std::vector<std::string> rulers;
  bool last = false;
  // The sheets are drawn in page order, so a footer counts only once "9/9" has been drawn; one
  // from an earlier page cannot satisfy the check. The second argument of a text call is its y.
  for (const auto& d : rt::gfx::recorder_calls()) {
    if (d.text == "9/9") {
      numberY = d.args[1];
      last = true;
    }
    if (last && d.text == kProducedUsing) footerY = d.args[1];
  }
  // The page's cells start at 96 and its 10 rows take 160 pixels, so the number belongs at 294 and
  // the footer at 299, not at the foot of a full page of 80 rows.
  EXPECT_EQ(numberY, 96 + 16 * 10 + 38);
  EXPECT_EQ(footerY, 96 + 16 * 10 + 43);
  EXPECT_EQ(bs_header(fs::path(pages) / "chart_ 9.bs"), (std::vector<double>{96, 96, 16, 120, 160, 10, 10}));
}

// With 130 x 80 stitches there are three pages in one row, so pages 2 and 3 differ from page 1
// only in their columns.
TEST_F(PdfExportTest, PageRulersStartAfterThePagesFirstColumn) {
  make_chart(130, 80);
  use_threads(4);
  choose_pages(true);
  ASSERT_EQ(image_export_chart_to_pdf(active_export_records(control), control.ui, out + "/rose"), PdfExportResult::Saved);
  // Page 2 starts at column 60: its column numbers are 70 ... 120.
  std::vector<std::string> numbers;
  bool second = false;
  // A page's number is drawn after its rulers, so the texts between "1/3" and "2/3" include the
  // rulers of page 2. Height 91, 5 pixels above the first row of cells, picks out the column
  // numbers.
  for (const auto& d : rt::gfx::recorder_calls()) {
    if (d.text == "1/3") second = true;
    if (d.text == "2/3") break;
    if (second && d.args.size() >= 2 && d.args[1] == 91 && !d.text.empty()) numbers.push_back(d.text);
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"70", "80", "90", "100", "110", "120"}));
}

// 41 threads are one more than a cover holds, so a second cover must appear. The full layout has a
// single chart sheet with a stem of its own, "chart01".
TEST_F(PdfExportTest, FullLayoutWritesOneSheetWithTheMarginsAndTwoCoversAbove40Colours) {
  make_chart(30, 20);
  use_threads(41);
  choose_pages(false);
  ASSERT_EQ(image_export_chart_to_pdf(active_export_records(control), control.ui, out + "/ROSE.PDF"), PdfExportResult::Saved);
  EXPECT_EQ(FakeWriter::base, "ROSE");
  const std::set<std::string> f = files();
  EXPECT_TRUE(f.count("dmc information_0.png") && f.count("dmc information_1.png"));
  const Png s = png_size(fs::path(pages) / "chart01.png");
  // 16 pixels to a stitch, 2 for the closing grid line and a margin of 96 on both sides: 480 + 2 +
  // 192 = 674.
  EXPECT_EQ(s.w, 16 * 30 + 2 + 192);
  EXPECT_EQ(s.h, 16 * 20 + 2 + 192);
  const Png cover = png_size(fs::path(pages) / "dmc information_0.png");
  EXPECT_EQ(cover.w, kLegendWidth + 192);
  EXPECT_EQ(cover.h, kLegendHeight);
  EXPECT_TRUE(drew_text("Rose"));  // the title keeps the project name
}

// The panel's count is made to disagree with the threads in both directions: 41 threads counted as
// 40 still need two covers, and 3 threads counted as 41 need only one.
TEST_F(PdfExportTest, CoversFollowTheLegendsThreadsWhateverThePanelsCountSays) {
  const struct {
    int threads, counted;
    bool second;
  } cases[] = {{41, 40, true}, {3, 41, false}};
  for (const auto& k : cases) {
    make_chart(20, 20);
    use_threads(k.threads);
    // Set after use_threads, so that the wrong count is the one in place when the export runs.
    tab().imageTotalUniqueColors = {double(k.counted), double(k.counted), 0, 0};
    // The tab's export records are dropped, so nothing prepared for the case before is reused with
    // the new threads.
    image_delete_export_chart(control.exports[control.projectState.tabIndex]);
    choose_pages(true);
    ASSERT_EQ(image_export_chart_to_pdf(active_export_records(control), control.ui, out + "/rose.pdf"), PdfExportResult::Saved) << k.threads;
    EXPECT_TRUE(files().count("dmc information_0.png")) << k.threads;
    // Both cases write to the same folder, so the second also needs the first one's extra cover to
    // be gone.
    EXPECT_EQ(files().count("dmc information_1.png") == 1, k.second) << k.threads;
  }
}

// An empty answer means the user cancelled. A folder that does not exist and an answer without a
// file name are refused. All three must return before the writer is called, which the count of 0
// checks.
TEST_F(PdfExportTest, RefusalsWriteNoPdfAndWriterFailureShowsNoToast) {
  make_chart(20, 20);
  use_threads(3);
  choose_pages(true);
  EXPECT_EQ(image_export_chart_to_pdf(active_export_records(control), control.ui, ""), PdfExportResult::Cancelled);
  EXPECT_EQ(image_export_chart_to_pdf(active_export_records(control), control.ui, out + "/missing/rose.pdf"), PdfExportResult::Refused);
  EXPECT_EQ(image_export_chart_to_pdf(active_export_records(control), control.ui, out + "/"), PdfExportResult::Refused);
  EXPECT_EQ(FakeWriter::calls, 0);
  // From here the target is good and only the writer fails, so it is called once, and the toast
  // must stay empty.
  FakeWriter::result = 0;
  EXPECT_EQ(image_export_chart_to_pdf(active_export_records(control), control.ui, out + "/rose.pdf"), PdfExportResult::WriterFailed);
  EXPECT_EQ(FakeWriter::calls, 1);
  EXPECT_TRUE(control.ui.toastMessage.empty());
}

TEST_F(PdfExportTest, LeftoverFilesOfACrashedExportAreCleared) {
  make_chart(20, 20);
  use_threads(3);
  choose_pages(true);
  fs::create_directories(pages);
  // A chart of 20 x 20 has one page, so no sheet of this export would overwrite number 77; it can
  // only vanish if the folder is cleared.
  std::ofstream(fs::path(pages) / "chart_77.png") << "stale";
  ASSERT_EQ(image_export_chart_to_pdf(active_export_records(control), control.ui, out + "/rose.pdf"), PdfExportResult::Saved);
  EXPECT_FALSE(files().count("chart_77.png"));
}

// The two layouts reach their limit through different pictures. In the full layout the chart sheet
// itself grows with the chart: 1012 columns would make it 16 * 1012 + 2 + 192 = 16386 pixels wide.
TEST_F(PdfExportTest, ChartsTooLargeForTheirSheetAreRefused) {
  make_chart(1012, 10);
  use_threads(2);
  choose_pages(false);
  EXPECT_EQ(image_export_chart_to_pdf(active_export_records(control), control.ui, out + "/rose.pdf"), PdfExportResult::Refused);
  EXPECT_EQ(FakeWriter::calls, 0);
  // Page sheets have a fixed size, but the preview still grows with the chart: 2001 columns would
  // make it 8 * 2001 + 384 = 16392 pixels wide.
  make_chart(2001, 10);
  choose_pages(true);
  EXPECT_EQ(image_export_chart_to_pdf(active_export_records(control), control.ui, out + "/rose.pdf"), PdfExportResult::Refused);
  EXPECT_EQ(FakeWriter::calls, 0);
}

TEST_F(PdfExportTest, RealWriterMakesAPdfThatQpdfAcceptsWithTheChartOnItsPages) {
  platform::set_message_box_hook_for_testing(&quiet_box);
  // Replaces the fake bound in SetUp; TearDown unbinds whichever is there.
  ext_create_pdf.bind(&CreatePdf);
  make_chart(130, 170);
  const auto named = [&](const char* n) {
    return static_cast<uint32_t>(rt::as_number(rt::ds_map_find_value(control.catalogue.mapDmcNamesToColors, n)));
  };
  const uint32_t white = named("B5200"), red = named("666"), blue = named("797");
  int i = 0;
  // The stitches below are set by hand, so their colours are entered in the tab's maps here, with
  // indices 0 to 2. The legend and the key need them there.
  for (uint32_t colour : {white, red, blue}) {
    rt::ds_map_set(tab().mapImageColorsToIndices, static_cast<double>(colour), i++);
    rt::ds_map_set(tab().mapImageColorsToTotalCounts, static_cast<double>(colour), 1);
  }
  tab().imageTotalUniqueColors = {3, 3, 0, 0};
  // White everywhere gives the red stitch and the blue line a plain ground, so that the colour
  // counts further down find nothing else near red or blue.
  for (int y = 0; y < 170; ++y)
    for (int x = 0; x < 130; ++x) set_full(x, y, opaque(white));
  set_full(5, 5, opaque(red));
  // Ten single stitches end to end make one line along the top edge of row 40, from column 20 to
  // 29.
  for (int x = 20; x < 30; ++x) back_stitch(x, 40, blue);
  exp().imageExportChartColorRadioButton = {false, true};
  choose_pages(true);
  ASSERT_EQ(image_export_chart_to_pdf(active_export_records(control), control.ui, out + "/rose.pdf"), PdfExportResult::Saved);
  platform::set_message_box_hook_for_testing(nullptr);
  const std::string pdf = out + "/rose.pdf";
  ASSERT_TRUE(fs::exists(pdf));
  // qpdf exits with 0 only when it finds neither errors nor warnings. The quotes keep the path one
  // word for the shell.
  EXPECT_EQ(std::system(("qpdf --check '" + pdf + "' > /dev/null 2>&1").c_str()), 0);
  // Cover, preview, 9 pages and the key sheets.
  int keys = 0;
  for (const std::string& n : files())
    if (n.rfind("symbol key_", 0) == 0 && n.find(".rgb") == std::string::npos) ++keys;  // not the writer's copies
  const std::string info = out + "/info.txt";
  ASSERT_EQ(std::system(("pdfinfo '" + pdf + "' > '" + info + "'").c_str()), 0);
  std::ifstream in(info);
  std::string line;
  int count = -1;
  // pdfinfo pads the value with spaces, which stoi skips. Without such a line the count stays -1
  // and the check fails.
  while (std::getline(in, line))
    if (line.rfind("Pages:", 0) == 0) count = std::stoi(line.substr(6));
  EXPECT_EQ(count, 1 + 1 + 9 + keys);
  // The first chart page is page 3 of the PDF, rendered at 144 dpi.
  ASSERT_EQ(std::system(("pdftoppm -f 3 -l 3 -r 144 -png '" + pdf + "' '" + out + "/p'").c_str()), 0);
  std::string rendered;
  // pdftoppm adds the page number, padded to the digits of the page count, so the picture is found
  // by its prefix.
  for (const auto& e : fs::directory_iterator(out))
    if (e.path().filename().string().rfind("p-", 0) == 0) rendered = e.path().string();
  ASSERT_FALSE(rendered.empty());
  int w = 0, h = 0, comp = 0;
  unsigned char* px = stbi_load(rendered.c_str(), &w, &h, &comp, 3);
  ASSERT_NE(px, nullptr);
  // The sheet is fitted to the page and centred; 2 pixels per point.
  const double s = std::min(612.0 / kSheetWidth, 792.0 / kSheetHeight);
  // What is left over of the 612 x 792 point page is split evenly, which gives the sheet's top
  // left corner in points.
  const double x0 = (612 - kSheetWidth * s) / 2, y0 = (792 - kSheetHeight * s) / 2;
  // Pixels near a colour inside a rectangle of sheet pixels.
  const auto near = [&](uint32_t colour, double sx1, double sy1, double sx2, double sy2) {
    // A sheet pixel goes to points by s and the corner, then to rendered pixels by 2.
    int n = 0;
    for (int y = static_cast<int>(2 * (y0 + sy1 * s)); y <= static_cast<int>(2 * (y0 + sy2 * s)); ++y)
      for (int x = static_cast<int>(2 * (x0 + sx1 * s)); x <= static_cast<int>(2 * (x0 + sx2 * s)); ++x) {
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        const unsigned char* p = px + (static_cast<size_t>(y) * w + x) * 3;
        const int d = std::abs(p[0] - int(colour & 0xFF)) + std::abs(p[1] - int((colour >> 8) & 0xFF)) +
                      std::abs(p[2] - int((colour >> 16) & 0xFF));
        // The three channel differences are summed, with red in the low byte of the colour. The
        // allowance of 60 lets pixels pass that scaling has blended a little.
        if (d < 60) ++n;
      }
    return n;
  };
  // Left and top edge of stitch (5, 5), as cells are 16 pixels wide and start at the margin.
  const double c5 = kSheetMargin + 16 * 5;
  EXPECT_GT(near(red, c5, c5, c5 + 16, c5 + 16), 4);
  // Two cells further right is plain white, so a match there would mean that red is in the wrong
  // place or everywhere.
  EXPECT_EQ(near(red, c5 + 32, c5, c5 + 48, c5 + 16), 0);
  // The line starts at the corner of stitch (20, 40) and runs 160 pixels; 3 pixels on either side
  // take in its thickness. The strip 40 pixels lower must hold no blue.
  const double lx = kSheetMargin + 16 * 20, ly = kSheetMargin + 16 * 40;
  EXPECT_GT(near(blue, lx, ly - 3, lx + 160, ly + 3), 20);
  EXPECT_EQ(near(blue, lx, ly + 40, lx + 160, ly + 60), 0);
  stbi_image_free(px);
}

namespace {

// A file that cannot be opened gives an empty string, so callers comparing two files must also
// check that one is not empty.
std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The sheet files of the page folder by name, with their bytes.
std::map<std::string, std::string> sheet_files(const std::string& folder) {
  // Keyed by name, so two runs compare sheet by sheet whatever order the folder lists them in. The
  // writer's .rgb copies are left out.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".png" && e.path().string().find(".rgb") == std::string::npos)
      out[e.path().filename().string()] = file_bytes(e.path());
  return out;
}

}  // namespace

// The number of encoders may change only the speed. The same chart is exported with 1 and then 8
// workers, and the sheets are compared byte by byte, the PDF by rendered pages.
TEST_F(PdfExportTest, ManyEncodersWriteTheSameSheetsAndPdfPagesAsOne) {
  platform::set_message_box_hook_for_testing(&quiet_box);
  ext_create_pdf.bind(&CreatePdf);
  make_chart(70, 90);  // four pages, the last three short
  use_threads(60);
  for (int i = 0; i < 70; i += 3) set_quarter(i, (3 * i) % 90, i % 4, opaque(thread(i % 60)));
  // The lines fall on both sides of the page breaks: x = 62 and 65 lie past column 60, and x = 41
  // gives row 81, past row 80.
  for (int x = 20; x < 66; x += 3) back_stitch(x, 40 + x % 45, thread(x % 60));
  exp().imageExportChartColorRadioButton = {false, true};
  choose_pages(true);

  std::map<std::string, std::string> sheets[2];
  for (int run = 0; run < 2; ++run) {
    SheetWriter::set_default_workers(run == 0 ? 1 : 8);
    const std::string pdf = out + "/rose" + std::to_string(run) + ".pdf";
    ASSERT_EQ(image_export_chart_to_pdf(active_export_records(control), control.ui, pdf), PdfExportResult::Saved) << run;
    // Read before the next run, which writes its sheets to the same folder. The PDFs have
    // different names, so both remain.
    sheets[run] = sheet_files(pages);
    EXPECT_EQ(std::system(("qpdf --check '" + pdf + "' > /dev/null 2>&1").c_str()), 0) << run;
    // The preview and the first chart page (pages 3 and 4 of the PDF).
    ASSERT_EQ(std::system(("pdftoppm -f 3 -l 4 -r 36 '" + pdf + "' '" + out + "/r" + std::to_string(run) + "'").c_str()),
              0);
  }
  // The setting is static and would otherwise carry over to later tests.
  SheetWriter::set_default_workers(0);
  platform::set_message_box_hook_for_testing(nullptr);
  EXPECT_EQ(sheets[0].size(), 1 + 2 + 4 + 3u);  // preview, covers, pages, key sheets
  ASSERT_EQ(sheets[0].size(), sheets[1].size());
  // A name missing from the second run gives an empty string here and so fails. EXPECT_TRUE keeps
  // the binary contents out of the failure message.
  for (const auto& [name, bytes] : sheets[0]) EXPECT_TRUE(sheets[1][name] == bytes) << name;
  for (const char* page : {"-03.ppm", "-04.ppm"}) {
    const std::string one = file_bytes(out + "/r0" + page), many = file_bytes(out + "/r1" + page);
    // Two missing files would compare equal, so the first must have contents.
    EXPECT_FALSE(one.empty()) << page;
    EXPECT_TRUE(one == many) << page;
  }
}

// Page sheets of one size share a surface: where a page is narrower or
// shorter than the page before it, the sheet shows white where the earlier
// page's cells were, not those cells.
TEST_F(PdfExportTest, ASmallerPageLeavesNoneOfTheLargerPageBeforeItOnItsSheet) {
  // Pages of 60 x 80, 5 x 80, 60 x 5 and 5 x 5, drawn in that order: each smaller one follows a
  // page that covered cells it does not.
  make_chart(65, 85);
  use_threads(4);
  choose_pages(true);
  ASSERT_EQ(image_export_chart_to_pdf(active_export_records(control), control.ui, out + "/rose"), PdfExportResult::Saved);
  struct Box {
    const char* sheet;
    int x0, y0, x1, y1;
  };
  // Right of page 2 (5 x 80), where page 1 had cells; below page 3 (60 x 5)
  // and above its number, where page 2 had cells; right of page 4 (5 x 5),
  // where page 3 had cells.
  const int right = kSheetMargin + 16 * 5 + 2, below = kSheetMargin + 16 * 5 + 2;
  // The boxes begin 2 pixels past the last cell, beyond the closing grid line, and leave out their
  // end. The one on page 3 is 30 pixels high because the page number sits 38 pixels below the last
  // row.
  for (const Box& b : {Box{"chart_ 2.png", right, kSheetMargin, kSheetMargin + 960, kSheetMargin + 1280},
                       Box{"chart_ 3.png", kSheetMargin, below, right, below + 30},
                       Box{"chart_ 4.png", right, kSheetMargin, kSheetMargin + 960, below}}) {
    SCOPED_TRACE(b.sheet);
    int w = 0, h = 0, channels = 0;
    const std::unique_ptr<unsigned char, void (*)(void*)> rgb(
        stbi_load((fs::path(pages) / b.sheet).c_str(), &w, &h, &channels, 3), stbi_image_free);
    ASSERT_NE(rgb, nullptr);
    ASSERT_EQ(w, kSheetWidth);
    int dark = 0;
    // Counts channels rather than pixels, so a coloured remnant shows as well as a black one.
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x)
        for (int c = 0; c < 3; ++c) dark += rgb.get()[(static_cast<size_t>(y) * w + x) * 3 + c] != 255 ? 1 : 0;
    EXPECT_EQ(dark, 0);
  }
}
