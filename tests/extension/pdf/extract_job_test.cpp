// The PDF page extraction job through the C ABI, on PDFs made in the test:
// cairo vector charts, img2pdf pages of drawn PNGs, and broken, encrypted,
// turned, empty and huge ones.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <stb_image_write.h>

#include "api/pdf.h"
#include "core/debug_log.hpp"
#include "extension/pdf/pdf_helpers.hpp"
#include "pdf/common/page_image_file.hpp"
#include "pdf/import/extract_job.hpp"
#include "pdf/import/extract_request.hpp"
#include "pdf/pdf_library.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;
using namespace tavrin::ext::pdf;
using pdf::BoxRecorder;
using pdf::quoted;
using pdf::run_command;

// Builds the block the extraction call takes: the path with its terminator, the number of flags as
// an int32, then one int32 per flag, packed without padding. For the path a.pdf the number
// therefore starts at byte 6, which the tests below overwrite.
std::vector<char> request(const std::string& path, const std::vector<int32_t>& flags) {
  std::vector<char> r(path.begin(), path.end());
  r.push_back('\0');
  const int32_t n = static_cast<int32_t>(flags.size());
  r.insert(r.end(), reinterpret_cast<const char*>(&n), reinterpret_cast<const char*>(&n) + 4);
  for (int32_t f : flags) r.insert(r.end(), reinterpret_cast<const char*>(&f), reinterpret_cast<const char*>(&f) + 4);
  return r;
}

TEST(ExtractRequest, ParsesPathFlagsAndFolder) {
  struct Case {
    std::string path;
    std::vector<int32_t> flags;
    std::string folder;
    std::vector<int32_t> pages;
  };
  // Flag i stands for page i + 1 and any value but 0 selects it, so {0, 5, 0} gives page 2 and {1,
  // 0, -1} gives pages 1 and 3. Flags that are all 0 give the same empty list as no flags. Both
  // kinds of slash end the folder, and a bare file name has the folder ".".
  const Case cases[] = {
      {"C:\\a\\b\\chart.pdf", {}, "C:\\a\\b", {}},
      {"chart.pdf", {0, 5, 0}, ".", {2}},
      {"C:/a/chart.pdf", {1, 0, -1}, "C:/a", {1, 3}},
      {"/x/y.pdf", {0, 0}, "/x", {}},
  };
  for (const Case& c : cases) {
    const std::vector<char> r = request(c.path, c.flags);
    ExtractRequest out;
    ASSERT_TRUE(ParseExtractRequest(reinterpret_cast<const uint8_t*>(r.data()), r.size(), out)) << c.path;
    EXPECT_EQ(out.path, c.path);
    EXPECT_EQ(out.folder, c.folder);
    EXPECT_EQ(out.pages, c.pages);
  }
  auto refused = [](std::vector<char> r) {
    ExtractRequest out;
    return !ParseExtractRequest(reinterpret_cast<const uint8_t*>(r.data()), r.size(), out);
  };
  std::vector<char> negative = request("a.pdf", {});
  // Four bytes of 0xff make the number of flags -1.
  negative[6] = negative[7] = negative[8] = negative[9] = '\xff';
  EXPECT_TRUE(refused(negative));
  std::vector<char> too_many = request("a.pdf", {});
  const int32_t big = 1000001;
  std::memcpy(too_many.data() + 6, &big, 4);
  EXPECT_TRUE(refused(too_many));
  // A path of 4096 bytes is the longest one taken; one byte more or an empty path is refused.
  EXPECT_TRUE(refused(request(std::string(4097, 'a'), {})));
  EXPECT_FALSE(refused(request(std::string(4096, 'a'), {})));
  EXPECT_TRUE(refused(request("", {})));
  std::vector<char> cut = request("a.pdf", {1, 1});
  // The second flag lacks its last byte, so the block ends before the two flags it announces.
  cut.pop_back();
  EXPECT_TRUE(refused(cut));
  EXPECT_EQ(ExtractPdfImages(nullptr), 0.0);
}

std::vector<double>& progress_seen() {
  static std::vector<double> v;
  return v;
}
std::mutex g_progress_mutex;
// Takes the lock because the job reports from its own thread. The tests read the list without it,
// so they do so only after the job has come to its end.
void observe(double p) {
  std::lock_guard lock(g_progress_mutex);
  progress_seen().push_back(p);
}

