// Bad files opened through the program's own open dialog: each gives its
// message, and the open tab and every saved project file stay as they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/pdf/journey_steps.hpp"
#include "e2e/pdf_file.hpp"
#include "e2e/restart/journey_steps.hpp"
#include "platform/imaging/fixtures.hpp"
#include "support/program_driver.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {
namespace {

using namespace journey;

// The Okay button of the "could not open" dialog.
constexpr Spot kOpenFailedOkay{640, 455};
constexpr Spot kOpenFailedTitle{760, 374};

// The first bytes of a PNG of 20000 x 20000 pixels: a valid header and a
// tiny picture stream, far too short for its size.
std::string huge_png_header() {
  std::vector<uint8_t> row(3 * 4, 0);
  std::string png;
  stbi_write_png_to_func([](void* ctx, void* data, int n) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), n); },
                         &png, 4, 1, 3, row.data(), 12);
  // IHDR's width and height follow the signature, chunk length and tag; its
  // CRC is recomputed below.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  put32(16, 20000);
  put32(20, 20000);
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 12; i < 29; ++i) {
    crc ^= static_cast<uint8_t>(png[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  put32(29, ~crc);
  return png;
}

// A small JPEG whose embedded colour profile is noise.
void write_jpeg_with_corrupt_profile(const std::string& path) {
  std::vector<uint8_t> px(32 * 24 * 3), profile(300);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 37);
  for (size_t i = 0; i < profile.size(); ++i) profile[i] = static_cast<uint8_t>(i * 91 + 7);
  write_jpeg(path, 32, 24, 3, px, profile);
}

enum class Expect {
  message,      // the runtime's blocking message, exact text
  libraryBox,   // the extension library's message box (standard error without a display)
  openFailed,   // the program's own "could not open" dialog
};

struct Case {
  const char* file;
  Expect expect;
  std::string text;  // message or box text; for openFailed unused
};

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library's message boxes go to standard error without a display.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
  }
  TempDir dir;
};

TEST_F(BadInput, EachFileGivesItsMessageAndLeavesTabsAndFilesAsTheyWere) {
  const std::string area = dir.file("area"), in = dir.file("in");
  fs::create_directories(in);
  write_thread_blocks_png(in + "/blocks.png");

  ProgramDriver p(area);
  p.frames(15);
  ASSERT_TRUE(open_into_new_tab(p, area, in + "/blocks.png")) << p.stderr_text();
  const std::string saved = (fs::path(area) / "Files/Edit/blocks.tavr").string();
  ASSERT_TRUE(fs::exists(saved));
  const std::string project = read_text(saved);

  // The fixtures, most of them made from good files.
  {
    std::string png = read_text(in + "/blocks.png");
    write_bytes(in + "/truncated.png", png.substr(0, png.size() / 2));
    write_bytes(in + "/huge.png", huge_png_header());
    write_bytes(in + "/no pages.pdf", pdf_of({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}));
    write_bytes(in + "/plain.pdf", pdf_of({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}));
    const std::string enc = "qpdf --encrypt user owner 256 -- '" + in + "/plain.pdf' '" + in + "/locked.pdf'";
    ASSERT_EQ(std::system(enc.c_str()), 0) << "qpdf is needed (scripts/install-deps)";
    write_bytes(in + "/half.tavr", project.substr(0, project.size() / 2));
    // The JSON chunk's length (after "EDIT\0", the version and "JSON\0")
    // pointing far past the end.
    std::string past = project;
    ASSERT_EQ(past.compare(9, 5, std::string("JSON\0", 5)), 0);
    past[14] = past[15] = past[16] = '\x7F';
    write_bytes(in + "/past end.tavr", past);
    write_bytes(in + "/not a project.tavr", "hello, not a project at all");
  }

  const std::vector<Case> cases = {
      {"truncated.png", Expect::message, "Failed to open truncated.png\n\nThe picture is damaged or incomplete."},
      {"huge.png", Expect::message,
       "Failed to open huge.png\n\nIt is 20000 x 20000 pixels; the largest side Tavrin can take is 16384 pixels."},
      {"no pages.pdf", Expect::libraryBox, "PDF contains no pages."},
      {"locked.pdf", Expect::libraryBox, "Failed to open PDF (PDFium error code 4)."},
      {"not a project.tavr", Expect::openFailed, ""},
      {"half.tavr", Expect::openFailed, ""},
      {"past end.tavr", Expect::openFailed, ""},
  };

  p.move(kRestingPointer.x, kRestingPointer.y);
  const WindowShot before = settled_shot(p);
  const auto files_before = files_below(project_files(area));
  // The first "could not open" dialog (a file that is no project): the
  // damaged project files' dialogs give another reason, so they differ.
  WindowShot failed_dialog;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const size_t stderr_before = p.stderr_text().size();
    p.messages();
    open_through_chooser(p, in + "/" + c.file);
    switch (c.expect) {
      case Expect::message:
        EXPECT_EQ(p.wait_for_message(c.text, 300), c.text);
        break;
      case Expect::libraryBox:
        EXPECT_TRUE(p.run_until([&] { return p.stderr_text().find(c.text, stderr_before) != std::string::npos; }, 600))
            << p.stderr_text().substr(stderr_before);
        EXPECT_EQ(p.wait_for_message("Failed to extract PDF images!", 300), "Failed to extract PDF images!");
        break;
      case Expect::openFailed: {
        p.move(kRestingPointer.x, kRestingPointer.y);
        WindowShot shown = settled_shot(p);
        // The dialog: its white title bar over the dimmed tab, and its body.
        EXPECT_EQ(shown.rgb(kOpenFailedTitle.x, kOpenFailedTitle.y), 0xFFFFFFu) << "no dialog";
        EXPECT_NE(shown.rgb(kOpenFailedTitle.x, kOpenFailedTitle.y + 40), 0xFFFFFFu) << "no dialog";
        if (failed_dialog.w == 0)
          failed_dialog = shown;
        else
          EXPECT_NE(differing_below_strip(failed_dialog, shown), 0) << "the same reason as for a wrong file";
        click_at(p, kOpenFailedOkay);
        break;
      }
    }
    p.move(kRestingPointer.x, kRestingPointer.y);
    const WindowShot after = settled_shot(p);
    EXPECT_EQ(differing_below_strip(before, after), 0) << "the open tab changed";
    EXPECT_EQ(differing_pixels(before, after, 0, 0, after.w, kTopStripHeight), 0) << "the tab strip changed";
    EXPECT_TRUE(files_below(project_files(area)) == files_before) << "a project file changed";
  }

  // A JPEG whose colour profile cannot be used is opened as it is, without
  // a conversion left behind; the other tab's file stays.
  write_jpeg_with_corrupt_profile(in + "/odd profile.jpg");
  p.messages();
  const bool opened = open_into_new_tab(p, area, in + "/odd profile.jpg");
  const std::vector<std::string> said = p.messages();
  ASSERT_TRUE(opened) << (said.empty() ? p.stderr_text() : said[0]);
  EXPECT_TRUE(said.empty());
  EXPECT_TRUE(fs::exists(fs::path(area) / "Files/Edit/odd profile.tavr"));
  EXPECT_FALSE(fs::exists(fs::path(area) / "Temp/sRGB/import_converted_srgb.png"));
  EXPECT_EQ(read_text(saved), project);

  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

