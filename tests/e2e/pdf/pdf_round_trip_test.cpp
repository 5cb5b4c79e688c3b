// A chart made in the real program, exported as a PDF in Page and Full mode
// through Export Chart, checked with the PDF tools, then imported again
// through the home screen's page browser and read back into stitches and
// back stitches.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "e2e/pdf/journey_steps.hpp"
#include "support/program_driver.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test::journey {
namespace {

namespace fs = std::filesystem;

constexpr int kW = 72, kH = 18;  // two sheets of 60 x 80 stitches across

// Back stitches in stitch-corner coordinates, one connected run so that the
// capture reads the grid again only once when it is traced: along a row, on
// a slant, down a column, on the other slant and back up the other diagonal.
// It runs along no two sides of one cell: the capture reads such a cell as
// the back-stitch thread.
const std::vector<StitchRun> kRuns = {{{10, 2}, {14, 2}, {16, 4}, {16, 8}, {20, 12}, {23, 9}}};

// The kinds of half-stitch step, and whether the round trip demands every
// step of a kind back. Traced on the blue lines the capture view shows, every
// kind comes back whole. The turn at (20, 12) and the end at (23, 9) are read
// only from the trace's cap inside the corner's box, so they need the clicks
// on the lines themselves: the evenly spread lattice puts them up to two
// picture pixels off, which loses the four half steps there.
enum class StepKind { Row, Column, Diagonal };
struct KindCheck {
  StepKind kind;
  const char* name;
  bool demanded;
};
constexpr KindCheck kKinds[] = {
    {StepKind::Row, "along rows", true},
    {StepKind::Column, "down columns", true},
    {StepKind::Diagonal, "on the diagonals", true},
};

StepKind kind_of(const Segment& s) {
  if (std::get<1>(s) == std::get<3>(s)) return StepKind::Row;
  if (std::get<0>(s) == std::get<2>(s)) return StepKind::Column;
  return StepKind::Diagonal;
}

// The back stitches' thread, DMC 550, none of the chart's cell threads and
// no ink of the grid: one cell of it, inside a black block, for the dropper
// to take.
constexpr uint32_t kBackThread = 0x5C184E;
constexpr std::pair<int, int> kBackThreadCell{44, 3};

class ChartToPdf : public ::testing::Test {
 protected:
  TempDir dir;
  std::string area = dir.file("area");
  std::string project() const { return area + "/Files/Edit/chart.tavr"; }
  // TAVRIN_E2E_KEEP=folder keeps a failed journey's files there.
  void TearDown() override {
    const char* keep = std::getenv("TAVRIN_E2E_KEEP");
    if (keep != nullptr && HasFailure())
      fs::copy(dir.path(), keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
};

// Draws the runs with the pencil on the back-stitch layer in the thread
// picked from its cell.
void draw_back_stitches(ProgramDriver& p, const Canvas& canvas) {
  p.click(kDropperX, kDropperY);
  p.click(canvas.sx(kBackThreadCell.first + 0.5), canvas.sy(kBackThreadCell.second + 0.5));
  p.click(kPencilX, kPencilY);
  p.click(kBackLayerX, kBackLayerY);
  for (const auto& runPoints : kRuns) {
    for (const auto& [x, y] : runPoints) p.click(canvas.sx(x), canvas.sy(y));
    p.click(canvas.sx(runPoints.back().first), canvas.sy(runPoints.back().second));  // ends the run
  }
}

// Chooses the panel's colour and layout options and exports to path.
void export_chart(ProgramDriver& p, double layoutY, const std::string& path) {
  p.click(kRadioX, kColourY);
  p.click(kRadioX, layoutY);
  p.frames(3);
  p.answer_file(path);
  p.click(kExportButtonX, kExportButtonY);
  p.frames(3);
}

// The checks every exported PDF passes: the PDF tools read it, the page
// count is the sheets the export makes, both renderers draw every page and
// the legend shows a swatch of every thread.
void check_pdf(const std::string& pdf, int chartSheets, const std::string& work) {
  SCOPED_TRACE(pdf);
  ASSERT_TRUE(fs::exists(pdf));
  const auto [qpdfStatus, qpdfOut] = run("qpdf --check " + quoted(pdf));
  EXPECT_EQ(qpdfStatus, 0) << qpdfOut;
  // The legend sheet, the chart preview, one symbol key sheet (up to 24
  // threads) and the chart sheets.
  const int pages = 3 + chartSheets;
  EXPECT_EQ(pdf_pages(pdf), pages);
  fs::create_directories(work);
  const auto [popplerStatus, popplerOut] = run("pdftoppm -r 30 -png " + quoted(pdf) + " " + quoted(work + "/p"));
  EXPECT_EQ(popplerStatus, 0) << popplerOut;
  const auto [mupdfStatus, mupdfOut] =
      run("mutool draw -q -r 30 -o " + quoted(work + "/m%d.png") + " " + quoted(pdf));
  EXPECT_EQ(mupdfStatus, 0) << mupdfOut;
  for (int i = 1; i <= pages; ++i) {
    EXPECT_TRUE(read_picture(work + "/p-" + std::to_string(i) + ".png")) << "poppler page " << i;
    EXPECT_TRUE(read_picture(work + "/m" + std::to_string(i) + ".png")) << "mupdf page " << i;
  }
  // The legend is the first sheet: a row per thread with its swatch.
  const auto [legendStatus, legendOut] =
      run("pdftoppm -r 200 -f 1 -l 1 -png " + quoted(pdf) + " " + quoted(work + "/legend"));
  ASSERT_EQ(legendStatus, 0) << legendOut;
  const auto legend = read_picture(work + "/legend-1.png");
  ASSERT_TRUE(legend);
  for (const Thread& t : kThreads) EXPECT_TRUE(holds_square(*legend, t.rgb, 5)) << "thread " << t.number;
  EXPECT_TRUE(holds_square(*legend, kBackThread, 5)) << "thread 550";
}

TEST_F(ChartToPdf, ExportsBothLayoutsAndTheToolsReadThem) {
  Chart chart = block_chart(kW, kH);
  chart.cells[static_cast<size_t>(kBackThreadCell.second) * kW + kBackThreadCell.first] = kBackThread;
  const std::string png = dir.file("chart.png");
  ASSERT_TRUE(write_png(chart, png));
  ProgramDriver p(area);
  p.frames(10);
  ASSERT_TRUE(open_into_tab(p, png, project(), 200)) << p.stderr_text();
  p.frames(20);
  // The first blue block covers columns 16 to 24 of the first six rows.
  const auto canvas = measure_canvas(p.shot(dir.file("opened.png")), kThreads[2].rgb, 16, 24, 6);
  ASSERT_TRUE(canvas);

  draw_back_stitches(p, *canvas);
  save_tab(p);
  const auto saved = read_project(project());
  ASSERT_TRUE(saved);
  const Chart main = main_layer(*saved);
  EXPECT_EQ(main.w, kW);
  EXPECT_EQ(main.h, kH);
  EXPECT_EQ(main.cells, chart.cells);
  EXPECT_EQ(back_steps(*saved), expected_steps(kRuns, kBackThread));

  p.click(kExportChartX, kExportChartY);
  p.frames(10);
  const std::string pagePdf = dir.file("page.pdf"), fullPdf = dir.file("full.pdf");
  export_chart(p, kPageY, pagePdf);
  export_chart(p, kFullY, fullPdf);
  p.shot(dir.file("exported.png"));
  check_pdf(pagePdf, 2, dir.file("page"));
  check_pdf(fullPdf, 1, dir.file("full"));

  // The Page-mode PDF back through the home screen's page browser: the three
  // sheets that are not chart pages come as they are, the two chart sheets
  // are found and joined into one picture (then each alone).
  p.click(kPanelCloseX, kPanelCloseY);
  p.frames(5);
  open_through_chooser(p, pagePdf);
  ASSERT_TRUE(p.run_until([&] { return p.shot().rgb(640, 420) == 0xFFFFFF; }, 40000, 50)) << p.stderr_text();
  const auto pages = browser_pages(area);
  ASSERT_EQ(pages.size(), 6u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(pages[i], pages[0]) << "sheet " << i;
  const auto [joinedW, joinedH] = pages[3];
  // The joined chart is as tall as either sheet's chart and wider than
  // either, less than both side by side (their margins overlap).
  EXPECT_EQ(joinedH, pages[4].second);
  EXPECT_EQ(joinedH, pages[5].second);
  EXPECT_GT(joinedW, std::max(pages[4].first, pages[5].first));
  EXPECT_LT(joinedW, pages[4].first + pages[5].first);
  for (int i = 0; i < 3; ++i) p.click(kBrowserNextX, kBrowserNextY);
  p.click(kBrowserImportX, kBrowserImportY);
  const std::string imported = area + "/Files/Edit/page.tavr";
  ASSERT_TRUE(p.run_until([&] { return fs::exists(imported); }, 400)) << p.stderr_text();
  const auto picture = read_project(imported);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->main_w, joinedW);
  EXPECT_EQ(picture->main_h, joinedH);

  // Capture Chart reads the picture back into stitches, with the back
  // stitches traced on its second page over the picture it shows.
  const auto traces = [&] {
    p.move(1200, 600);  // the pointer off the picture
    const WindowShot shown = p.shot(dir.file("capture-view.png"));
    const auto view = measure_chart_lattice(shown, kW, kH);
    ASSERT_TRUE(view);
    for (const StitchRun& r : kRuns) trace_run(p, *view, r, &shown);
  };
  const auto captured = capture_and_save(p, imported, dir.file("captured.png"), traces);
  ASSERT_TRUE(captured);
  const Chart back = main_layer(*captured);
  ASSERT_EQ(back.w, kW);
  ASSERT_EQ(back.h, kH);
  const auto table = dmc_table();
  int same = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const std::string want = nearest_dmc(table, chart.at(x, y)), got = nearest_dmc(table, back.at(x, y));
      if (want == got)
        ++same;
      else
        ADD_FAILURE() << "cell (" << x << ", " << y << "): " << got << " for " << want;
    }
  // Back stitches are read only where they were drawn, in their thread;
  // those drawn come back as far as kKinds demands.
  const auto wanted = expected_steps(kRuns, kBackThread);
  const auto read = back_steps(*captured);
  auto name = [](const Segment& g) {
    return "(" + std::to_string(std::get<0>(g)) + ", " + std::to_string(std::get<1>(g)) + ")-(" +
           std::to_string(std::get<2>(g)) + ", " + std::to_string(std::get<3>(g)) + ")";
  };
  for (const auto& [segment, colour] : read) {
    EXPECT_TRUE(wanted.count(segment)) << "back stitch " << name(segment) << " read where none was drawn";
    EXPECT_EQ(nearest_dmc(table, colour), "550") << "back stitch " << name(segment);
  }
  int found = 0;
  for (const KindCheck& k : kKinds) {
    int steps = 0, here = 0;
    for (const auto& [segment, colour] : wanted) {
      if (kind_of(segment) != k.kind) continue;
      ++steps;
      const bool back = read.count(segment) > 0;
      here += back;
      if (k.demanded) {
        EXPECT_TRUE(back) << "back stitch " << name(segment) << " not read";
      }
    }
    std::printf("back-stitch steps read back %s: %d of %d\n", k.name, here, steps);
    found += here;
  }
  // The trace reached the capture: some of the drawn back stitches came back.
  EXPECT_GT(found, 0);
  std::printf("cells read back: %d of %d\n", same, kW * kH);
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

}  // namespace
}  // namespace tavrin::test::journey