// Fixture that starts jobs through the C ABI, polls them to the end and reads back the numbered
// image files the job leaves beside the PDF. The observer and the failure switches are global, so
// each test has to hand them back as it found them.
class ExtractJobTest : public testing::Test {
 protected:
  pdf::PrivateTempFolder private_temp;
  TempDir dir;
  BoxRecorder boxes;

  void SetUp() override {
    progress_seen().clear();
    SetExtractionProgressObserverForTesting(observe);
  }
  void TearDown() override {
    // The job is stopped first, so that no worker is still reporting while the observer is taken
    // away. The switches are reset here as well because an ASSERT can leave a test before its own
    // reset.
    StopExtractionJob();
    SetExtractionProgressObserverForTesting(nullptr);
    SetExtractionThreadFailureForTesting(false);
    platform::pdf::set_library_unavailable_for_testing(false);
  }

  // Has the Python script draw one kind of PDF. The default scale shrinks a page of 612 x 792
  // points to 244.8 x 316.8, which is 1020 x 1320 px at 300 dpi. The check is an EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  std::string make(const char* kind, const char* name, double scale = 0.4) {
    const std::string out = dir.file(name);
    const auto r = run_command("/usr/bin/python3 " + quoted(std::string(TAVRIN_TEST_DATA_DIR) + "/pdf/make_chart_pdf.py") +
                               " " + kind + " " + quoted(out) + " " + std::to_string(scale));
    EXPECT_EQ(r.status, 0) << r.output;
    return out;
  }

  // Runs the job to its end; returns the final progress.
  double run(const std::string& pdf, const std::vector<int32_t>& flags = {}) {
    // Two results of its own keep other failures apart from the job's 1 and -1: -2 when the job
    // does not start, and -3 when 6000 polls with pauses of 20 ms, at least two minutes, bring no
    // end.
    const std::vector<char> r = request(pdf, flags);
    if (ExtractPdfImages(r.data()) != 1.0) return -2;
    for (int i = 0; i < 6000; ++i) {
      const double p = ExtractPdfImagesPoll();
      if (p == 1.0 || p == -1.0) return p;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -3;
  }

  // Reads the images from number 0 up to the first that cannot be read, so a gap in the numbering
  // ends the list.
  std::vector<PageImage> images() const {
    std::vector<PageImage> out;
    for (int i = 0;; ++i) {
      PageImage img;
      if (!ReadPageImageFile(PageImageName(dir.path().string(), i), img, nullptr)) break;
      out.push_back(std::move(img));
    }
    return out;
  }

  std::string last_box() const { return BoxRecorder::boxes().empty() ? "" : BoxRecorder::boxes().back().text; }
};