// A page no window surface can hold: the browser says so in the page's place,
// at either window size, and importing it makes no tab.
TEST_F(BadInput, APageTooLargeForASurfaceSaysSoInThePageBrowser) {
  const std::string area = dir.file("area"), in = dir.file("in");
  fs::create_directories(in);
  // 200 x 1 inches with a black bar: 60000 x 300 pixels as the import renders it.
  const std::string bar = "0 0 0 rg 36 18 14328 36 re f";
  write_bytes(in + "/strip.pdf",
              pdf_of({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 72] /Contents 4 0 R >>",
                      "<< /Length " + std::to_string(bar.size()) + " >>\nstream\n" + bar + "\nendstream"}));
  ProgramDriver p(area);
  p.frames(15);
  open_through_chooser(p, in + "/strip.pdf");
  ASSERT_TRUE(
      p.run_until([&] { return fs::exists(area + kPageFolder) && !browser_pages(area).empty(); }, 40000, 50))
      << p.stderr_text();
  ASSERT_EQ(browser_pages(area), (std::vector<std::pair<int, int>>{{60000, 300}}));
  p.messages();
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    p.command("size " + std::to_string(w) + " " + std::to_string(h));
    p.move(w / 2.0, h - 40.0);
    const WindowShot shot = settled_shot(p);
    keep_shot(shot, "page-too-large-" + std::to_string(w));
    // Two lines of light text across the middle of the work area, on its
    // dark background.
    int text = 0;
    for (int y = h / 2 - 60; y < h / 2 + 80; ++y)
      for (int x = w / 2 - 400; x < w / 2 + 400; ++x) {
        const uint32_t c = shot.rgb(x, y);
        text += (c >> 16 & 0xFF) > 0xC0 && (c >> 8 & 0xFF) > 0xC0 && (c & 0xFF) > 0xC0;
      }
    EXPECT_GT(text, 400) << "no message in the page's place";
    // Import makes no tab and says nothing.
    p.click(kBrowserImportX + (w - 1280), kBrowserImportY);
    p.frames(30);
    EXPECT_TRUE(p.messages().empty());
    EXPECT_TRUE(files_below(project_files(area)).empty());
  }
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

}  // namespace
}  // namespace tavrin::test
