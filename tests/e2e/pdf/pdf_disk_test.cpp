// What one PDF import may take of the disk, through the program's own open
// dialog: a PDF of more pages, or of more page images, than one import takes
// is refused with a message naming the bound; a page image that cannot be
// written, or would leave the disk too full, ends the import at once with
// the job's failure message and takes its images away again; and the page
// images of an earlier import are gone when the program starts again. The
// small disks are size-limited folders in a mount namespace of the program's
// own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "api/pdf.h"
#include "e2e/pdf_file.hpp"
#include "e2e/restart/journey_steps.hpp"
#include "support/program_driver.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {
namespace {

using namespace journey;

constexpr const char* kBoxTitle = "[ExtractPdfImages] ";
constexpr const char* kJobFailed = "Pages were found but none could be rendered/written to disk.";
constexpr const char* kExtractFailed = "Failed to extract PDF images!";

// The page image files (*.bin) of a folder, by name.
std::vector<std::string> page_images(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == TAVRIN_PDF_PAGE_FILE_EXTENSION) names.push_back(e.path().filename().string());
  return names;
}

class PdfDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library's message boxes go to standard error without a display.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    fs::create_directories(in);
    fs::create_directories(logs);
    fs::permissions(logs, fs::perms::owner_all, fs::perm_options::replace);
  }
  TempDir dir;
  const std::string area = dir.file("area"), in = dir.file("in"), logs = dir.file("logs");
  const fs::path pages = fs::path(area) / "Temp/Extract Pdf Images";

  ProgramDriver::Options options() const {
    ProgramDriver::Options o = ProgramDriver::in(area);
    o.env.push_back("XDG_RUNTIME_DIR=" + logs);  // the extraction log, where the test reads it
    return o;
  }
  std::string extract_log() const { return read_text(logs + "/Tavrin/" TAVRIN_PDF_EXTRACT_LOG); }

  // Opens pdf through the open dialog and waits for the library's box and
  // the program's message; returns the box's text ("" when none came).
  std::string open_failing(ProgramDriver& p, const std::string& pdf) {
    const size_t before = p.stderr_text().size();
    p.messages();
    open_through_chooser(p, pdf);
    // Frames run faster than the job renders a page on a loaded machine:
    // the budget is time.
    std::string message;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
         message.empty() && std::chrono::steady_clock::now() < end;)
      message = p.wait_for_message(kExtractFailed, 300);
    EXPECT_EQ(message, kExtractFailed) << p.stderr_text();
    // The box comes before the program's message: its text, up to the
    // end of the standard error or the next box.
    const std::string text = p.stderr_text();
    const size_t at = text.find(kBoxTitle, before);
    if (at == std::string::npos) return {};
    std::string box = text.substr(at + std::strlen(kBoxTitle));
    box.resize(std::min(box.find("\n["), box.find_last_not_of('\n') + 1));
    return box;
  }
};