TEST_F(ExtractJobTest, TextPagesAreWrittenInOrderAtFullSize) {
  const std::string pdf = make("text", "text.pdf");
  // Before this test starts a job the poll already gives a final value. Either one is accepted.
  EXPECT_EQ(ExtractPdfImagesPoll() == 1.0 || ExtractPdfImagesPoll() == -1.0, true);
  ASSERT_EQ(run(pdf), 1.0);
  const auto imgs = images();
  ASSERT_EQ(imgs.size(), 3u);
  EXPECT_EQ(imgs[0].width, 1020);  // 244.8 points at 300 dpi
  EXPECT_EQ(imgs[0].height, 1320);
  EXPECT_EQ(ExtractPdfImagesCount(), 3.0);
  // Between 0.1 and 0.7 the value rises by 0.2 for each of the three pages. The sizes are compared
  // as well, so an additional or repeated report fails the test.
  const std::vector<double> expected = {0.01, 0.05, 0.1, 0.3, 0.5, 0.7, 0.95, 1.0};
  ASSERT_EQ(progress_seen().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(progress_seen()[i], expected[i], 1e-9);
  const std::string log = read_text(ext::OperationDebugLog::path_for(TAVRIN_PDF_EXTRACT_LOG));
  // Pages are numbered from 1 in the log and images from 0, so page 2 becomes image 1.
  EXPECT_NE(log.find("page 2 | 1020x1320px | classified non-chart -- written as sequential image 1\n"), std::string::npos);
  EXPECT_NE(log.find("--- summary ---\npages in PDF          : 3\nstandalone images     : 3\n"
                     "chart pages used      : 0\nstitched candidates   : 0\n=== end ===\n"),
            std::string::npos);
}

TEST_F(ExtractJobTest, ChartOverFourPagesIsStitchedAfterTheOtherPages) {
  const std::string pdf = make("split", "split.pdf");
  ASSERT_EQ(run(pdf), 1.0);
  const auto imgs = images();
  // Four chart pages can be laid out as 2 x 2, 1 x 4 or 4 x 1, and each layout is written as an
  // image of its own after the two ordinary pages.
  ASSERT_EQ(imgs.size(), 5u);  // cover, colour key, then 2x2, 1x4, 4x1
  EXPECT_EQ(imgs[0].width, 1020);
  EXPECT_EQ(imgs[1].width, 1020);
  // The 2 x 2 image: 80 x 100 cells of 20 pixels (12 points at 0.4 scale),
  // close to the unsplit chart, with its margin.
  EXPECT_NEAR(imgs[2].width - 50, 1600, 12);
  EXPECT_NEAR(imgs[2].height - 50, 2000, 12);
  EXPECT_GT(imgs[3].width, imgs[3].height);
  EXPECT_LT(imgs[4].width, imgs[4].height);
  EXPECT_EQ(ExtractPdfImagesCount(), 5.0);
  EXPECT_TRUE(BoxRecorder::boxes().empty());
}

// A chart from another writer on dark fabric (light rules on dark cells)
// over 1 x 2 pages between a cover and a key: both chart pages are found
// and the side-by-side grid is written first, after the cover and the key.
TEST_F(ExtractJobTest, DarkFabricChartFromAnotherWriter) {
  const auto r = run_command("/usr/bin/python3 " + quoted(std::string(TAVRIN_SOURCE_DIR) + "/tools/pdf-corpus/make_corpus.py") +
                             " " + quoted(dir.path().string()) + " 1 3 dark_fabric");
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_EQ(run(dir.file("dark_fabric-003.pdf")), 1.0);
  const std::string log = read_text(ext::OperationDebugLog::path_for(TAVRIN_PDF_EXTRACT_LOG));
  for (const char* page : {"page 2 | 2479x3508px | classified CHART", "page 3 | 2479x3508px | classified CHART"})
    EXPECT_NE(log.find(page), std::string::npos) << page;
  const auto imgs = images();
  // Only a lower bound, since the checks concern the cover, the key and the side-by-side layout
  // that follows them; further layouts may come after.
  ASSERT_GE(imgs.size(), 3u);
  EXPECT_EQ(imgs[0].width, 2479);
  EXPECT_EQ(imgs[1].width, 2479);
  EXPECT_GT(imgs[2].width, imgs[2].height);
}

TEST_F(ExtractJobTest, SingleChartPageGivesOneCroppedImage) {
  const std::string pdf = make("single", "single.pdf");
  ASSERT_EQ(run(pdf), 1.0);
  const auto imgs = images();
  ASSERT_EQ(imgs.size(), 1u);
  // The 50 px are the margin around the crop, about 25 on each side, and the chart itself is 800 x
  // 1000 px.
  EXPECT_NEAR(imgs[0].width - 50, 800, 8);
  EXPECT_NEAR(imgs[0].height - 50, 1000, 8);
  // With that margin the frame starts about 25 px in from the left and the top, so pixel (24, 24)
  // lies on its corner and its red value is 0.
  EXPECT_EQ(imgs[0].rgba[(24 * static_cast<size_t>(imgs[0].width) + 24) * 4], 0);  // the frame line
}

TEST_F(ExtractJobTest, SelectedPagesAreStitchedAndThePdfRemoved) {
  const std::string pdf = make("split", "split.pdf");
  // An empty file numbered higher than anything this job writes. It must be gone afterwards, so an
  // image from an earlier job cannot pass for a new one.
  std::fclose(std::fopen(dir.file("PDF0009.bin").c_str(), "w"));
  // Selects pages 2 to 5, which hold the chart, and page 14, which the PDF does not have. That
  // page is only logged as skipped and the job still succeeds.
  ASSERT_EQ(run(pdf, {0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}), 1.0);
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_FALSE(fs::exists(dir.file("PDF0009.bin")));
  // The three layouts of the four chart pages; the cover and the key were not selected and give no
  // image.
  EXPECT_EQ(images().size(), 3u);
  // With selected pages the count stays 0 although three images were written, so it does not tell
  // how many files there are.
  EXPECT_EQ(ExtractPdfImagesCount(), 0.0);
  const std::string log = read_text(ext::OperationDebugLog::path_for(TAVRIN_PDF_EXTRACT_LOG));
  EXPECT_NE(log.find("page 14 | 0x0px | OUT OF RANGE, skipped"), std::string::npos);
}

TEST_F(ExtractJobTest, RasterPagesFromImg2pdf) {
  // A drawn chart grid and a drawn text-like page, as scanned charts come.
  const int w = 900, h = 1100;
  std::vector<uint8_t> chart(static_cast<size_t>(w) * h * 3, 255), plain(chart);
  // Rules every 14 px, the upright ones from x = 100 to 800. The 700 px between them become 1400
  // when a page of 150 dpi is rendered at 300, which is the width expected below.
  for (int y = 100; y <= 1000; ++y)
    for (int x = 100; x <= 800; ++x)
      if ((x - 100) % 14 == 0 || (y - 100) % 14 == 0) std::memset(&chart[(static_cast<size_t>(y) * w + x) * 3], 0, 3);
  // Fifteen thin horizontal lines with no upright ones, so the page has rules but no grid and must
  // be kept whole.
  for (int y = 100; y < 400; y += 20)
    for (int x = 100; x < 500; ++x) std::memset(&plain[(static_cast<size_t>(y) * w + x) * 3], 0, 3);
  ASSERT_NE(stbi_write_png(dir.file("a.png").c_str(), w, h, 3, plain.data(), w * 3), 0);
  ASSERT_NE(stbi_write_png(dir.file("b.png").c_str(), w, h, 3, chart.data(), w * 3), 0);
  const std::string pdf = dir.file("raster.pdf");
  const auto r = run_command("img2pdf --imgsize 150dpi -o " + quoted(pdf) + " " + quoted(dir.file("a.png")) + " " +
                             quoted(dir.file("b.png")));
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_EQ(run(pdf), 1.0);
  const auto imgs = images();
  ASSERT_EQ(imgs.size(), 2u);
  EXPECT_EQ(imgs[0].width, 1800);  // 150 dpi pages at 300 dpi
  EXPECT_NEAR(imgs[1].width - 50, 1400, 6);  // the chart, cropped to its grid
}

TEST_F(ExtractJobTest, TurnedPageHasItsDisplayedSize) {
  const std::string pdf = make("text", "text.pdf");
  const std::string turned = dir.file("turned.pdf");
  // Only page 1 is turned, so its width and height change places while page 2 keeps its 1020 px.
  ASSERT_EQ(run_command("qpdf --rotate=+90:1 " + quoted(pdf) + " " + quoted(turned)).status, 0);
  ASSERT_EQ(run(turned), 1.0);
  const auto imgs = images();
  ASSERT_EQ(imgs.size(), 3u);
  EXPECT_EQ(imgs[0].width, 1320);
  EXPECT_EQ(imgs[0].height, 1020);
  EXPECT_EQ(imgs[1].width, 1020);
}

TEST_F(ExtractJobTest, PdfsThatCannotBeOpenedGiveTheirCode) {
  const std::string pdf = make("text", "text.pdf");
  const std::string locked = dir.file("locked.pdf");
  // The file needs a user password to open and the job passes none, which PDFium reports as code
  // 4. Code 3 is a file that is no PDF and code 2 one that cannot be found.
  ASSERT_EQ(run_command("qpdf --encrypt user owner 256 -- " + quoted(pdf) + " " + quoted(locked)).status, 0);
  std::FILE* f = std::fopen(dir.file("not.pdf").c_str(), "w");
  std::fputs("just some text\n", f);
  std::fclose(f);
  const struct {
    std::string path;
    const char* box;
  } cases[] = {
      {locked, "Failed to open PDF (PDFium error code 4)."},
      {dir.file("not.pdf"), "Failed to open PDF (PDFium error code 3)."},
      {dir.file("missing.pdf"), "Failed to open PDF (PDFium error code 2)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    BoxRecorder::boxes().clear();
    EXPECT_EQ(run(c.path), -1.0);
    // A failure shows exactly one box, so a caller that only polls does not have to show another.
    ASSERT_EQ(BoxRecorder::boxes().size(), 1u);
    EXPECT_EQ(BoxRecorder::boxes()[0].title, "ExtractPdfImages");
    EXPECT_EQ(BoxRecorder::boxes()[0].text, c.box);
    EXPECT_TRUE(images().empty());
  }
}

TEST_F(ExtractJobTest, EmptyTruncatedAndHugePdfs) {
  const std::string empty = dir.file("empty.pdf");
  std::FILE* f = std::fopen(empty.c_str(), "wb");
  // A well-formed page tree with no pages in it, so the file opens and the job fails on the page
  // count and not with a PDFium error code.
  std::fputs("%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\n"
             "endobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n",
             f);
  std::fclose(f);
  EXPECT_EQ(run(empty), -1.0);
  EXPECT_EQ(last_box(), "PDF contains no pages.");

  // A page of 14400 x 14400 points would need a 14 GB bitmap: skipped.
  const std::string huge = make("huge", "huge.pdf");
  // 14400 points at 300 dpi are 60000 px a side. The page that cannot be rendered is logged and
  // passed over, and the job still ends with 1 and the one image that could be made.
  ASSERT_EQ(run(huge), 1.0);
  EXPECT_EQ(images().size(), 1u);
  const std::string log = read_text(ext::OperationDebugLog::path_for(TAVRIN_PDF_EXTRACT_LOG));
  EXPECT_NE(log.find("page 1 | 60000x60000px | RenderPageToRgb FAILED"), std::string::npos) << log;

  const std::string pdf = make("text", "text.pdf");
  const std::string whole = read_text(pdf);
  const std::string cut = dir.file("cut.pdf");
  f = std::fopen(cut.c_str(), "wb");
  std::fwrite(whole.data(), 1, whole.size() / 2, f);
  std::fclose(f);
  // Clears the images of the huge PDF, so that only those of the cut file are counted below.
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().extension() == ".bin") fs::remove(e.path());
  BoxRecorder::boxes().clear();
  // PDFium may rebuild half a file or refuse it, and both ends are accepted: at most the three
  // pages of the whole file, or a failure with a single box.
  const double result = run(cut);
  if (result == 1.0) {
    EXPECT_LE(images().size(), 3u);
  } else {
    EXPECT_EQ(result, -1.0);
    EXPECT_EQ(BoxRecorder::boxes().size(), 1u);
  }
}

TEST_F(ExtractJobTest, UnavailableLibraryAndThreadFailures) {
  const std::string pdf = make("text", "text.pdf");
  platform::pdf::set_library_unavailable_for_testing(true);
  EXPECT_EQ(run(pdf), -1.0);
  // Searching backwards from position 0 makes this a test of the beginning only; the folders
  // listed after it differ from machine to machine.
  EXPECT_EQ(last_box().rfind("pdfium.dll could not be loaded -- PDF import is unavailable.\n\nError 126. Looked in:\n", 0),
            0u)
      << last_box();
  platform::pdf::set_library_unavailable_for_testing(false);
  SetExtractionThreadFailureForTesting(true);
  const std::vector<char> r = request(pdf, {});
  // When the thread cannot be started the call itself returns 0 and the poll then gives -1, so a
  // caller that only polls sees the failure too.
  EXPECT_EQ(ExtractPdfImages(r.data()), 0.0);
  EXPECT_EQ(ExtractPdfImagesPoll(), -1.0);
  SetExtractionThreadFailureForTesting(false);
  // While a job runs a second request is refused; a later one starts again.
  ASSERT_EQ(ExtractPdfImages(r.data()), 1.0);
  EXPECT_EQ(ExtractPdfImages(r.data()), 0.0);
  StopExtractionJob();
  EXPECT_EQ(run(pdf), 1.0);
  // The list is cleared only before each test, so its front is the first value reported in this
  // test and not that of the last run.
  EXPECT_EQ(progress_seen().front(), 0.01);
}

// A program that exits while a job renders stops the job before the PDF
// library's globals go, so the worker never closes its document on them.
TEST_F(ExtractJobTest, ExitDuringAJobEndsCleanly) {
  const std::string pdf = make("text", "text.pdf");
  // The block runs in a child process, since it ends by exiting. It polls until 0.1, when the work
  // on the pages begins, and then calls std::exit, which runs the exit handlers and static
  // destructors. A job that did not start leaves through _Exit with 2, so it cannot be taken for
  // the expected 0.
  EXPECT_EXIT(
      {
        const std::vector<char> r = request(pdf, {});
        if (ExtractPdfImages(r.data()) != 1.0) std::_Exit(2);
        while (ExtractPdfImagesPoll() < 0.1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tavrin::test