// Left over from an import that ended with the program: page images, the
// PDF's copy and a page image half written.
TEST_F(PdfDisk, StartUpEmptiesThePageImagesFolder) {
  fs::create_directories(pages);
  for (const char* name : {"PDF0000.bin", "PDF0001.bin", "chart.pdf", "PDF0002.bin.Ab12Cd"})
    write_bytes((pages / name).string(), std::string(4096, 'x'));
  ProgramDriver p(options());
  p.frames(15);
  EXPECT_TRUE(fs::is_directory(pages));
  EXPECT_TRUE(fs::is_empty(pages));
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

TEST_F(PdfDisk, PdfsPastTheBoundsOfOneImportAreRefused) {
  // 4800-point pages are 20000 x 20000 pixels at 300 dpi: 1600000012 bytes
  // as page images each.
  const unsigned long long huge = (3 * 1600000012ULL + (1ULL << 20) - 1) >> 20;
  struct Case {
    const char* file;
    int pages;
    double side;
    std::string box;
  } cases[] = {
      {"many pages.pdf", TAVRIN_PDF_IMPORT_MAX_PAGES + 1, 100,
       "This PDF has " + std::to_string(TAVRIN_PDF_IMPORT_MAX_PAGES + 1) + " pages; a PDF import takes at most " +
           std::to_string(TAVRIN_PDF_IMPORT_MAX_PAGES) + "."},
      {"huge pages.pdf", 3, 4800,
       "The pages of this PDF would take " + std::to_string(huge) + " MB as page images; a PDF import takes at most " +
           std::to_string(TAVRIN_PDF_IMPORT_MAX_MIB) + " MB."},
  };
  ProgramDriver p(options());
  p.frames(15);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    write_bytes(in + "/" + c.file, blank_pages_pdf(c.pages, c.side, c.side));
    EXPECT_EQ(open_failing(p, in + "/" + c.file), c.box);
    EXPECT_TRUE(page_images(pages).empty());
  }
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

// Three letter-size pages of text: 2550 x 3300 pixels, 33660012 bytes each
// as page images, none of them a chart.
class SmallDisk : public PdfDisk {
 protected:
  void SetUp() override {
    PdfDisk::SetUp();
    if (std::system("/usr/bin/unshare --user --map-root-user --mount /bin/true 2>/dev/null") != 0)
      GTEST_SKIP() << "no mount namespace of one's own here (unshare --user --mount)";
    const auto made = run_command("/usr/bin/python3 '" + std::string(TAVRIN_TEST_DATA_DIR) +
                                  "/pdf/make_chart_pdf.py' text '" + in + "/text.pdf' 1.0");
    ASSERT_EQ(made.first, 0) << made.second;
    fs::create_directories(pages);
  }
  // The program in a mount namespace where the page images folder is a
  // tmpfs mounted with `mount_options`.
  ProgramDriver::Options on_small_disk(const std::string& mount_options) const {
    ProgramDriver::Options o = options();
    o.launcher = {"/usr/bin/unshare", "--user", "--map-root-user", "--mount", "/bin/sh", "-c",
                  "mount -t tmpfs -o " + mount_options + " tmpfs \"$0\" && exec \"$1\"", pages.string()};
    return o;
  }
  // The page images folder as the program sees it.
  static fs::path seen_by(const ProgramDriver& p, const fs::path& folder) {
    return fs::path("/proc/" + std::to_string(p.pid()) + "/root") / folder.relative_path();
  }
  static std::pair<int, std::string> run_command(const std::string& command) {
    std::string output;
    FILE* f = ::popen((command + " 2>&1").c_str(), "r");
    if (f == nullptr) return {-1, "popen failed"};
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, f) != nullptr) output += buffer;
    return {::pclose(f), output};
  }
};

TEST_F(SmallDisk, APageImageThatCannotBeWrittenEndsTheImport) {
  // Three files: the folder, the PDF's copy and the first page image.
  ProgramDriver p(on_small_disk("size=1g,nr_inodes=3"));
  p.frames(15);
  const std::string box = open_failing(p, in + "/text.pdf");
  EXPECT_EQ(box, std::string(kJobFailed) + "\n\nPDF0001.bin could not be written in " + pages.string() +
                     ": No space left on device.")
      << p.stderr_text();
  const std::string log = extract_log();
  EXPECT_NE(log.find("page 2 | 2550x3300px | WriteRawRgbFile FAILED"), std::string::npos) << log;
  EXPECT_EQ(log.find("page 3 |"), std::string::npos) << "the import went on after the failed page";
  EXPECT_TRUE(page_images(seen_by(p, pages)).empty());
  EXPECT_TRUE(fs::exists(seen_by(p, pages) / "text.pdf"));
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

TEST_F(SmallDisk, TheImportLeavesTheDiskItsReserve) {
  // Room for the reserve and one page image and a half.
  const int mib = TAVRIN_PDF_IMPORT_FREE_MIB + 48;
  ProgramDriver p(on_small_disk("size=" + std::to_string(mib) + "m"));
  p.frames(15);
  const std::string box = open_failing(p, in + "/text.pdf");
  EXPECT_EQ(box.rfind(std::string(kJobFailed) + "\n\nNot enough free disk space: PDF0001.bin needs 33 MB in " +
                          pages.string() + ", where ",
                      0),
            0u)
      << box;
  EXPECT_NE(box.find("MB are free and a PDF import leaves at least " + std::to_string(TAVRIN_PDF_IMPORT_FREE_MIB) +
                     " MB free."),
            std::string::npos)
      << box;
  const std::string log = extract_log();
  EXPECT_NE(log.find("page 1 | 2550x3300px | classified non-chart -- written as sequential image 0"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("page 3 |"), std::string::npos) << "the import went on after the page that did not fit";
  EXPECT_TRUE(page_images(seen_by(p, pages)).empty()) << "the first page image stayed";
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

}  // namespace
}  // namespace tavrin::test
